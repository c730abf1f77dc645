// The preset database fuzz targets' seeds: what our own writers write (the bank
// walk's "db.kx", program lists, preset files) and hostile copies of them (cut
// short, counts past the end), which the seed replays run as ordinary tests.
#include "KxBrowserFixture.h"

#include "KxChunkFile.h"
#include "KxFuzzSeeds.h"
#include "KxMidiPrgList.h"

#include <filesystem>

using namespace kxtest;

namespace {

std::string cutTo(const std::string& bytes, size_t n) { return bytes.substr(0, std::min(n, bytes.size())); }

// Overwrites one 32-bit word, counted from 0, and leaves the length as it is. The word has to lie
// inside the bytes, since the index is not checked.
std::string withWord(const std::string& bytes, size_t word, uint32_t value) {
    std::vector<uint32_t> w = wordsOf(bytes);
    w[word] = value;
    return bytesOf(w);
}

// Well-formed bytes come from the real writers; each hostile seed is such a copy with a single cut
// or a single changed word, so a reader gets as far as that place before anything is wrong.
class BrowserSeeds : public BrowserTest {
protected:
    // "db.kx" of a preset folder holding only the given preset.
    std::string databaseOf(const std::string& relative, const PresetFileSpec& spec) {
        // Without this a second call would walk the preset of the first one too, and the described
        // database would hold Lead beside Soft Pad.
        std::filesystem::remove_all(presets());
        makeFolders(presets());
        preset(relative, spec);
        // ASSERT_TRUE needs a function that returns void, so a failure is recorded with
        // EXPECT_TRUE and the file is read all the same.
        EXPECT_TRUE(db.createDatabaseFile());
        return readFile(dbPath());
    }
    // A list chunk as the program list writes it (no header: the target reads from word 0).
    static std::string listBody(KxMidiPrgList& list) {
        KxChunk chunk;
        EXPECT_TRUE(saveClass(&list, chunk));
        // The copy runs from the first word after the header to pos, where the writing stopped,
        // not to the chunk's capacity.
        return std::string(reinterpret_cast<const char*>(chunk.words + KxChunk::kHeaderWords),
                           (chunk.pos - KxChunk::kHeaderWords) * 4);
    }
};

} // namespace

TEST_F(BrowserSeeds, TheDatabaseFileSeedsAreWhatTheBankWalkWrites) {
    ASSERT_TRUE(db.createDatabaseFile());
    // Read before databaseOf() puts a preset into the folder: a walk that finds none writes 7
    // words.
    const std::string empty = readFile(dbPath());
    ASSERT_EQ(empty.size(), 7u * 4);
    const std::string plain = databaseOf("Synth/Lead.kxe", {});
    // Cutting 9 bytes takes two words and one byte, so that seed ends inside a word, while cutting
    // 4 takes just the end marker. 0x7FFFFFF0 is still positive as a signed 32-bit length, but
    // adding 16 already overflows it.
    const std::string described = databaseOf(
        "Keys/Soft Pad.kxe", {.withDescription = true, .author = "Ann", .tags = {"warm", "Pad", "", "x"}, .rating = 4});
    expectSeedsAre("browser_db", {{"empty-folder.kx", empty},
                                  {"one-plain.kx", plain},
                                  {"one-described.kx", described},
                                  {"hostile-cut-in-a-record.kx", cutTo(described, described.size() - 9)},
                                  {"hostile-text-past-the-end.kx", withWord(described, 7, 0x7FFFFFF0)},
                                  {"hostile-no-end-marker.kx", cutTo(plain, plain.size() - 4)}});
}

TEST_F(BrowserSeeds, TheProgramListSeedsAreWhatTheListWrites) {
    KxMidiPrgList list;
    const std::string empty = listBody(list);
    preset("Bass/Deep.kxe", {.payloadWords = 20});
    preset("Keys/Soft.kxe", {.withDescription = true, .author = "Ann"});
    // The first and the last slot are filled, so a reader has to pass the 126 empty ones between
    // them.
    ASSERT_TRUE(list.addChunk((presets() + "Bass/Deep.kxe").c_str(), 0));
    ASSERT_TRUE(list.addChunk((presets() + "Keys/Soft.kxe").c_str(), 127));
    list.fileName = "Live.kxmp";
    // The word count of slot 0 is word 8. 0x3FFFFFFF words are 0xFFFFFFFC bytes, and four more
    // wrap a 32-bit size to 0. The cut at 60 bytes keeps 15 words: nine up to and including that
    // count, then six of the preset's own.
    const std::string two = listBody(list);
    // slot 0 starts at word 5 (version, name length, three name words): flag, name length, name, word count
    expectSeedsAre("program_list", {{"empty", empty},
                                    {"two-slots", two},
                                    {"older-version-without-name", withWord(empty, 0, 1010100)},
                                    {"hostile-words-past-the-end", withWord(two, 8, 0x3FFFFFFF)},
                                    {"hostile-name-past-the-end", withWord(two, 1, 0x7FFFFFF0)},
                                    {"hostile-cut-in-a-slot", cutTo(two, 60)}});
}

TEST_F(BrowserSeeds, ThePresetRewriteSeedsAreWhatOurPresetWriterWrites) {
    preset("Bank/plain.kxe");
    preset("Bank/described.kxe", {.payloadWords = 5, .withDescription = true, .author = "Ann", .tags = {"a", "b", "", ""}});
    const std::string plain = readFile(presets() + "Bank/plain.kxe");
    // Word 0 of a preset file is its length in words and word 4 its type. A length of 4000 claims
    // more than the file has, and 3 is less than the five header words. The cut at 40 bytes leaves
    // the header and five words of what follows.
    const std::string described = readFile(presets() + "Bank/described.kxe");
    expectSeedsAre("preset_rewrite", {{"plain.kxe", plain},
                                      {"described.kxe", described},
                                      {"compressed.kxe", withWord(plain, 4, KxChunk::kTypeCompressed)},
                                      {"hostile-length-past-the-end.kxe", withWord(plain, 0, 4000)},
                                      {"hostile-length-inside-the-header.kxe", withWord(plain, 0, 3)},
                                      {"hostile-cut-description.kxe", cutTo(described, 40)},
                                      {"hostile-text-past-the-end.kxe", withWord(described, 6, 0x7FFFFFF0)}});
}

TEST_F(BrowserSeeds, TheProgramListFileSeedsAreWhatTheListAndThePresetWriterWrite) {
    KxMidiPrgList list;
    // write() puts the header in front, where listBody() gives the body alone, so the word indexes
    // here are five higher: the word count of slot 0 moves from 8 to 13, the list's name length
    // from 1 to 6.
    ASSERT_TRUE(list.write((home() + "/empty.kxmp").c_str()));
    const std::string empty = readFile(home() + "/empty.kxmp");
    preset("Bass/Deep.kxe", {.payloadWords = 20});
    preset("Keys/Soft.kxe", {.withDescription = true, .author = "Ann"});
    ASSERT_TRUE(list.addChunk((presets() + "Bass/Deep.kxe").c_str(), 0));
    ASSERT_TRUE(list.addChunk((presets() + "Keys/Soft.kxe").c_str(), 127));
    ASSERT_TRUE(list.write((home() + "/Live.kxmp").c_str()));
    // The cut at 84 bytes keeps 21 words: 14 up to and including the slot's word count, then seven
    // of the preset's.
    const std::string two = readFile(home() + "/Live.kxmp");
    const std::string plain = readFile(presets() + "Bass/Deep.kxe");
    const std::string described = readFile(presets() + "Keys/Soft.kxe");
    // The list body starts at word 5; its slot 0 at word 10 (version, name length, three
    // name words "Live.kxmp"): flag, name length, the name word "Deep", word count.
    expectSeedsAre("program_list_file",
                   {{"empty.kxmp", empty},
                    {"two-slots.kxmp", two},
                    {"a-plain-preset.kxe", plain},
                    {"a-described-preset.kxe", described},
                    {"hostile-words-past-the-end.kxmp", withWord(two, 13, 0x3FFFFFFF)},
                    {"hostile-name-past-the-end.kxmp", withWord(two, 6, 0x7FFFFFF0)},
                    {"hostile-length-past-the-end.kxmp", withWord(two, 0, 0x00100000)},
                    {"hostile-cut-in-a-slot.kxmp", cutTo(two, 84)},
                    {"hostile-described-type.kxmp", withWord(two, 4, KxChunk::kTypeWithDescription)},
                    {"hostile-unknown-type.kxmp", withWord(two, 4, 12345)}});
}

TEST_F(BrowserSeeds, TheDatabaseWalkSeedsAreWhatOurPresetWriterWrites) {
    preset("Bank/plain.kxe");
    preset("Bank/described.kxe", {.payloadWords = 5,
                                  .withDescription = true,
                                  .author = "Ann",
                                  .tags = {"warm", "Pad", "", "x"},
                                  .rating = 4});
    preset("Bank/other.kxe", {.revision = 5, .productCode = 4711, .payloadWords = 0});
    const std::string plain = readFile(presets() + "Bank/plain.kxe");
    // Cutting to 20 bytes leaves exactly the five header words, so the header-only seed still
    // announces the full length with nothing behind it. The compressed and the unknown-type seeds
    // differ from the plain preset in word 4 alone.
    const std::string described = readFile(presets() + "Bank/described.kxe");
    expectSeedsAre("database_walk", {{"plain.kxe", plain},
                                     {"described.kxe", described},
                                     {"older-revision-other-product.kxe", readFile(presets() + "Bank/other.kxe")},
                                     {"compressed.kxe", withWord(plain, 4, KxChunk::kTypeCompressed)},
                                     {"unknown-type.kxe", withWord(plain, 4, 12345)},
                                     {"hostile-cut-description.kxe", cutTo(described, 40)},
                                     {"hostile-text-past-the-end.kxe", withWord(described, 6, 0x7FFFFFF0)},
                                     {"hostile-header-only.kxe", cutTo(plain, 20)}});
}
