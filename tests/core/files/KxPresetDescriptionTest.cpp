/*
 * Checks how a preset description passes through a chunk and how its folder and file name turn
 * into a path. Writing calls addToChunk twice, first to count the words and then to store them,
 * and reading starts again from position 0. The path tests take their root from the setting
 * presetpath0, which the fixture points into a temporary home. Folder and file names are also set
 * directly in memory, so the path functions have to refuse bad ones themselves and cannot rely on
 * the chunk reader.
 */
#include "KxChunk.h"
#include "KxLIB.h"
#include "KxPresetDescription.h"
#include "KxRegistry.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class PresetDescriptionTest : public kxtest::TempHomeTest {
protected:
    void SetUp() override {
        kxtest::TempHomeTest::SetUp();
        // Has to come before setkeyvalue below, which stores under the application's domain.
        KxLIB::setApplicationName("Zelvatrem");
        root = homeFile("p");
        setkeyvalue("presetpath0", root.c_str());
    }

    // The returned std::string is built from the pointer while the local buffer still exists, so
    // callers get a copy.
    std::string path(const KxPresetDescription& d) {
        char out[KxPresetDescription::kPathCapacity];
        return d.createFilePathWithoutExtension(out);
    }

    std::string root;
};

// Writes a description in the two passes of the chunk format.
void writeTwoPass(const KxPresetDescription& d, KxChunk& chunk) {
    // Relies on a new chunk being in counting mode: this pass moves pos without storing, and pos
    // then gives the number of words needed.
    d.addToChunk(chunk);
    const uint32_t n = chunk.pos;
    chunk.countOnly = false;
    // allocateWords has to put pos back to 0, since the assertion after the second pass expects n
    // and not twice n.
    chunk.allocateWords(n);
    d.addToChunk(chunk);
    ASSERT_EQ(chunk.pos, n);
    // Rewound so that a reader can start at the version word.
    chunk.pos = 0;
}

// Words of a length-prefixed string.
void pushString(std::vector<uint32_t>& w, const std::string& s) {
    // The length is in bytes, and the text is padded with zeros to whole words. "Ab1-c" gives the
    // word 5 and then (5 + 3) / 4 = 2 words; an empty string is the single word 0.
    w.push_back(static_cast<uint32_t>(s.size()));
    const size_t at = w.size();
    w.resize(at + (s.size() + 3) / 4, 0);
    std::memcpy(w.data() + at, s.data(), s.size());
}

// Mixed case, an empty tag and a folder with a space exercise case handling and padding.
// displayName and fileName keep their defaults, as the written block carries neither.
KxPresetDescription described() {
    KxPresetDescription d;
    d.author = "Ab1-c";
    d.tag1 = "bass";
    d.tag2 = "Dark";
    d.tag3 = "";
    d.tag4 = "x";
    d.rating = 4;
    d.folder = "Deep Bass";
    return d;
}

} // namespace

TEST_F(PresetDescriptionTest, TheBlockIsWrittenInLayout11003WordForWord) {
    KxChunk chunk;
    writeTwoPass(described(), chunk);
    std::vector<uint32_t> expected = {11003};
    pushString(expected, "Ab1-c");
    pushString(expected, "bass");
    pushString(expected, "Dark");
    pushString(expected, "");
    pushString(expected, "x");
    expected.push_back(4);
    pushString(expected, "Deep Bass");
    // 16 words: 1 for the version, then 3, 2, 2, 1 and 2 for the author and the tags, 1 for the
    // rating and 4 for the folder.
    ASSERT_EQ(chunk.capacityWords(), expected.size());
    EXPECT_EQ(std::vector<uint32_t>(chunk.words, chunk.words + expected.size()), expected);
}

TEST_F(PresetDescriptionTest, ABlockReadsBackWithItsCaseKeptOrUpperCased) {
    KxChunk chunk;
    writeTwoPass(described(), chunk);
    KxPresetDescription kept;
    // The current layout has no display name, so reading must leave this value alone.
    kept.displayName = "before";
    kept.getFromChunk(chunk, true);
    EXPECT_FALSE(chunk.hasError());
    // The read ends exactly at the end of the block, with no word left over.
    EXPECT_EQ(chunk.pos, chunk.capacityWords());
    EXPECT_EQ(kept.author, "Ab1-c");
    EXPECT_EQ(kept.tag1, "bass");
    EXPECT_EQ(kept.tag2, "Dark");
    EXPECT_EQ(kept.tag3, "");
    EXPECT_EQ(kept.tag4, "x");
    EXPECT_EQ(kept.rating, 4);
    EXPECT_EQ(kept.folder, "Deep Bass");
    EXPECT_EQ(kept.displayName, "before");

    chunk.pos = 0;
    KxPresetDescription upper;
    upper.getFromChunk(chunk, false);
    EXPECT_EQ(upper.author, "AB1-C");
    EXPECT_EQ(upper.tag1, "BASS");
    EXPECT_EQ(upper.tag2, "DARK");
    EXPECT_EQ(upper.tag4, "X");
    EXPECT_EQ(upper.folder, "Deep Bass"); // the folder keeps its case
}

TEST_F(PresetDescriptionTest, EveryHistoricLayoutIsReadWithItsOwnItems) {
    struct Case {
        int version;
        bool hasDisplayName, hasTag4, hasFolder;
    };
    // 11001 adds the fourth tag, 11002 drops the display name and 11003 adds the folder. 12000, a
    // higher number than the one written today, is read like 11003.
    const Case cases[] = {{10000, true, false, false}, {11000, true, false, false}, {11001, true, true, false},
                          {11002, false, true, false}, {11003, false, true, true},  {12000, false, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        std::vector<uint32_t> w = {static_cast<uint32_t>(c.version)};
        if (c.hasDisplayName) pushString(w, "Shown");
        pushString(w, "auth");
        pushString(w, "t1");
        pushString(w, "t2");
        pushString(w, "t3");
        if (c.hasTag4) pushString(w, "t4");
        w.push_back(2);
        if (c.hasFolder) pushString(w, "Keys");
        // If a layout took one item too many or too few, the getInt after the read would not
        // return this word.
        w.push_back(0xC0FFEE); // the word after the block

        KxChunk chunk;
        chunk.setBytes(w.data(), w.size() * 4);
        KxPresetDescription d;
        d.getFromChunk(chunk, true);
        EXPECT_EQ(static_cast<uint32_t>(chunk.getInt()), 0xC0FFEEu);
        EXPECT_FALSE(chunk.hasError());
        // Items that a layout lacks keep the defaults of a new description: "name", "Untagged" and
        // "path".
        EXPECT_EQ(d.displayName, c.hasDisplayName ? "Shown" : "name");
        EXPECT_EQ(d.author, "auth");
        EXPECT_EQ(d.tag3, "t3");
        EXPECT_EQ(d.tag4, c.hasTag4 ? "t4" : "Untagged");
        EXPECT_EQ(d.rating, 2);
        EXPECT_EQ(d.folder, c.hasFolder ? "Keys" : "path");
    }
}

TEST_F(PresetDescriptionTest, ABlockCutShortRaisesTheChunkErrorWithoutReadingBeyondIt) {
    KxChunk full;
    writeTwoPass(described(), full);
    // Tries each cut from 0 words up to one short of the whole block, so the end falls on lengths,
    // inside texts and before the rating.
    for (uint32_t keep = 0; keep < full.capacityWords(); ++keep) {
        KxChunk chunk;
        chunk.setBytes(full.words, keep * 4);
        KxPresetDescription d;
        d.getFromChunk(chunk, false);
        EXPECT_TRUE(chunk.hasError()) << keep;
    }
}

TEST_F(PresetDescriptionTest, PathsJoinRootFolderAndFileName) {
    KxPresetDescription d;
    d.folder = "Bass";
    d.fileName = "Deep";
    setkeyvalue("presetpath0", "/p");
    // One slash separates root and folder whether or not the setting ends with one, and an empty
    // folder adds no second slash.
    EXPECT_EQ(path(d), "/p/Bass/Deep");
    setkeyvalue("presetpath0", "/p/");
    EXPECT_EQ(path(d), "/p/Bass/Deep");
    d.folder = "";
    EXPECT_EQ(path(d), "/p/Deep");
    d.folder = "Bass";
    setkeyvalue("presetuserpath0", "/u");
    setkeyvalue("presetsavepath0", "/s/");
    char out[KxPresetDescription::kPathCapacity];
    EXPECT_STREQ(d.createFilePathWithoutExtensioniOSUser(out), "/u/Bass/Deep");
    EXPECT_STREQ(d.createFilePathWithoutExtensioniOSUserSave(out), "/s/Bass/Deep");
    KxRegistry("Zelvatrem").setkeyvalue("presetpath0", "");
    EXPECT_EQ(path(d), "Bass/Deep"); // an empty setting gives folder/fileName
}

TEST_F(PresetDescriptionTest, TheFinalPathNamesAnExistingPresetFile) {
    KxPresetDescription d;
    d.folder = "Bass";
    d.fileName = "Deep";
    char out[KxPresetDescription::kPathCapacity];
    EXPECT_FALSE(d.getFinalPath(out, "kxe"));
    // The path is filled in even when the answer is false, so a caller can still see which file
    // was looked for.
    EXPECT_EQ(std::string(out), root + "/Bass/Deep.kxe");
    ASSERT_TRUE(kxtest::writeFile(root + "/Bass/Deep.kxe", "data"));
    EXPECT_TRUE(d.getFinalPath(out, "kxe"));
    EXPECT_EQ(std::string(out), root + "/Bass/Deep.kxe");
    d.fileName = "Deep.kxe"; // already ends with the extension: nothing appended
    EXPECT_TRUE(d.getFinalPath(out, "kxe"));
    EXPECT_EQ(std::string(out), root + "/Bass/Deep.kxe");
}

TEST_F(PresetDescriptionTest, NamesFromAnyFileNeverLeadOutsideThePresetRoot) {
    // Target files that an escaping name would reach.
    ASSERT_TRUE(kxtest::writeFile(homeFile("secret.kxe"), "x"));
    ASSERT_TRUE(kxtest::writeFile(root + "/Deep.kxe", "x"));
    const std::string hostile[] = {"..", "../..", "../secret", "/etc", ".hidden", "a/b", "a\\..\\b",
                                   "..\\secret", "x\ny", ".", "\x01"};
    for (const std::string& bad : hostile) {
        SCOPED_TRACE(bad);
        // The folder as a file would carry it, read through the block.
        KxPresetDescription writer;
        writer.folder = bad;
        KxChunk chunk;
        writeTwoPass(writer, chunk);
        KxPresetDescription d;
        d.getFromChunk(chunk, false);
        d.fileName = "Deep";
        EXPECT_EQ(path(d), root + "/Deep"); // the folder is left out
        char out[KxPresetDescription::kPathCapacity];
        // root/Deep.kxe exists, yet the answer is false: a refused folder makes the lookup fail
        // and does not let it pick a preset of the same name in the root.
        EXPECT_FALSE(d.getFinalPath(out, "kxe"));

        d.folder = "Bass";
        d.fileName = bad;
        // A refused file name takes the valid folder "Bass" with it.
        EXPECT_EQ(path(d), root + "/"); // only the root
        EXPECT_FALSE(d.getFinalPath(out, "kxe"));
    }
    // A NUL inside a name held in memory is refused too (a chunk string ends at it).
    KxPresetDescription d;
    // The explicit length keeps the NUL and the x after it; without it the string would be just
    // "..".
    d.folder = std::string("..\0x", 4);
    d.fileName = "Deep";
    EXPECT_EQ(path(d), root + "/Deep");
    d.folder = "";
    d.fileName = std::string("Deep\0/../../secret", 19);
    EXPECT_EQ(path(d), root + "/");
}

TEST_F(PresetDescriptionTest, APathThatDoesNotFitIsRefused) {
    KxPresetDescription d;
    d.folder = std::string(600, 'f');
    d.fileName = std::string(600, 'n');
    char out[KxPresetDescription::kPathCapacity];
    // Starts non-empty, so the empty result below has to come from the call.
    out[0] = 'x';
    // The two names with a slash between them need 1201 characters. The result is empty and not a
    // shortened path, which could name another file.
    EXPECT_STREQ(d.createFilePathWithoutExtension(out), "");
    EXPECT_FALSE(d.getFinalPath(out, "kxe"));
    char small[8];
    d.folder = "Bass";
    d.fileName = "Deep";
    // "Bass/Deep" alone has 9 characters, more than the 8 bytes of the buffer, whatever the root
    // is.
    EXPECT_STREQ(d.createFilePathWithoutExtension(small, sizeof small), "");
}

TEST_F(PresetDescriptionTest, FolderAndNameMatchExactly) {
    KxPresetDescription a, b;
    a.folder = b.folder = "Bass";
    a.fileName = b.fileName = "Deep";
    // A different author does not matter to the match, while a difference in case does.
    b.author = "someone else";
    EXPECT_TRUE(a.matchFolderAndName(&b));
    b.fileName = "deep";
    EXPECT_FALSE(a.matchFolderAndName(&b));
    EXPECT_FALSE(a.matchFolderAndName(nullptr));
    a.author = "abc";
    a.tag1 = "12";
    a.folder = "F";
    a.tag2 = a.tag3 = a.tag4 = "";
    // The 6 is 3 for "abc", 2 for "12" and 1 for "F". The other tags are emptied above because
    // their default text would add to it; fileName still holds "Deep" and is not counted.
    EXPECT_EQ(a.getMemorySize(), sizeof(KxPresetDescription) + 6);
}
