/*
 * Checks how objects become preset files and come back. saveClass lets an object write twice, once
 * to count words and once for real, behind a five-word header; loadClass reads the header and then
 * the object, whose read must return 1 for success. The path versions add the file and the preset
 * name. KxStreamChunk writes word by word and needs finish to put its file in place. A failed save
 * must leave the earlier file and nothing beside it.
 */
#include "KxChunk.h"
#include "KxChunkFile.h"
#include "KxChunkableClass.h"
#include "KxFileSizeLimit.h"
#include "KxLIB.h"
#include "KxNoticeRecorder.h"
#include "KxRegistry.h"
#include "KxStreamChunk.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string kNoValidFormat = "\t This is no valid Zelvatrem format!";

// An object that stores a magic word and its values, and reads back with the
// result it is told to give.
struct Probe : KxChunkableClass {
    // Also tells read how many words to expect, so a reading Probe needs as many values as the
    // writing one had.
    std::vector<int> values;
    // 1 means success; the tests use 3 and 4 as failures.
    int readResult = 1;
    int extraWordsInRealPass = 0;
    // Stays "-" until setPresetName is called, which shows when no name was set.
    std::string presetName = "-";
    std::vector<int> readBack;

    void write(KxChunk& c) override {
        c.addInt(4711);
        for (int v : values) c.addInt(v);
        if (!c.countOnly)
            for (int k = 0; k < extraWordsInRealPass; ++k) c.addInt(k);
    }
    // A read past the end gives 0 and sets the error, so asking once after the loop is enough.
    // readBack is filled even when the result is a failure.
    int read(KxChunk& c, bool) override {
        readBack.clear();
        if (c.getInt() != 4711) return 3;
        for (size_t k = 0; k < values.size(); ++k) readBack.push_back(c.getInt());
        return c.hasError() ? 3 : readResult;
    }
    void setPresetName(const char* name) override { presetName = name; }
};

std::string wordsAsBytes(const std::vector<uint32_t>& w) {
    return std::string(reinterpret_cast<const char*>(w.data()), w.size() * 4);
}

// Rounds up to whole words and pads with zeros: 26 bytes give 7 words.
std::vector<uint32_t> bytesAsWords(const std::string& b) {
    std::vector<uint32_t> w((b.size() + 3) / 4, 0);
    std::memcpy(w.data(), b.data(), b.size());
    return w;
}

std::vector<uint32_t> header(uint32_t length, uint32_t type) {
    return {length, 9, std::bit_cast<uint32_t>(120.0f), std::bit_cast<uint32_t>(44100.0f), type};
}

class ChunkFileTest : public kxtest::TempHomeTest {
protected:
    void SetUp() override {
        kxtest::TempHomeTest::SetUp();
        KxLIB::setApplicationName("Zelvatrem");
        KxLIB::setPresetVersion(9);
    }
    // Only our own files may remain in a folder after a save.
    static size_t filesIn(const std::string& folder) {
        size_t n = 0;
        for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(folder)) ++n;
        return n;
    }
};

} // namespace

TEST_F(ChunkFileTest, SavingAnObjectThatWritesNothingGivesTheBareHeader) {
    struct Nothing : KxChunkableClass {
        void write(KxChunk&) override {}
        int read(KxChunk&, bool) override { return 1; }
    } nothing;
    KxChunk chunk;
    EXPECT_TRUE(saveClass(&nothing, chunk));
    ASSERT_EQ(chunk.pos, 5u);
    // The length word counts the header itself, so an empty body gives 5.
    EXPECT_EQ(std::vector<uint32_t>(chunk.words, chunk.words + 5), header(5, KxChunk::kTypePlain));
    EXPECT_EQ(chunk.presetVersion, 9);
}

TEST_F(ChunkFileTest, SaveClassWritesHeaderAndBodyInTwoPasses) {
    Probe p;
    p.values = {1, -2, 3};
    KxChunk chunk;
    chunk.tempo = 98.5f;
    ASSERT_TRUE(saveClass(&p, chunk));
    // Five header words, the magic word and three values make 9. -2 is kept as its bit pattern
    // 0xFFFFFFFE. The tempo set beforehand is used; the sample rate is the one the chunk started
    // with.
    std::vector<uint32_t> expected = {9, 9, std::bit_cast<uint32_t>(98.5f), std::bit_cast<uint32_t>(44100.0f),
                                      KxChunk::kTypePlain, 4711, 1, 0xFFFFFFFEu, 3};
    EXPECT_EQ(chunk.pos, 9u);
    EXPECT_EQ(chunk.capacityWords(), 9u);
    EXPECT_EQ(std::vector<uint32_t>(chunk.words, chunk.words + 9), expected);
    Probe q;
    q.values = {0, 0, 0};
    // pos stands at 9 after saving, so loadClass has to go back to the header by itself.
    EXPECT_TRUE(loadClass(&q, chunk));
    EXPECT_EQ(q.readBack, p.values);
    EXPECT_EQ(chunk.pos, 9u);
}

TEST_F(ChunkFileTest, AnObjectWritingMoreInTheRealPassIsReportedWithoutOverrun) {
    Probe p;
    p.values = {1};
    p.extraWordsInRealPass = 3;
    KxChunk chunk;
    EXPECT_FALSE(saveClass(&p, chunk));
    // The counting pass found 5 + 1 + 1 = 7 words. The real pass tries 10, and the last three must
    // neither grow the buffer nor be written past it.
    EXPECT_EQ(chunk.capacityWords(), 7u);
}

TEST_F(ChunkFileTest, TheHeaderReaderAcceptsFourTypesAndNoticesTheRest) {
    struct Case {
        uint32_t type;
        bool accepted;
    };
    const Case cases[] = {{26101977u, true}, {26101978u, true},  {26453980u, true},
                          {26453981u, true}, {26453978u, false}, {0u, false}};
    for (const Case& c : cases) {
        for (bool quiet : {false, true}) {
            SCOPED_TRACE(std::to_string(c.type) + (quiet ? " quiet" : ""));
            kxtest::NoticeRecorder notices;
            auto w = header(6, c.type);
            w.push_back(77);
            KxChunk chunk;
            chunk.setBytes(w.data(), w.size() * 4);
            // Any start position will do: readHeader begins at word 0 and ends at 5.
            chunk.pos = 3;
            EXPECT_EQ(chunk.readHeader(quiet), c.accepted);
            EXPECT_EQ(chunk.pos, 5u);
            // The fields are filled for a refused type as well; only the result and the notice
            // differ.
            EXPECT_EQ(chunk.length, 6u);
            EXPECT_EQ(chunk.presetVersion, 9);
            EXPECT_EQ(chunk.tempo, 120.0f);
            EXPECT_EQ(chunk.sampleRate, 44100.0f);
            EXPECT_EQ(chunk.type, c.type);
            const bool noticed = !c.accepted && !quiet;
            EXPECT_EQ(notices.texts(), noticed ? std::vector<std::string>{kNoValidFormat} : std::vector<std::string>{});
        }
    }
    kxtest::NoticeRecorder notices;
    KxChunk empty;
    // Without data there is no type to complain about: false, but no notice.
    EXPECT_FALSE(empty.readHeader(false));
    EXPECT_TRUE(notices.texts().empty());
}

TEST_F(ChunkFileTest, ReadsEndAtTheHeaderLengthAndASecondHeaderReadStartsOver) {
    auto w = header(6, KxChunk::kTypePlain);
    w.push_back(77);
    w.push_back(88); // beyond the length word
    KxChunk chunk;
    chunk.setBytes(w.data(), w.size() * 4);
    ASSERT_TRUE(chunk.readHeader(true));
    EXPECT_EQ(chunk.getInt(), 77);
    // A length of 6 leaves one body word. The 88 is in the buffer but past the length, so this
    // read gives 0 and sets the error, which the next readHeader clears.
    EXPECT_EQ(chunk.getInt(), 0);
    EXPECT_TRUE(chunk.hasError());
    ASSERT_TRUE(chunk.readHeader(true));
    EXPECT_FALSE(chunk.hasError());
    EXPECT_EQ(chunk.getInt(), 77);
    // A length word below the header leaves no body to read.
    w[0] = 3;
    chunk.setBytes(w.data(), w.size() * 4);
    ASSERT_TRUE(chunk.readHeader(true));
    // 3 - 5 would wrap around in unsigned words, so the remainder has to stop at 0.
    EXPECT_EQ(chunk.wordsRemaining(), 0u);
}

TEST_F(ChunkFileTest, LoadingAFileChecksItsSizeAgainstTheHeader) {
    struct Case {
        std::string name;
        std::string bytes;
        bool loads;
    };
    auto good = header(6, KxChunk::kTypePlain);
    good.push_back(77);
    auto longer = good;
    longer[0] = 7;
    std::string odd = wordsAsBytes(good) + "xy"; // not a whole number of words
    auto shortWord = good;
    shortWord[0] = 5;
    // The good file has 24 bytes. 19 bytes cannot hold the 20-byte header. Two extra bytes make
    // 26, still short of the 28 that a length of 7 claims, so padding does not count. A length
    // below the file's size is accepted.
    const Case cases[] = {
        {"good.kxe", wordsAsBytes(good), true},
        {"odd.kxe", odd, true},
        {"headerlength.kxe", wordsAsBytes(shortWord), true},
        {"empty.kxe", "", false},
        {"tiny.kxe", wordsAsBytes(good).substr(0, 19), false},
        {"claimsmore.kxe", wordsAsBytes(longer), false},
        {"oddclaimsmore.kxe", wordsAsBytes(longer) + "xy", false},
    };
    kxtest::NoticeRecorder notices;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = homeFile(c.name);
        ASSERT_TRUE(kxtest::writeFile(path, c.bytes));
        KxChunk chunk;
        EXPECT_EQ(chunk.LoadFromFile(path.c_str(), false), c.loads);
        if (c.loads) {
            EXPECT_EQ(chunk.pos, 5u);
            EXPECT_FALSE(chunk.borrowed);
        }
    }
    KxChunk chunk;
    EXPECT_FALSE(chunk.LoadFromFile(homeFile("missing.kxe").c_str(), false));
    EXPECT_FALSE(chunk.LoadFromFile(nullptr, false));
    // Size faults and missing files are silent even with quiet off; the notice is for a wrong
    // type.
    EXPECT_TRUE(notices.texts().empty());

    // The padded tail of an odd-sized file is zero.
    ASSERT_TRUE(chunk.LoadFromFile(homeFile("odd.kxe").c_str(), false));
    ASSERT_EQ(chunk.capacityWords(), 7u);
    // x is 0x78 and y is 0x79; the first byte is the lowest on a little-endian machine, and the
    // upper two are padding.
    EXPECT_EQ(chunk.words[6], 0x7978u);
}

TEST_F(ChunkFileTest, AFileOfAFreshChunkTypeIsRefusedWithTheNoticeUnlessQuiet) {
    const std::string path = homeFile("fresh.kxe");
    ASSERT_TRUE(kxtest::writeFile(path, wordsAsBytes(header(5, KxChunk::kTypeFresh))));
    kxtest::NoticeRecorder notices;
    KxChunk chunk;
    EXPECT_FALSE(chunk.LoadFromFile(path.c_str(), true));
    EXPECT_TRUE(notices.texts().empty());
    EXPECT_FALSE(chunk.LoadFromFile(path.c_str(), false));
    EXPECT_EQ(notices.texts(), std::vector<std::string>{kNoValidFormat});
}

// Unlike LoadFromFile, loadClass goes on after a refused type: the object still reads its body,
// and its result decides.
TEST_F(ChunkFileTest, LoadClassNoticesAnUnknownTypeOnceAndStillReportsTheObjectsVerdict) {
    for (int verdict : {1, 3, 4}) {
        SCOPED_TRACE(verdict);
        auto w = header(6, KxChunk::kTypeFresh);
        w.push_back(4711);
        KxChunk chunk;
        chunk.setBytes(w.data(), w.size() * 4);
        Probe p;
        p.readResult = verdict;
        kxtest::NoticeRecorder notices;
        EXPECT_EQ(loadClass(&p, chunk), verdict == 1);
        EXPECT_EQ(notices.texts(), std::vector<std::string>{kNoValidFormat});
    }
    KxChunk noData;
    Probe p;
    p.readResult = 1;
    // An empty chunk fails although the Probe is set to succeed.
    EXPECT_FALSE(loadClass(&p, noData));
}

TEST_F(ChunkFileTest, AChunkFileRoundTripsAndLoadingReportsTheObjectsRead) {
    Probe p;
    p.values = {10, 20};
    const std::string path = homeFile("Folder/My Preset.kxs");
    kxtest::makeFolders(homeFile("Folder"));
    ASSERT_TRUE(saveClassWithPath(&p, path.c_str()));
    // Taken from the path, without folder and extension.
    EXPECT_EQ(p.presetName, "My Preset");
    EXPECT_EQ(bytesAsWords(kxtest::readFile(path)).size(), 8u);
    EXPECT_EQ(filesIn(homeFile("Folder")), 1u);

    KxChunk chunk;
    ASSERT_TRUE(chunk.LoadFromFile(path.c_str(), false));
    EXPECT_EQ(chunk.pos, 5u);

    for (int verdict : {1, 3, 4}) {
        SCOPED_TRACE(verdict);
        Probe q;
        q.values = {0, 0};
        q.readResult = verdict;
        EXPECT_EQ(loadClassWithPath(&q, path.c_str()), verdict == 1);
        EXPECT_EQ(q.readBack, p.values);
        // The name is set only after a successful read, although readBack was filled in all three
        // rounds.
        EXPECT_EQ(q.presetName, verdict == 1 ? "My Preset" : "-");
    }
    Probe q;
    EXPECT_FALSE(loadClassWithPath(&q, homeFile("Folder/none.kxs").c_str()));
    EXPECT_EQ(q.presetName, "-");
}

TEST_F(ChunkFileTest, AFailedSaveIsNoticedAndKeepsThePreviousFile) {
    const std::string path = homeFile("keep.kxs");
    Probe small;
    small.values = {1};
    ASSERT_TRUE(saveClassWithPath(&small, path.c_str()));
    const std::string before = kxtest::readFile(path);

    Probe big;
    // 20006 words are 80024 bytes, far over the 4096 allowed below, so the write breaks off
    // midway.
    big.values.assign(20000, 7);
    {
        kxtest::NoticeRecorder notices;
        kxtest::FileSizeLimit limit(4096);
        EXPECT_FALSE(saveClassWithPath(&big, path.c_str()));
        EXPECT_EQ(notices.texts(), std::vector<std::string>{"saving preset to " + path + " failed"});
    }
    EXPECT_EQ(big.presetName, "-");
    EXPECT_EQ(kxtest::readFile(path), before);
    EXPECT_EQ(filesIn(home()), 1u); // the partial file is gone

    kxtest::NoticeRecorder notices;
    // The save does not create the folder; it fails with the same notice.
    const std::string nowhere = homeFile("no such folder/x.kxs");
    EXPECT_FALSE(saveClassWithPath(&small, nowhere.c_str()));
    EXPECT_EQ(notices.texts(), std::vector<std::string>{"saving preset to " + nowhere + " failed"});
}

TEST_F(ChunkFileTest, AStreamFilePatchesItsWordCountAndAppearsOnlyWhenDone) {
    const std::string path = homeFile("stream.kxe");
    ASSERT_TRUE(kxtest::writeFile(path, "previous"));
    {
        KxStreamChunk c;
        ASSERT_TRUE(c.WriteToFile(path.c_str(), false));
        for (int k = 0; k < 7; ++k) c.addInt(k);
        // Until finish runs, a reader of path still sees the old file, not a half-written one.
        EXPECT_EQ(kxtest::readFile(path), "previous");
        EXPECT_TRUE(c.finish());
        EXPECT_FALSE(c.finish()); // nothing is being written any more
    }
    auto w = bytesAsWords(kxtest::readFile(path));
    ASSERT_EQ(w.size(), 12u);
    // The count is not known when the header is written, so it is filled in at the end: 5 + 7 =
    // 12.
    EXPECT_EQ(w[0], 12u);
    EXPECT_EQ(w[1], 9u);
    EXPECT_EQ(w[4], KxChunk::kTypePlain);
    EXPECT_EQ(w[11], 6u);
    EXPECT_EQ(filesIn(home()), 1u);

    KxStreamChunk r;
    EXPECT_TRUE(r.LoadFromFile(path.c_str()));
    EXPECT_EQ(r.length, 12u);
    EXPECT_EQ(r.getInt(), 0);
    KxChunk whole;
    EXPECT_TRUE(whole.LoadFromFile(path.c_str(), false));
}

TEST_F(ChunkFileTest, AStreamFileWithADescriptionIsReadButReportedFalse) {
    const std::string path = homeFile("described.kxe");
    {
        KxStreamChunk c;
        ASSERT_TRUE(c.WriteToFile(path.c_str(), true));
        ASSERT_TRUE(c.finish());
    }
    kxtest::NoticeRecorder notices;
    KxStreamChunk r;
    // false does not mean unread here: type and length are filled in. A caller who accepts
    // descriptions has to look at type.
    EXPECT_FALSE(r.LoadFromFile(path.c_str()));
    EXPECT_EQ(r.type, KxChunk::kTypeWithDescription);
    EXPECT_EQ(r.length, 5u);
    EXPECT_TRUE(notices.texts().empty());

    ASSERT_TRUE(kxtest::writeFile(path, wordsAsBytes(header(5, 1234))));
    EXPECT_FALSE(r.LoadFromFile(path.c_str()));
    EXPECT_EQ(notices.texts(), std::vector<std::string>{kNoValidFormat});
    EXPECT_FALSE(r.LoadFromFile("x"));
    EXPECT_FALSE(r.WriteToFile(nullptr, false));
    EXPECT_FALSE(r.WriteToFile(homeFile("no folder/x.kxe").c_str(), false));
}

TEST_F(ChunkFileTest, AFailedStreamWriteKeepsThePreviousFile) {
    const std::string path = homeFile("stream.kxe");
    ASSERT_TRUE(kxtest::writeFile(path, "previous"));
    {
        kxtest::FileSizeLimit limit(1024);
        KxStreamChunk c;
        ASSERT_TRUE(c.WriteToFile(path.c_str(), false));
        for (int k = 0; k < 5000; ++k) c.addInt(k);
        // 5005 words are 20020 bytes against 1024 allowed. After the failed write finish must not
        // replace the file.
        EXPECT_TRUE(c.hasError());
        EXPECT_FALSE(c.finish());
    }
    EXPECT_EQ(kxtest::readFile(path), "previous");
    EXPECT_EQ(filesIn(home()), 1u);
}

// Only finish() puts a written file in place: a chunk dropped before its writer got
// there (an early return, a second file started on it) leaves the previous file and
// nothing beside it.
TEST_F(ChunkFileTest, AStreamFileIsPutInPlaceOnlyWhenItsWriterFinishes) {
    const std::string path = homeFile("stream.kxe");
    ASSERT_TRUE(kxtest::writeFile(path, "previous"));
    {
        KxStreamChunk c;
        ASSERT_TRUE(c.WriteToFile(path.c_str(), false));
        // The block ends without finish, so destroying c has to remove the partial file.
        c.addInt(1);
    }
    EXPECT_EQ(kxtest::readFile(path), "previous");
    EXPECT_EQ(filesIn(home()), 1u);
    {
        KxStreamChunk c;
        ASSERT_TRUE(c.WriteToFile(path.c_str(), false));
        c.addInt(1);
        // Starting a second file gives up the first. The 1 added before goes with it, so other.kxe
        // holds only the 5 header words.
        ASSERT_TRUE(c.WriteToFile(homeFile("other.kxe").c_str(), false));
        EXPECT_EQ(kxtest::readFile(path), "previous");
        EXPECT_TRUE(c.finish());
    }
    EXPECT_EQ(kxtest::readFile(path), "previous");
    EXPECT_EQ(bytesAsWords(kxtest::readFile(homeFile("other.kxe"))).size(), 5u);
    EXPECT_EQ(filesIn(home()), 2u);
}

TEST_F(ChunkFileTest, AFolderSettingReadsAsTextOrError) {
    // A missing setting gives the text "error", not an empty string, so callers have to compare
    // with it before using the result as a path.
    EXPECT_EQ(regkeyToPath("presetpath0"), "error");
    setkeyvalue("presetpath0", "/Users/x/Presets/");
    EXPECT_EQ(regkeyToPath("presetpath0"), "/Users/x/Presets/");
}
