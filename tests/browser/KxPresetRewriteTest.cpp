// Writing an edited description into its preset file: the new block after a
// fresh header, the old body kept word for word, and every file that cannot be
// rewritten safely (a name that is no plain component, a compressed or cut
// file, a save that fails) left exactly as it was.
#include "KxBrowserFixture.h"

#include "KxFileSizeLimit.h"
#include "KxNoticeRecorder.h"

using namespace kxtest;

namespace {

std::vector<uint32_t> fileWords(uint32_t length, float tempo, float rate, uint32_t type, std::vector<uint32_t> body) {
    std::vector<uint32_t> w = {length, 7, floatWord(tempo), floatWord(rate), type};
    w.insert(w.end(), body.begin(), body.end());
    return w;
}

// The block addToChunk writes for the edit below.
std::vector<uint32_t> editedBlock() {
    return {11003, 3, wordsOf("Cid")[0], 4, wordsOf("Dark")[0], 0, 0, 0, 7, 5, wordsOf("Synt")[0], wordsOf("h")[0]};
}

class PresetRewrite : public BrowserTest {
protected:
    KxPresetDescription edit(const std::string& folder, const std::string& fileName) {
        KxPresetDescription d;
        d.folder = folder;
        d.fileName = fileName;
        d.author = "Cid";
        d.tag1 = "Dark";
        d.rating = 7;
        return d;
    }
    // The rewritten file: the fresh header, the edited block, then body.
    static std::vector<uint32_t> rewritten(const std::vector<uint32_t>& body) {
        std::vector<uint32_t> w = editedBlock();
        w.insert(w.end(), body.begin(), body.end());
        std::vector<uint32_t> file =
            fileWords(static_cast<uint32_t>(w.size() + 5), 120.0f, 44100.0f, KxChunk::kTypeWithDescription, w);
        file[1] = 9; // the library's preset version, whatever the old file held
        return file;
    }
};

} // namespace

TEST_F(PresetRewrite, APlainFileGainsTheBlockBeforeItsBodyUnderAFreshHeader) {
    const std::vector<uint32_t> body = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(writeFile(presets() + "Synth/Lead.kxe", bytesOf(fileWords(11, 90.0f, 48000.0f, 26101977, body))));
    KxPresetDescription d = edit("Synth", "Lead");
    EXPECT_TRUE(db.updatePreset(&d));
    const std::vector<uint32_t> words = wordsOf(readFile(presets() + "Synth/Lead.kxe"));
    EXPECT_EQ(words, rewritten(body));
    EXPECT_EQ(words[0] * 4, readFile(presets() + "Synth/Lead.kxe").size());
    EXPECT_EQ(entriesOf(presets() + "Synth"), std::vector<std::string>{"Lead.kxe"});
}

TEST_F(PresetRewrite, ADescribedFileHasItsOldBlockReplaced) {
    preset("Synth/Lead.kxe", {.payloadWords = 3, .withDescription = true, .author = "Ann", .tags = {"a", "b", "c", "d"}});
    const std::vector<uint32_t> old = wordsOf(readFile(presets() + "Synth/Lead.kxe"));
    const std::vector<uint32_t> body(old.end() - 7, old.end()); // four body words and three payload words
    KxPresetDescription d = edit("Synth", "Lead");
    EXPECT_TRUE(db.updatePreset(&d));
    EXPECT_EQ(wordsOf(readFile(presets() + "Synth/Lead.kxe")), rewritten(body));

    KxPresetStorage again;
    again.presetExtension = "kxe";
    again.keepCase = true;
    ASSERT_TRUE(again.readDirect());
    ASSERT_EQ(again.presetCount, 1u);
    EXPECT_EQ(again.presets[0].author, "Cid");
    EXPECT_EQ(again.presets[0].tag1, "Dark");
    EXPECT_EQ(again.presets[0].tag2, "");
    EXPECT_EQ(again.presets[0].rating, 7);
}

TEST_F(PresetRewrite, TheBodyEndsAtTheLengthWordAndAFileShorterThanItIsLeftAlone) {
    // Length word 8: words 5 to 7 are the body, the two words after it are not.
    ASSERT_TRUE(writeFile(presets() + "Synth/Lead.kxe", bytesOf(fileWords(8, 120.0f, 44100.0f, 26101977, {1, 2, 3, 98, 99}))));
    KxPresetDescription d = edit("Synth", "Lead");
    EXPECT_TRUE(db.updatePreset(&d));
    EXPECT_EQ(wordsOf(readFile(presets() + "Synth/Lead.kxe")), rewritten({1, 2, 3}));

    // Length words claiming more than the file, or less than the header and block.
    std::vector<uint32_t> described = fileWords(0, 120.0f, 44100.0f, 26101978, editedBlock());
    described.push_back(42);
    for (const std::vector<uint32_t>& words :
         {fileWords(40, 120.0f, 44100.0f, 26101977, {1, 2}), fileWords(3, 120.0f, 44100.0f, 26101977, {1, 2})}) {
        const std::string bytes = bytesOf(words);
        ASSERT_TRUE(writeFile(presets() + "Synth/Lead.kxe", bytes));
        EXPECT_FALSE(db.updatePreset(&d));
        EXPECT_EQ(readFile(presets() + "Synth/Lead.kxe"), bytes);
    }
    for (uint32_t length : {0u, 6u, 16u}) {
        described[0] = length;
        const std::string bytes = bytesOf(described);
        ASSERT_TRUE(writeFile(presets() + "Synth/Lead.kxe", bytes));
        EXPECT_FALSE(db.updatePreset(&d)) << length << ": the old block does not fit";
        EXPECT_EQ(readFile(presets() + "Synth/Lead.kxe"), bytes);
    }
}

TEST_F(PresetRewrite, CompressedForeignAndMissingFilesAreLeftAlone) {
    NoticeRecorder notices;
    KxPresetDescription d = edit("Synth", "Lead");
    EXPECT_FALSE(db.updatePreset(&d));
    EXPECT_FALSE(fileExists(presets() + "Synth/Lead.kxe"));
    for (uint32_t type : {KxChunk::kTypeCompressed, KxChunk::kTypeCompressedWithDescription, 4711u}) {
        const std::string bytes = bytesOf(fileWords(7, 120.0f, 44100.0f, type, {1, 2}));
        ASSERT_TRUE(writeFile(presets() + "Synth/Lead.kxe", bytes));
        EXPECT_FALSE(db.updatePreset(&d)) << type;
        EXPECT_EQ(readFile(presets() + "Synth/Lead.kxe"), bytes);
    }
    EXPECT_EQ(notices.texts(), std::vector<std::string>{kNoValidFormat});
    EXPECT_EQ(entriesOf(presets() + "Synth"), std::vector<std::string>{"Lead.kxe"});
}

// Folder and file names from a file are joined only as plain components; an
// empty folder names the preset folder itself.
TEST_F(PresetRewrite, ANameThatIsNoPlainComponentWritesNothing) {
    struct Case {
        const char* folder;
        const char* fileName;
        const char* wouldReach; // where a joined path would lead, relative to home
    };
    const Case cases[] = {
        {"../x", "Lead", "x/Lead.kxe"},           {"a/b", "Lead", "Presets/a/b/Lead.kxe"},
        {".x", "Lead", "Presets/.x/Lead.kxe"},    {"Synth", "../Lead", "Presets/Lead.kxe"},
        {"Synth", ".Lead", "Presets/Synth/.Lead.kxe"}, {"Synth", "a/Lead", "Presets/Synth/a/Lead.kxe"},
    };
    const std::string bytes = bytesOf(fileWords(7, 120.0f, 44100.0f, 26101977, {1, 2}));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " / " + c.fileName);
        ASSERT_TRUE(writeFile(homeFile(c.wouldReach), bytes));
        KxPresetDescription d = edit(c.folder, c.fileName);
        EXPECT_FALSE(db.updatePreset(&d));
        EXPECT_EQ(readFile(homeFile(c.wouldReach)), bytes);
    }
    KxPresetDescription atRoot = edit("", "Lead");
    EXPECT_TRUE(db.updatePreset(&atRoot));
    const std::vector<uint32_t> words = wordsOf(readFile(presets() + "Lead.kxe"));
    ASSERT_EQ(words.size(), 5u + 10 + 2); // the block's folder is empty now
    EXPECT_EQ(words[4], KxChunk::kTypeWithDescription);
    EXPECT_EQ(words[14], 0u);
    EXPECT_EQ(std::vector<uint32_t>(words.end() - 2, words.end()), (std::vector<uint32_t>{1, 2}));
}

TEST_F(PresetRewrite, AFailedSaveKeepsThePresetByteForByte) {
    preset("Synth/Lead.kxe", {.payloadWords = 2000});
    const std::string before = readFile(presets() + "Synth/Lead.kxe");
    KxPresetDescription d = edit("Synth", "Lead");
    {
        FileSizeLimit limit(4096);
        EXPECT_FALSE(db.updatePreset(&d));
    }
    EXPECT_EQ(readFile(presets() + "Synth/Lead.kxe"), before);
    EXPECT_EQ(entriesOf(presets() + "Synth"), std::vector<std::string>{"Lead.kxe"});

    // A name of the longest length a folder takes has a new file beside it too.
    const std::string longName(251, 'p');
    const std::string longBefore = bytesOf(fileWords(7, 120.0f, 44100.0f, 26101977, {1, 2}));
    ASSERT_TRUE(writeFile(presets() + "Synth/" + longName + ".kxe", longBefore));
    KxPresetDescription longer = edit("Synth", longName);
    EXPECT_TRUE(db.updatePreset(&longer));
    EXPECT_NE(readFile(presets() + "Synth/" + longName + ".kxe"), longBefore);
    EXPECT_EQ(entriesOf(presets() + "Synth").size(), 2u);
}
