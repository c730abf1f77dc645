// The bank walk and "db.kx": the exact words of the database file, what each
// kind of bank file gives through readDirect and createDatabaseFile, files the
// walk never opens, and database files cut short, lying about their sizes or
// failing to save.
#include "KxBrowserFixture.h"

#include "KxFileSizeLimit.h"
#include "KxNoticeRecorder.h"
#include "KxOddEntries.h"
#include "KxRandStart.h"

#include <chrono>
#include <filesystem>

using namespace kxtest;

namespace {

constexpr uint32_t kMagic = 54398725u;
constexpr uint32_t kEnd = 646464353u;

std::vector<uint32_t> dbHeader(uint32_t length) {
    return {length, 9, floatWord(120.0f), floatWord(44100.0f), KxChunk::kTypePlain, 1};
}

// A counted text as the database stores it: the fill repeats the text's first bytes.
std::vector<uint32_t> text(const std::string& s) {
    std::string filled = s;
    for (size_t k = 0; filled.size() % 4 != 0; ++k) filled += k < s.size() ? s[k] : '\0';
    std::vector<uint32_t> w = {static_cast<uint32_t>(s.size())};
    const std::vector<uint32_t> body = wordsOf(filled);
    w.insert(w.end(), body.begin(), body.end());
    return w;
}

struct Record {
    std::string name, folder, author, tag1, tag2, tag3, tag4;
    uint32_t rating = 0;
};

std::vector<uint32_t> recordWords(const Record& r) {
    std::vector<uint32_t> w = {kMagic};
    for (const std::string* s : {&r.name, &r.folder, &r.author, &r.tag1, &r.tag2, &r.tag3, &r.tag4}) {
        const std::vector<uint32_t> t = text(*s);
        w.insert(w.end(), t.begin(), t.end());
    }
    w.push_back(r.rating);
    return w;
}

std::vector<uint32_t> databaseWords(const std::vector<Record>& records) {
    std::vector<uint32_t> body;
    for (const Record& r : records) {
        const std::vector<uint32_t> w = recordWords(r);
        body.insert(body.end(), w.begin(), w.end());
    }
    std::vector<uint32_t> all = dbHeader(static_cast<uint32_t>(body.size() + 7));
    all.insert(all.end(), body.begin(), body.end());
    all.push_back(kEnd);
    return all;
}

std::string fields(const KxPresetDescription& d) {
    return d.displayName + "|" + d.fileName + "|" + d.folder + "|" + d.author + "|" + d.tag1 + "|" + d.tag2 + "|" +
           d.tag3 + "|" + d.tag4 + "|" + std::to_string(d.rating);
}

std::vector<std::string> presetsOf(const KxPresetStorage& db) {
    std::vector<std::string> out;
    for (unsigned k = 0; k < db.presetCount; ++k) out.push_back(fields(db.presets[k]));
    std::sort(out.begin(), out.end());
    return out;
}

using DatabaseFile = BrowserTest;

} // namespace

TEST_F(DatabaseFile, AnEmptyPresetFolderGivesTheSevenWordFile) {
    EXPECT_TRUE(db.createDatabaseFile());
    EXPECT_EQ(wordsOf(readFile(dbPath())),
              (std::vector<uint32_t>{7, 9, floatWord(120.0f), floatWord(44100.0f), 26101977, 1, 646464353}));
    EXPECT_TRUE(db.readDatabaseFile());
    EXPECT_TRUE(db.readDirect());
    EXPECT_EQ(db.presetCount, 0u);
    EXPECT_TRUE(db.result.empty());
}

TEST_F(DatabaseFile, APlainPresetIsARecordOfItsBankWithADrawnWord) {
    preset("Synth/Lead.kxe");
    ASSERT_TRUE(db.createDatabaseFile());
    // From the start value 64523 the first draw gives "Komisch", seven bytes in three words.
    EXPECT_EQ(text("Komisch"), (std::vector<uint32_t>{7, wordsOf("Komi")[0], wordsOf("schK")[0]}));
    EXPECT_EQ(text("Fett"), (std::vector<uint32_t>{4, wordsOf("Fett")[0]}));
    EXPECT_EQ(text(""), std::vector<uint32_t>{0});
    EXPECT_EQ(wordsOf(readFile(dbPath())),
              databaseWords({{"Lead.kxe", "Synth", "Quintavelle", "Synth", "", "Komisch", "", 0}}));

    KxPresetStorage direct;
    direct.presetExtension = "kxe";
    EXPECT_TRUE(direct.readDirect());
    EXPECT_EQ(presetsOf(direct),
              std::vector<std::string>{"LEAD|Lead|Synth|NOAUTHOR|UNTAGGED|UNTAGGED|UNTAGGED|UNTAGGED|0"});
    direct.keepCase = true;
    direct.readDirect();
    EXPECT_EQ(direct.presets[1].displayName, "Lead");
}

TEST_F(DatabaseFile, FivePlainPresetsDrawTheirWordsFromTheSharedGenerator) {
    for (int k = 0; k < 5; ++k) preset("Bank/P" + std::to_string(k) + ".kxe");
    ASSERT_TRUE(db.createDatabaseFile());
    ASSERT_TRUE(db.readDatabaseFile());
    std::vector<std::string> words;
    for (unsigned k = 0; k < db.presetCount; ++k) words.push_back(db.presets[k].tag3);
    EXPECT_EQ(words, (std::vector<std::string>{"Komisch", "Komisch", "Nice", "Grob", "Fett"}));
}

TEST_F(DatabaseFile, ADescribedPresetGivesItsBlockUnderItsBank) {
    preset("Keys/Soft.kxe", {.withDescription = true,
                             .author = "Ann",
                             .tags = {"warm", "Pad", "", "x"},
                             .rating = 4,
                             .folder = "Elsewhere"});
    ASSERT_TRUE(db.createDatabaseFile());
    EXPECT_EQ(wordsOf(readFile(dbPath())), databaseWords({{"Soft.kxe", "Keys", "ANN", "WARM", "PAD", "", "X", 4}}));
    EXPECT_EQ(KxLIB::randStart, 64523) << "only plain presets draw";

    ASSERT_TRUE(db.readDirect());
    EXPECT_EQ(presetsOf(db), std::vector<std::string>{"SOFT|Soft|Keys|ANN|WARM|PAD||X|4"});
    KxPresetStorage fromFile;
    ASSERT_TRUE(fromFile.readDatabaseFile());
    EXPECT_EQ(presetsOf(fromFile), std::vector<std::string>{"Soft.kxe|name|Keys|ANN|WARM|PAD||X|4"});
    EXPECT_EQ(fromFile.presets[0].info, "info");
    EXPECT_EQ(fromFile.tagCount, 4u);
    EXPECT_EQ(fromFile.authorCount, 1u);
}

TEST_F(DatabaseFile, EachRecordReadsItsOwnFieldsEmptyOnesIncluded) {
    ASSERT_TRUE(writeFile(dbPath(), bytesOf(databaseWords({{"A.kxe", "Bank", "Ann", "t1", "t2", "t3", "t4", 5},
                                                           {"B.kxe", "", "", "", "", "", "", 0}}))));
    ASSERT_TRUE(db.readDatabaseFile());
    ASSERT_EQ(db.presetCount, 2u);
    EXPECT_EQ(fields(db.presets[0]), "A.kxe|name|Bank|Ann|t1|t2|t3|t4|5");
    EXPECT_EQ(fields(db.presets[1]), "B.kxe|name|||||||0");
    EXPECT_EQ(db.presets[1].index, 1u);
    EXPECT_TRUE(db.result.empty()) << "the result is the owner's to set";
}

TEST_F(DatabaseFile, ReadDirectListsEveryPresetByDisplayNameAndKeepsTheSelection) {
    for (const char* name : {"Synth/b.kxe", "Synth/A.kxe", "Pads/c.kxe", "Pads/Cc.kxe"}) preset(name);
    db.selection = 3;
    ASSERT_TRUE(db.readDirect());
    EXPECT_EQ(g__storage, &db);
    EXPECT_EQ(db.selection, 3);
    std::vector<std::string> listed;
    for (unsigned i : db.result) listed.push_back(db.presets[i].displayName);
    EXPECT_EQ(listed, (std::vector<std::string>{"A", "B", "C", "CC"}));
    EXPECT_EQ(db.tagCount, 1u);
    EXPECT_EQ(db.tagList[0].presets.size(), 4u);
}

TEST_F(DatabaseFile, TheAllowListNamesTheFilesReadDirectTakes) {
    preset("Synth/Lead.kxe");
    preset("Synth/Bass.kxe");
    std::vector<std::string> allowed;
    db.allowList = &allowed;
    db.readDirect();
    EXPECT_EQ(db.presetCount, 0u);
    allowed = {"Bass.kxe", "Lead"};
    db.readDirect();
    EXPECT_EQ(presetsOf(db), std::vector<std::string>{"BASS|Bass|Synth|NOAUTHOR|UNTAGGED|UNTAGGED|UNTAGGED|UNTAGGED|0"});
}

// A text file beside the presets, a compressed and a short preset file, and
// files directly in the preset folder.
TEST_F(DatabaseFile, EachKindOfFileIsTakenOrPassedOverAsItsKindSays) {
    preset("Synth/Lead.kxe");
    ASSERT_TRUE(writeFile(presets() + "Synth/readme.txt", "notes about the bank, not a preset"));
    ASSERT_TRUE(writeFile(presets() + "Synth/Packed.kxe",
                          bytesOf({7, 9, floatWord(120.0f), floatWord(44100.0f), KxChunk::kTypeCompressed, 1, 2})));
    ASSERT_TRUE(writeFile(presets() + "Synth/Short.kxe", "kx"));
    preset("Loose.kxe");
    ASSERT_TRUE(writeFile(dbPath(), "not read by the walk"));
    {
        NoticeRecorder notices;
        ASSERT_TRUE(db.readDirect());
        EXPECT_EQ(presetsOf(db), (std::vector<std::string>{
                                     "LEAD|Lead|Synth|NOAUTHOR|UNTAGGED|UNTAGGED|UNTAGGED|UNTAGGED|0",
                                     "PACKED|Packed|Synth|author|||||0", "SHORT|Short|Synth|author|||||0"}));
        // The text file is never opened; the short file's header is no header.
        EXPECT_EQ(notices.texts(), std::vector<std::string>{kNoValidFormat});
    }
    std::filesystem::remove(presets() + "Synth/Short.kxe");
    NoticeRecorder notices;
    ASSERT_TRUE(db.createDatabaseFile());
    // The text file is opened and noticed once; the compressed one is passed over in silence.
    EXPECT_EQ(notices.texts(), std::vector<std::string>{kNoValidFormat});
    EXPECT_EQ(wordsOf(readFile(dbPath())),
              databaseWords({{"Lead.kxe", "Synth", "Quintavelle", "Synth", "", "Komisch", "", 0}}));
}

TEST_F(DatabaseFile, APipeOrALinkOutOfABankIsNeverOpened) {
    preset("Synth/Lead.kxe");
    preset("../Outside/Out.kxe");
    FifoWatch pipe(presets() + "Synth/Pipe.kxe");
    ASSERT_TRUE(pipe.created());
    std::filesystem::create_symlink(home() + "/Outside/Out.kxe", presets() + "Synth/Out.kxe");
    const auto start = std::chrono::steady_clock::now();
    NoticeRecorder notices;
    ASSERT_TRUE(db.readDirect());
    ASSERT_TRUE(db.createDatabaseFile());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(presetsOf(db),
              std::vector<std::string>{"LEAD|Lead|Synth|NOAUTHOR|UNTAGGED|UNTAGGED|UNTAGGED|UNTAGGED|0"});
    EXPECT_EQ(wordsOf(readFile(dbPath())),
              databaseWords({{"Lead.kxe", "Synth", "Quintavelle", "Synth", "", "Komisch", "", 0}}));
    EXPECT_TRUE(notices.texts().empty());
    EXPECT_EQ(pipe.readersSeen(), 0);
}

// Every cut of a database file, by bytes, and string counts past its end: only
// the records before the cut are taken, and nothing is read beyond the file.
TEST_F(DatabaseFile, ACutOrLyingDatabaseFileGivesOnlyItsWholeRecords) {
    const std::vector<Record> records = {{"A.kxe", "Bank", "Ann", "t1", "", "Komisch", "", 2},
                                         {"Second.kxe", "Bank", "Bob", "t1", "t2", "", "", 0}};
    const std::string whole = bytesOf(databaseWords(records));
    const size_t firstEnds = (6 + recordWords(records[0]).size()) * 4;
    const size_t secondEnds = firstEnds + recordWords(records[1]).size() * 4;
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        ASSERT_TRUE(writeFile(dbPath(), whole.substr(0, cut)));
        KxPresetStorage cutDb;
        NoticeRecorder notices;
        EXPECT_FALSE(cutDb.readDatabaseFile()) << cut;
        EXPECT_EQ(cutDb.presetCount, cut >= secondEnds ? 2u : cut >= firstEnds ? 1u : 0u) << cut;
    }
    // Each counted text of the first record claiming more than the file holds.
    size_t at = 7;
    for (int field = 0; field < 7; ++field) {
        for (uint32_t count : {0x7FFFFFFFu, 0xFFFFFFF0u, 0x10000000u, 4000u}) {
            std::vector<uint32_t> lying = wordsOf(whole);
            lying[at] = count;
            ASSERT_TRUE(writeFile(dbPath(), bytesOf(lying)));
            KxPresetStorage lyingDb;
            const bool read = lyingDb.readDatabaseFile();
            // A negative count reads as an empty text; the rest of the record then
            // misreads, within the file.
            if (count < 0x80000000u) {
                EXPECT_FALSE(read) << field;
                EXPECT_EQ(lyingDb.presetCount, 0u) << field;
            }
        }
        at += text(std::vector<std::string>{"A.kxe", "Bank", "Ann", "t1", "", "Komisch", ""}[field]).size();
    }
}

TEST_F(DatabaseFile, AMissingOrForeignDatabaseFileAddsNothing) {
    const std::vector<uint32_t> described = {5, 9, floatWord(120.0f), floatWord(44100.0f), KxChunk::kTypeWithDescription};
    const std::vector<uint32_t> foreign = {5, 9, floatWord(120.0f), floatWord(44100.0f), 4711};
    NoticeRecorder notices;
    EXPECT_FALSE(db.readDatabaseFile());
    ASSERT_TRUE(writeFile(dbPath(), bytesOf(described)));
    EXPECT_FALSE(db.readDatabaseFile());
    EXPECT_TRUE(notices.texts().empty());
    ASSERT_TRUE(writeFile(dbPath(), bytesOf(foreign)));
    EXPECT_FALSE(db.readDatabaseFile());
    EXPECT_EQ(notices.texts(), std::vector<std::string>{kNoValidFormat});
    EXPECT_EQ(db.presetCount, 0u);
}

TEST_F(DatabaseFile, AFailedSaveKeepsThePreviousDatabaseFile) {
    for (int k = 0; k < 40; ++k) preset("Bank/Preset number " + std::to_string(k) + ".kxe");
    const std::string previous = bytesOf(databaseWords({{"Old.kxe", "Bank", "Ann", "", "", "", "", 0}}));
    ASSERT_TRUE(writeFile(dbPath(), previous));
    {
        FileSizeLimit limit(1024);
        EXPECT_FALSE(db.createDatabaseFile());
    }
    EXPECT_EQ(readFile(dbPath()), previous);
    EXPECT_EQ(entriesOf(presets()), (std::vector<std::string>{"Bank", "db.kx"}));
}

TEST_F(DatabaseFile, ADatabaseFileThatCannotBeCreatedGetsNoRecord) {
    preset("Synth/Lead.kxe");
    // "db.kx" is a folder: it is never replaced, and the file is refused before the walk.
    makeFolders(dbPath());
    EXPECT_FALSE(db.createDatabaseFile());
    EXPECT_EQ(entriesOf(presets()), (std::vector<std::string>{"Synth", "db.kx"}));
    EXPECT_TRUE(entriesOf(dbPath()).empty());
    // No preset folder: nothing is written anywhere, and no preset file is opened.
    setkeyvalue("presetpath0", (home() + "/Missing/").c_str());
    EXPECT_FALSE(db.createDatabaseFile());
    EXPECT_FALSE(fileExists(home() + "/Missing"));
    EXPECT_EQ(KxLIB::randStart, 64523) << "no walk drew";
}

// Reading a database file into a database that already holds presets: the array
// ends at the capacity its doublings from 128 reach, the presets held keep their
// places and every record read follows them in file order.
TEST_F(DatabaseFile, ReadRecordsFollowThePresetsHeldAndTheArrayEndsAtADoubledCapacity) {
    struct Case {
        unsigned held, records, capacity;
    };
    for (const Case c : {Case{0, 0, 0}, Case{0, 1, 128}, Case{0, 128, 128}, Case{0, 129, 256}, Case{100, 200, 512},
                         Case{128, 1, 256}, Case{5, 0, 128}}) {
        std::vector<Record> records;
        for (unsigned k = 0; k < c.records; ++k)
            records.push_back({"P" + std::to_string(k) + ".kxe", "Bank", "Author " + std::to_string(k % 7),
                               "Tag " + std::to_string(k % 5), "", "", "", k % 6});
        ASSERT_TRUE(writeFile(dbPath(), bytesOf(databaseWords(records))));
        KxPresetStorage filled;
        for (unsigned k = 0; k < c.held; ++k) {
            KxPresetDescription d;
            d.displayName = "Held " + std::to_string(k);
            filled.addPreset(&d);
        }
        EXPECT_TRUE(filled.readDatabaseFile()) << c.held << " " << c.records;
        EXPECT_EQ(filled.presetCount, c.held + c.records);
        EXPECT_EQ(filled.presetCapacity, c.capacity) << c.held << " " << c.records;
        for (unsigned k = 0; k < filled.presetCount; ++k) {
            const KxPresetDescription& d = filled.presets[k];
            EXPECT_EQ(d.index, k);
            if (k < c.held) {
                EXPECT_EQ(d.displayName, "Held " + std::to_string(k));
                continue;
            }
            const Record& r = records[k - c.held];
            EXPECT_EQ(fields(d), r.name + "|name|" + r.folder + "|" + r.author + "|" + r.tag1 + "||||" +
                                     std::to_string(r.rating));
        }
    }
}

// The walk into a database that already holds presets: the array ends at the
// capacity its doublings from 128 reach for the files taken (a file of another
// kind beside them taking no room), and every record's index is its place.
TEST_F(DatabaseFile, ReadDirectEndsAtTheCapacityTheDoublingsReachForTheFilesTaken) {
    for (int k = 0; k < 100; ++k) preset("Bank " + std::to_string(k % 3) + "/P" + std::to_string(k) + ".kxe");
    ASSERT_TRUE(writeFile(presets() + "Bank 0/readme.txt", "not a preset"));
    for (int k = 0; k < 30; ++k) {
        KxPresetDescription d;
        db.addPreset(&d);
    }
    ASSERT_TRUE(db.readDirect());
    EXPECT_EQ(db.presetCount, 130u);
    EXPECT_EQ(db.presetCapacity, 256u);
    for (unsigned k = 0; k < db.presetCount; ++k) {
        EXPECT_EQ(db.presets[k].index, k);
        EXPECT_EQ(db.presets[k].author, k < 30 ? "author" : "NOAUTHOR");
    }
}
