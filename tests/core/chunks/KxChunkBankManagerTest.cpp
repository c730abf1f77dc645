/*
 * Writes preset trees into a temporary home folder, scans them with a bank manager and checks what
 * is listed. Folders below the root become banks and accepted files become entries, while a bad
 * file is left out alone. A manager for kxe loads whole files, one for kxd is lazy and keeps
 * paths. A rescan replaces the entries, so a pointer from getChunkEntry holds only while the lock
 * is held or nobody scans.
 */
#include "KxChunkBankManager.h"
#include "KxLIB.h"
#include "KxNoticeRecorder.h"
#include "KxOddEntries.h"
#include "KxPaths.h"
#include "KxPresetFixtures.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The five words in front of a preset's body: length in words, preset version, tempo, sample rate
// and type. The floats are stored as their bit patterns. length may disagree with the words that
// follow, which is how several of the bad files are made.
std::vector<uint32_t> header(uint32_t length, uint32_t type) {
    return {length, 9, std::bit_cast<uint32_t>(120.0f), std::bit_cast<uint32_t>(44100.0f), type};
}

std::string bytesOf(const std::vector<uint32_t>& w) {
    return std::string(reinterpret_cast<const char*>(w.data()), w.size() * 4);
}

class BankTest : public kxtest::TempHomeTest {
protected:
    void SetUp() override {
        kxtest::TempHomeTest::SetUp();
        KxLIB::setPresetVersion(9);
        KxLIB::setApplicationName("Zelvatrem");
        // Ends in a slash because the helpers append the relative path directly.
        root = homeFile("Presets/");
    }

    // ASSERT needs a function returning void, and on failure it leaves only this helper, not the
    // calling test.
    void preset(const std::string& relative, const kxtest::PresetFileSpec& spec = {}) {
        ASSERT_TRUE(kxtest::writePresetFile(root + relative, spec)) << relative;
    }
    void raw(const std::string& relative, const std::string& bytes) {
        ASSERT_TRUE(kxtest::writeFile(root + relative, bytes)) << relative;
    }
    static std::vector<std::string> names(const KxChunkBankManager& m, unsigned long bank) {
        std::vector<std::string> out;
        for (const auto& e : m.banks[bank].entries) out.push_back(e->name);
        return out;
    }
    // Goes by bankCount, since slots past it exist too and are named "empty".
    static std::vector<std::string> bankNames(const KxChunkBankManager& m) {
        std::vector<std::string> out;
        for (uint64_t k = 0; k < m.bankCount; ++k) out.push_back(m.banks[k].name);
        return out;
    }

    // The product's tree: a bank with every kind of file, the MIDI bank, an
    // empty bank and a bank with one long name.
    void writeProductTree() {
        // Written out of order, so the listing has to sort. The bad files named Deep 1 plus a
        // letter fall between Deep 1 and Deep 2, which puts them among good ones.
        preset("Bass/Deep 10.kxe");
        preset("Bass/Deep 2.kxe");
        preset("Bass/Deep 1.kxe");
        preset("Bass/Described.kxe", {.withDescription = true});
        // Listed, while the next file is not: both have product code 42, so the revision makes the
        // difference.
        preset("Bass/Old Foreign.kxe", {.revision = 1, .productCode = 42});
        preset("Bass/Foreign.kxe", {.productCode = 42});
        preset("Bass/Version0.kxe", {.bodyVersion = 0});
        preset("Bass/Snapshot.srb");
        raw("Bass/readme.txt", "text");
        raw("Bass/Deep 1b garbage.kxe", std::string(300, '\x5A'));              // foreign header type
        raw("Bass/Deep 1c fresh.kxe", bytesOf(header(20, KxChunk::kTypeFresh)));  // a fresh chunk's type
        raw("Bass/Deep 1d nine.kxe", bytesOf(header(9, KxChunk::kTypePlain)));    // length word 9
        raw("Bass/Deep 1e huge.kxe", bytesOf(header(500001, KxChunk::kTypePlain)));
        raw("Bass/Deep 1f cut.kxe", bytesOf(header(400, KxChunk::kTypePlain)));   // shorter than its length
        raw("Bass/Deep 1g tiny.kxe", "tiny");
        for (int k = 0; k < 5; ++k) preset("midi programs/P" + std::to_string(k) + ".kxe");
        kxtest::makeFolders(root + "Zeta");
        preset("alpha/" + std::string(70, 'L') + ".kxe");
    }

    std::string root;
};

} // namespace

TEST_F(BankTest, TheScanFindsTheBanksAndPresetsOfTheTree) {
    writeProductTree();
    KxChunkBankManager m("kxe", 1, 110108);
    m.scanFolder(root.c_str(), true);

    // Banks sort without regard to case, otherwise Bass and Zeta would come before alpha. Numbers
    // in preset names sort by value, so Deep 10 follows Deep 2.
    EXPECT_EQ(bankNames(m), (std::vector<std::string>{"alpha", "Bass", "midi programs", "Zeta"}));
    EXPECT_EQ(m.bankCount, 4u);
    EXPECT_EQ(names(m, 1), (std::vector<std::string>{"Deep 1", "Deep 2", "Deep 10", "Described", "Old Foreign"}));
    EXPECT_EQ(names(m, 2), (std::vector<std::string>{"P0", "P1", "P2", "P3", "P4"}));
    EXPECT_TRUE(m.banks[3].entries.empty());
    EXPECT_EQ(m.banks[4].name, "empty");

    // The folder midi programs is bank 2. It has programs 0 to 4, so asking for 5 gives null.
    EXPECT_EQ(m.midiBank, 2);
    ASSERT_NE(m.getMidiPrg(3), nullptr);
    EXPECT_EQ(m.getMidiPrg(3)->name, "P3");
    EXPECT_EQ(m.getMidiPrg(5), nullptr);

    // Every entry holds its whole file with the cursor at 0.
    const KxChunkEntry* deep = m.getChunkEntry(1, 0);
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep->chunk.pos, 0u);
    EXPECT_EQ(deep->chunk.capacityWords(), static_cast<uint32_t>(kxtest::presetFileWords(8)));
    EXPECT_EQ(deep->chunk.words[0], static_cast<uint32_t>(kxtest::presetFileWords(8)));
    EXPECT_EQ(deep->chunk.words[9], 1000u);
    EXPECT_EQ(m.getChunkEntry(1, 3)->chunk.words[4], KxChunk::kTypeWithDescription);
    EXPECT_EQ(m.getChunkEntry(1, 5), nullptr);
    EXPECT_EQ(m.getChunkEntry(200, 0), nullptr);

    // Lookup by name is exact in case, unlike the sort order.
    EXPECT_EQ(m.getBankIndex(std::string("Bass")), 1u);
    EXPECT_EQ(m.getBankIndex(std::string("bass")), KxChunkBankManager::kNotFound);
    EXPECT_EQ(m.getBankProgramIndex(1, std::string("Deep 10")), 2u);
    EXPECT_EQ(m.getBankProgramIndex(1, std::string("Foreign")), KxChunkBankManager::kNotFound);
    EXPECT_EQ(m.getBankProgramIndex(9, std::string("Deep 1")), KxChunkBankManager::kNotFound);
    EXPECT_EQ(m.banks[1].checkForName("Described"), 3);
    // Four plain presets and the described one in Bass, five MIDI programs and one preset in
    // alpha, at 4 bytes a word.
    EXPECT_EQ(m.getByteSize(), 4u * (4 * kxtest::presetFileWords(8) + m.getChunkEntry(1, 3)->chunk.length) +
                                   4u * 5 * kxtest::presetFileWords(8) + 4u * kxtest::presetFileWords(8));
}

TEST_F(BankTest, ACorruptFileIsSkippedAloneAndTheFilesAfterItStayListed) {
    preset("Keys/A.kxe");
    raw("Keys/B.kxe", bytesOf(header(9, KxChunk::kTypePlain))); // length word below 10
    preset("Keys/C.kxe");
    auto cut = header(50, KxChunk::kTypePlain);
    // 20 words are present against 50 claimed.
    cut.resize(20, 0);
    raw("Keys/D.kxe", bytesOf(cut)); // shorter than its length word
    preset("Keys/E.kxe");
    raw("Keys/F.kxe", bytesOf(header(600000, KxChunk::kTypePlain)));
    preset("Keys/G.kxe");
    KxChunkBankManager m("kxe", 1, 110108);
    m.scanFolder(root.c_str(), true);
    EXPECT_EQ(names(m, 0), (std::vector<std::string>{"A", "C", "E", "G"}));
}

TEST_F(BankTest, ProgramNamesAreCutAt64CharactersAndMissingOnesReadEmpty) {
    writeProductTree();
    KxChunkBankManager m("kxe", 1, 110108);
    m.scanFolder(root.c_str(), true);
    char out[KxChunkBankManager::kProgramNameSize];
    // Filled so that a missing terminator would show. The 70-letter name comes back as 64 letters
    // and a zero, so the buffer needs at least 65 bytes.
    std::memset(out, 'x', sizeof out);
    m.getProgramName(out, 0, 0);
    EXPECT_EQ(std::string(out), std::string(64, 'L'));
    m.getProgramName(out, 1, 2);
    EXPECT_STREQ(out, "Deep 10");
    m.getProgramName(out, 1, 99);
    EXPECT_STREQ(out, "empty");
    m.getProgramName(out, 127, 0);
    EXPECT_STREQ(out, "empty");
    // Far outside the bank table, so the index has to be checked before it is used.
    m.getProgramName(out, 100000, 0);
    EXPECT_STREQ(out, "empty");
}

TEST_F(BankTest, TooManyBanksAndPresetsStopAt128) {
    for (int k = 0; k < 130; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "B%03d", k);
        kxtest::makeFolders(root + name);
    }
    preset("B000/p000.kxe", {.payloadWords = 1});
    // One preset is built and its bytes are copied to the other 129 names.
    const std::string bytes = kxtest::readFile(root + "B000/p000.kxe");
    for (int k = 1; k < 130; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "B000/p%03d.kxe", k);
        raw(name, bytes);
    }
    KxChunkBankManager m("kxe", 1, 110108);
    m.scanFolder(root.c_str(), true);
    // B128 and B129 are left out, and so are p128 and p129 in bank 0: banks and presets have the
    // same limit.
    EXPECT_EQ(m.bankCount, 128u);
    EXPECT_EQ(m.banks[127].name, "B127");
    EXPECT_EQ(m.getBankIndex(std::string("B128")), KxChunkBankManager::kNotFound);
    ASSERT_EQ(m.banks[0].entries.size(), 128u);
    EXPECT_EQ(m.banks[0].entries.back()->name, "p127");
    // A scan without clearing adds nothing beyond 128 banks.
    m.scanFolder(root.c_str(), false);
    EXPECT_EQ(m.bankCount, 128u);
}

TEST_F(BankTest, BanksWithContentAreFoundUpAndDown) {
    for (const char* b : {"b0", "b1", "b3", "b4", "b5"}) kxtest::makeFolders(root + b);
    preset("b2/x.kxe");
    KxChunkBankManager m("kxe", 1, 110108);
    m.scanFolder(root.c_str(), true);
    ASSERT_EQ(m.bankCount, 6u);
    // Only b2 has a preset. A search that finds nothing in its direction returns 0, as does a
    // start past the last bank, so a result of 0 can name an empty bank, as it does here.
    EXPECT_EQ(m.getPrevBankWithContent(5), 2u);
    EXPECT_EQ(m.getNextBankWithContent(3), 0u);
    EXPECT_EQ(m.getNextBankWithContent(0), 2u);
    EXPECT_EQ(m.getPrevBankWithContent(1), 0u);
    EXPECT_EQ(m.getNextBankWithContent(6), 0u);
    EXPECT_EQ(m.getPrevBankWithContent(6), 0u);
}

TEST_F(BankTest, ARescanPicksUpASavedPresetAndACopyReloadsTheFile) {
    writeProductTree();
    KxChunkBankManager m("kxe", 1, 110108);
    m.scanFolder(root.c_str(), true);
    preset("Bass/Deep 3.kxe", {.payloadWords = 2});
    m.rescanBank(1);
    // Deep 10 moves from index 2 to 3, so an index kept across a rescan may name another preset.
    EXPECT_EQ(names(m, 1), (std::vector<std::string>{"Deep 1", "Deep 2", "Deep 3", "Deep 10", "Described", "Old Foreign"}));
    EXPECT_EQ(m.banks[1].name, "Bass");
    m.rescanBank(4); // beyond the banks: nothing
    EXPECT_EQ(m.banks[4].name, "empty");

    KxChunkEntry copy;
    kxtest::NoticeRecorder notices;
    ASSERT_TRUE(m.getChunkEntryCopy(copy, 1, 2));
    EXPECT_EQ(copy.name, "Deep 3");
    EXPECT_EQ(copy.chunk.length, static_cast<uint32_t>(kxtest::presetFileWords(2)));
    // The copy stands at word 5, just behind the header, whereas entries from a scan stand at 0.
    EXPECT_EQ(copy.chunk.pos, 5u);
    EXPECT_FALSE(m.getChunkEntryCopy(copy, 1, 40));
    EXPECT_TRUE(notices.texts().empty());
}

TEST_F(BankTest, ClearingEmptiesEveryBankButKeepsTheMidiBank) {
    writeProductTree();
    KxChunkBankManager m("kxe", 1, 110108);
    m.scanFolder(root.c_str(), true);
    m.clear();
    EXPECT_EQ(m.bankCount, 0u);
    EXPECT_EQ(m.banks[1].name, "empty");
    EXPECT_TRUE(m.banks[1].entries.empty());
    EXPECT_EQ(m.getChunkEntry(1, 0), nullptr);
    EXPECT_EQ(m.midiBank, 2);
    // midiBank still names bank 2, but that bank is empty now, so lookups through it give null.
    EXPECT_EQ(m.getMidiPrg(0), nullptr);
}

TEST_F(BankTest, ALazyManagerListsPathsWithoutLoading) {
    preset("Lib/One.kxd");
    preset("Lib/Two.kxd");
    // Its length word 3 is below the five header words, so even the lazy scan, which loads no
    // body, leaves it out.
    raw("Lib/Bad.kxd", bytesOf(header(3, KxChunk::kTypePlain)));
    preset("Other/Two.kxd");
    KxChunkBankManager m("kxd", 1, 110108);
    EXPECT_TRUE(m.lazy);
    m.scanFolder(root.c_str(), true);
    EXPECT_EQ(names(m, 0), (std::vector<std::string>{"One", "Two"}));
    const KxChunkEntry* two = m.getChunkEntry(0, 1);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->chunk.words, nullptr);
    EXPECT_EQ(two->chunk.path, root + "Lib/Two.kxd");
    int bank = -1, program = -1;
    // Two exists in both banks and the first one wins: bank 0, program 1.
    EXPECT_TRUE(m.getCurrentFolderAndPath("Two", bank, program));
    EXPECT_EQ(bank, 0);
    EXPECT_EQ(program, 1);
    EXPECT_FALSE(m.getCurrentFolderAndPath("Three", bank, program));
    EXPECT_EQ(m.getByteSize(), 0u);

    KxChunkBankManager loaded("kxe", 1, 110108);
    EXPECT_FALSE(loaded.lazy);
    EXPECT_FALSE(loaded.getCurrentFolderAndPath("Two", bank, program));
}

TEST_F(BankTest, ARescanOnOneThreadNeverPullsAnEntryFromUnderAReaderOnAnother) {
    for (int k = 0; k < 12; ++k) preset("Bank/P" + std::to_string(k) + ".kxe", {.payloadWords = 64});
    KxChunkBankManager m("kxe", 1, 110108);
    m.scanFolder(root.c_str(), true);

    std::atomic<bool> stop{false};
    // Of the 60 rounds, 20 clear and refill the whole manager and 40 reload bank 0 alone.
    std::thread rescanner([&] {
        for (int round = 0; round < 60; ++round) {
            if (round % 3 == 0)
                m.scanFolder(root.c_str(), true);
            else
                m.rescanBank(0);
        }
        stop = true;
    });
    uint64_t sum = 0;
    int reads = 0;
    // Goes on to 100 reads even if the rescans finish first.
    while (!stop || reads < 100) {
        // Held for the whole pass, because a rescan would free the entry behind e. The getters are
        // called under it, so any locking they do must let the same thread in again.
        auto guard = m.lock();
        const KxChunkEntry* e = m.getChunkEntry(0, static_cast<unsigned long>(reads % 12));
        if (e != nullptr) {
            for (uint32_t w = 0; w < e->chunk.capacityWords(); ++w) sum += e->chunk.words[w];
            sum += e->name.size();
        }
        char name[KxChunkBankManager::kProgramNameSize];
        m.getProgramName(name, 0, static_cast<unsigned long>(reads % 12));
        ++reads;
    }
    rescanner.join();
    EXPECT_GT(sum, 0u);
    EXPECT_EQ(m.banks[0].entries.size(), 12u);
}

// A named pipe, links and device-like entries named as presets: the scan opens none of
// them (a pipe would hold the plug-in's construction for good), and lists the rest. The
// lazy manager, which reads only headers, passes them over as well.
TEST_F(BankTest, OnlyRegularFilesOfTheFolderAreReadAndTheOtherPresetsStayListed) {
    ASSERT_TRUE(kxtest::writePresetFile(homeFile("Outside/Out.kxe")));
    // One round with the loading manager and one with the lazy one.
    for (const std::string ext : {"kxe", "kxd"}) {
        SCOPED_TRACE(ext);
        const std::string midi = root + "Midi Programs/";
        for (const char* n : {"1_a", "2_b", "4_c"}) preset("Midi Programs/" + std::string(n) + "." + ext);
        // Names starting with 0_ sort ahead of the good presets, so one listed by mistake would
        // shift program 0.
        kxtest::FifoWatch pipe(midi + "0_x." + ext);
        ASSERT_TRUE(pipe.created());
        ASSERT_EQ(symlink(homeFile("Outside/Out.kxe").c_str(), (midi + "0_y." + ext).c_str()), 0);
        // Resolved from the link's own folder, where two levels up is the home folder. A relative
        // way out of the bank counts the same as the absolute one above.
        ASSERT_EQ(symlink("../../Outside/Out.kxe", (midi + "0_r." + ext).c_str()), 0);
        // Reading this target would never reach an end.
        ASSERT_EQ(symlink("/dev/zero", (midi + "0_z." + ext).c_str()), 0);
        ASSERT_EQ(symlink(("0_x." + ext).c_str(), (midi + "0_w." + ext).c_str()), 0); // to the pipe
        ASSERT_TRUE(kxtest::makeSocketEntry(midi + "0_s." + ext));
        kxtest::makeDeviceEntry(midi + "0_d." + ext); // only where this process may make one
        kxtest::makeFolders(midi + "5_folder." + ext);
        // A link to a preset of the same folder is that preset under another name.
        ASSERT_EQ(symlink(("1_a." + ext).c_str(), (midi + "3_in." + ext).c_str()), 0);

        KxChunkBankManager m(ext, 1, 110108);
        m.scanFolder(root.c_str(), true);
        ASSERT_EQ(m.midiBank, 0);
        EXPECT_EQ(names(m, 0), (std::vector<std::string>{"1_a", "2_b", "3_in", "4_c"}));
        ASSERT_NE(m.getMidiPrg(3), nullptr);
        // Lazy entries hold no words, so the loaded length is checked for the other manager only.
        if (!m.lazy) {
            EXPECT_EQ(m.getMidiPrg(3)->chunk.length, static_cast<uint32_t>(kxtest::presetFileWords(8)));
        }
        EXPECT_EQ(pipe.readersSeen(), 0);
        std::filesystem::remove_all(midi);
    }
}

// The verdict on a file's bytes is the scan's verdict on the file.
TEST_F(BankTest, TheVerdictOnAFilesBytesIsTheScansVerdictOnTheFile) {
    writeProductTree();
    KxChunkBankManager m("kxe", 1, 110108);
    m.scanFolder(root.c_str(), true);
    std::vector<std::string> files;
    Kx_ScanFolder((root + "Bass").c_str(), files, kKxFolderFiles);
    // Counts the files of all kinds in Bass, refused ones included.
    ASSERT_EQ(files.size(), 15u);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const std::string bytes = kxtest::readFile(root + "Bass/" + file);
        auto entry = KxChunkBank::entryFromBytes(file, bytes.data(), bytes.size(), "kxe", 1, 110108);
        const int listed = m.banks[1].checkForName(getFileNameWithoutExtension(file));
        // The lookup drops the extension, so a file of another kind could match a listed preset of
        // the same name; the suffix test rules that out.
        ASSERT_EQ(entry != nullptr, listed >= 0 && file.ends_with(".kxe"));
        if (entry == nullptr) continue;
        const KxChunk& scanned = m.banks[1].entries[static_cast<size_t>(listed)]->chunk;
        EXPECT_EQ(entry->name, getFileNameWithoutExtension(file));
        EXPECT_EQ(entry->chunk.pos, 0u);
        ASSERT_EQ(entry->chunk.capacityWords(), scanned.capacityWords());
        EXPECT_EQ(std::memcmp(entry->chunk.words, scanned.words, scanned.capacityWords() * 4), 0);
    }
    // A null pointer with size 0 is refused like any file too short for a header.
    EXPECT_EQ(KxChunkBank::entryFromBytes("x.kxe", nullptr, 0, "kxe", 1, 110108), nullptr);
}
