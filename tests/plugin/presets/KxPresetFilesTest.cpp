// Preset and snapshot files, the host state and the program copy: what is written is exactly
// the body, what is refused says why and changes nothing, and a failed save keeps the old file.
#include "KxPresetRig.h"
#include "KxPresetWords.h"

#include "CNewFileSelector.h"
#include "KxChunk.h"
#include "KxFileSizeLimit.h"
#include "KxFolderScan.h"
#include "KxNoticeRecorder.h"
#include "KxPresetDescription.h"
#include "KxRegistry.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kxtest;

namespace {

class PresetFiles : public TempHomeTest
{
protected:
    void TearDown() override
    {
        CNewFileSelector::setAnswerer(nullptr);
        TempHomeTest::TearDown();
    }

    std::string presets() { return home() + "/Presets/"; }
};

struct SnapshotFile
{
    int layer;
    const char* extension;
};

// The thirteen snapshot extensions; Loop and X-Loop share theirs.
const SnapshotFile kSnapshotFiles[] = {
    {13, "srb"}, {10, "sph"}, {11, "sch"}, {12, "sdl"}, {8, "scs"}, {6, "std"}, {7, "str"},
    {1, "sxl"},  {14, "sxl"}, {4, "srv"},  {2, "sst"},  {5, "ssv"}, {3, "ssl"}, {9, "sfl"},
};

} // namespace

TEST_F(PresetFiles, WholePresetFileHoldsExactlyTheBodyAndLoadsBack)
{
    PresetRig source;
    source.fillDistinct(0.33f);
    source.links[70] = {{2, 1}};
    KxPresetDescription description;
    description.author = "A";
    const std::string path = presets() + "Factory/Pad.kxe";
    makeFolders(presets() + "Factory");
    const std::vector<std::uint32_t> expected = source.savedWords(0, &description);
    ASSERT_TRUE(source.files.save(path.c_str(), 0, "kxe", nullptr, &description));
    EXPECT_EQ(fileWords(path), expected);
    EXPECT_EQ(source.paths[0], path);
    EXPECT_EQ(source.model.layerPresetNames[0], "Pad");
    EXPECT_EQ(source.folders[0], "Factory");

    PresetRig rig;
    ASSERT_TRUE(rig.files.load(path.c_str(), 0, "kxe", nullptr, false, nullptr));
    EXPECT_EQ(rig.savedWords(0), source.savedWords(0));
    EXPECT_EQ(rig.paths[0], path);
    EXPECT_EQ(rig.folders[0], "Factory");
    EXPECT_EQ(rig.model.layerPresetNames[0], "Pad");
}

TEST_F(PresetFiles, SnapshotOfEveryLayerGoesToItsFolderWithItsExtensionAndBack)
{
    PresetRig source;
    source.fillDistinct(0.71f);
    for (const SnapshotFile& file : kSnapshotFiles) {
        SCOPED_TRACE(file.extension);
        const std::string folder = presets() + source.model.layerInfo(static_cast<unsigned>(file.layer))->name + "/";
        makeFolders(folder);
        const std::string path = folder + "Mine." + file.extension;
        source.model.layerPresetNames[static_cast<std::size_t>(file.layer)] = "Earlier";
        const std::vector<std::uint32_t> expected = source.savedWords(file.layer);
        ASSERT_TRUE(source.files.save(path.c_str(), file.layer, file.extension, nullptr, nullptr));
        const std::vector<std::uint32_t> words = fileWords(path);
        EXPECT_EQ(words, expected);
        EXPECT_EQ(words[4], 26101977u);

        PresetRig rig;
        ASSERT_TRUE(rig.files.load(path.c_str(), file.layer, file.extension, nullptr, false, nullptr));
        EXPECT_EQ(rig.savedWords(file.layer), source.savedWords(file.layer)) << "the file's name replaces the stored one";
        EXPECT_EQ(source.model.layerPresetNames[static_cast<std::size_t>(file.layer)], "Mine");
        EXPECT_EQ(rig.model.layerPresetNames[static_cast<std::size_t>(file.layer)], "Mine");
        EXPECT_EQ(rig.model.layerPresetNames[0], "default");
    }
}

TEST_F(PresetFiles, RefusedFilesSayWhyAndChangeNothing)
{
    PresetRig source;
    const std::vector<std::uint32_t> good = source.savedWords(0);
    struct Case
    {
        const char* what;
        std::size_t word;
        std::uint32_t value;
        std::size_t keepWords;
        const char* message;
    };
    const Case cases[] = {
        {"newer preset version", 1, 10, good.size(), "preset was written with a newer version of Zelvatrem"},
        {"another product", 8, 999, good.size(), "This is not a Zelvatrem file"},
        {"another chunk type", 4, 26453978, good.size(), "\t This is no valid Zelvatrem format!"},
        {"shorter than its length word", 1, 9, good.size() - 10, "\t This is no valid Zelvatrem format!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint32_t> words = good;
        words[c.word] = c.value;
        words.resize(c.keepWords);
        const std::string path = presets() + "bad.kxe";
        ASSERT_TRUE(writeFile(path, bytesOf(words)));
        PresetRig rig;
        rig.fillDistinct(0.2f);
        const std::vector<std::uint32_t> before = rig.savedWords(0);
        NoticeRecorder notices;
        EXPECT_FALSE(rig.files.load(path.c_str(), 0, "kxe", nullptr, false, nullptr));
        EXPECT_EQ(notices.texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(rig.savedWords(0), before);
        EXPECT_EQ(rig.paths[0], "");
        EXPECT_EQ(rig.model.layerPresetNames[0], "default");
    }
}

TEST_F(PresetFiles, FileThatCannotBeReadLoadsNothingSilently)
{
    PresetRig rig;
    NoticeRecorder notices;
    EXPECT_FALSE(rig.files.load((presets() + "missing.kxe").c_str(), 0, "kxe", nullptr, false, nullptr));
    ASSERT_TRUE(writeFile(presets() + "tiny.kxe", "abc"));
    EXPECT_FALSE(rig.files.load((presets() + "tiny.kxe").c_str(), 0, "kxe", nullptr, false, nullptr));
    EXPECT_TRUE(notices.texts().empty());
    EXPECT_TRUE(rig.parameterLog.empty());
}

TEST_F(PresetFiles, FileLoadWaitsForNothingWhileTheLoaderRuns)
{
    PresetRig source;
    const std::string path = presets() + "x.kxe";
    makeFolders(presets());
    ASSERT_TRUE(source.files.save(path.c_str(), 0, "kxe", nullptr, nullptr));
    PresetRig rig;
    rig.loaderRunning = 1;
    EXPECT_FALSE(rig.files.load(path.c_str(), 0, "kxe", nullptr, false, nullptr));
    EXPECT_TRUE(rig.parameterLog.empty());
}

TEST_F(PresetFiles, FailedSaveLeavesTheOldFileIntactAndSaysSo)
{
    makeFolders(presets());
    const std::string path = presets() + "Kept.kxe";
    ASSERT_TRUE(writeFile(path, "the musician's old preset"));
    PresetRig rig;
    rig.model.layerPresetNames[0] = "Current";
    NoticeRecorder notices;
    {
        // A disk that refuses the new words past the first few.
        FileSizeLimit limit(16);
        EXPECT_FALSE(rig.files.save(path.c_str(), 0, "kxe", nullptr, nullptr));
    }
    EXPECT_EQ(notices.texts(), std::vector<std::string>{"saving preset to " + path + " failed"});
    EXPECT_EQ(readFile(path), "the musician's old preset");
    EXPECT_EQ(rig.model.layerPresetNames[0], "Current");
    EXPECT_EQ(rig.paths[0], "");
    std::vector<std::string> left;
    Kx_ScanFolder(presets().c_str(), left, kKxFolderBoth);
    EXPECT_EQ(left.size(), 1u) << "no temporary file stays behind";

    const std::string nowhere = home() + "/no/such/folder/x.kxe";
    EXPECT_FALSE(rig.files.save(nowhere.c_str(), 0, "kxe", nullptr, nullptr));
    EXPECT_EQ(notices.texts().back(), "saving preset to " + nowhere + " failed");
}

TEST_F(PresetFiles, SaveOverAnExistingFileReplacesIt)
{
    makeFolders(presets());
    const std::string path = presets() + "Keep.kxe";
    ASSERT_TRUE(writeFile(path, "older words"));
    PresetRig rig;
    rig.fillDistinct(0.8f);
    rig.model.layerPresetNames[0] = "Keep";
    ASSERT_TRUE(rig.files.save(path.c_str(), 0, "kxe", nullptr, nullptr));
    EXPECT_EQ(fileWords(path), rig.savedWords(0));
}

TEST_F(PresetFiles, DirectSaveWithoutAStoredPathFailsWithTheEmptyPath)
{
    PresetRig rig;
    NoticeRecorder notices;
    EXPECT_FALSE(rig.files.directSave(5, "ssv", nullptr));
    EXPECT_EQ(notices.texts(), std::vector<std::string>{"saving preset to  failed"});

    makeFolders(presets());
    rig.paths[5] = presets() + "Spin.ssv";
    rig.model.layerPresetNames[5] = "Spin";
    EXPECT_TRUE(rig.files.directSave(5, "ssv", nullptr));
    EXPECT_EQ(fileWords(presets() + "Spin.ssv"), rig.savedWords(5));
}

TEST_F(PresetFiles, SaveDialogStartsInTheLayersSaveFolderWithTheSuggestedName)
{
    KxRegistry("Zelvatrem").setkeyvalue("presetsavepath0", (presets() + "User/").c_str());
    makeFolders(presets() + "User");
    std::vector<CNewFileSelector::Request> seen;
    CNewFileSelector::setAnswerer([&](const CNewFileSelector::Request& request) {
        seen.push_back(request);
        return std::vector<std::string>{presets() + "User/Chosen.kxe"};
    });
    PresetRig rig;
    KxPresetDescription description;
    description.displayName = "Shown Name";
    ASSERT_TRUE(rig.files.save(nullptr, 0, nullptr, nullptr, &description));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, "Save Preset");
    EXPECT_EQ(seen[0].defaultSaveName, "Shown Name");
    EXPECT_EQ(seen[0].initialDirectory, presets() + "User/");
    ASSERT_EQ(seen[0].extensions.size(), 1u);
    EXPECT_EQ(seen[0].extensions[0].getDescription(), "Preset File");
    EXPECT_TRUE(fileExists(presets() + "User/Chosen.kxe"));

    CNewFileSelector::setAnswerer(nullptr); // cancelled
    EXPECT_FALSE(rig.files.save(nullptr, 3, "ssl", nullptr, nullptr));
}

TEST_F(PresetFiles, SavingIntoANewBankFolderListsAndSelectsIt)
{
    KxRegistry("Zelvatrem").setkeyvalue("presetpath0", presets().c_str());
    makeFolders(presets() + "Alpha");
    makeFolders(presets() + "Beta");
    PresetRig rig;
    ASSERT_TRUE(rig.files.save((presets() + "Alpha/a.kxe").c_str(), 0, "kxe", nullptr, nullptr));
    rig.useBanks(presets());
    const unsigned beta = rig.banks->getBankIndex("Beta");
    ASSERT_TRUE(rig.files.save((presets() + "Beta/b.kxe").c_str(), 0, "kxe", nullptr, nullptr));
    EXPECT_EQ(rig.currentBank, beta);
    EXPECT_EQ(rig.banks->getBankProgramIndex(beta, "b"), 0u) << "the bank was read again";

    makeFolders(presets() + "Gamma");
    rig.currentProgram = 7;
    ASSERT_TRUE(rig.files.save((presets() + "Gamma/g.kxe").c_str(), 0, "kxe", nullptr, nullptr));
    const unsigned gamma = rig.banks->getBankIndex("Gamma");
    ASSERT_NE(gamma, KxChunkBankManager::kNotFound);
    EXPECT_EQ(rig.currentBank, gamma);
    EXPECT_EQ(rig.currentProgram, 7) << "a save leaves the program alone";

    // Loading a preset of a bank selects the bank and its program.
    rig.currentBank = 0;
    ASSERT_TRUE(rig.files.load((presets() + "Beta/b.kxe").c_str(), 0, "kxe", nullptr, false, nullptr));
    EXPECT_EQ(rig.currentBank, beta);
    EXPECT_EQ(rig.currentProgram, 0);
}

TEST_F(PresetFiles, HostStateIsAWholePresetWithoutDescription)
{
    PresetRig rig;
    rig.fillDistinct(0.6f);
    void* first = nullptr;
    const int bytes = rig.files.getChunk(&first);
    const std::vector<std::uint32_t> words = rig.savedWords(0);
    ASSERT_EQ(bytes, static_cast<int>(words.size() * 4));
    EXPECT_EQ(std::memcmp(first, words.data(), static_cast<std::size_t>(bytes)), 0);
    void* second = nullptr;
    EXPECT_EQ(rig.files.getChunk(&second), bytes);
    EXPECT_EQ(std::memcmp(second, words.data(), static_cast<std::size_t>(bytes)), 0);
}

TEST_F(PresetFiles, HostStateRestoresEverythingAndAcceptsANewerPresetVersion)
{
    PresetRig source;
    source.fillDistinct(0.15f);
    source.links[30] = {{4, 0}};
    source.currentProgram = 12;
    source.currentBank = 2;
    source.model.layerPresetNames[3] = "Scratchy";
    std::vector<std::uint32_t> words = source.savedWords(0);
    words[1] = 12; // written by a newer version: the host state still loads

    PresetRig rig;
    rig.isolate = 1.0f; // the host state replaces the links all the same
    ASSERT_EQ(rig.files.setChunk(words.data(), static_cast<int>(words.size() * 4)), 0);
    words[1] = 9;
    EXPECT_EQ(rig.savedWords(0), words);
    EXPECT_EQ(rig.currentProgram, 12);
    EXPECT_EQ(rig.currentBank, 2u);
    EXPECT_EQ(rig.waitingLocks, 2) << "the reader waited for the audio block (the save waited too)";
    EXPECT_EQ(rig.locatedFolders.size(), 15u) << "the folders of the names are looked up";
}

TEST_F(PresetFiles, HostStateOfTooFewBytesOrAnOverlongLengthWordIsRefused)
{
    PresetRig source;
    std::vector<std::uint32_t> words = source.savedWords(0);
    PresetRig rig;
    NoticeRecorder notices;
    EXPECT_EQ(rig.files.setChunk(nullptr, 100), 0);
    EXPECT_EQ(rig.files.setChunk(words.data(), 19), -1);
    EXPECT_EQ(rig.files.setChunk(words.data(), static_cast<int>(words.size() * 4) - 4), -1);
    std::vector<std::uint32_t> garbage(40, 0x41414141u);
    garbage[0] = 40;
    EXPECT_EQ(rig.files.setChunk(garbage.data(), 160), -1);
    EXPECT_TRUE(rig.parameterLog.empty());
    EXPECT_EQ(notices.texts().size(), 3u);
}

TEST_F(PresetFiles, ProgramCopyRestoresTheStateAndItsName)
{
    PresetRig rig;
    rig.fillDistinct(0.25f);
    rig.model.layerPresetNames[0] = "Kept";
    const std::vector<std::uint32_t> before = rig.savedWords(0);
    rig.files.saveProgramChunk();
    EXPECT_EQ(rig.programChunkName, "Kept");

    rig.fillDistinct(0.55f);
    rig.model.layerPresetNames[0] = "Changed";
    rig.files.loadProgramChunk();
    EXPECT_EQ(rig.model.layerPresetNames[0], "Kept");
    EXPECT_EQ(rig.savedWords(0), before);
}

TEST(MouseAreaChunk, ReadsUpToSevenFloatsAndDropsTheRest)
{
    std::array<float, 7> bound{};
    KxMouseAreaChunk area;
    for (std::size_t k = 0; k < 7; ++k)
        area.values[k] = &bound[k];
    WordList w;
    w.i(11).i(9);
    for (int k = 1; k <= 9; ++k)
        w.f(static_cast<float>(k) / 10.0f);
    w.i(12345); // the next record
    KxChunk chunk;
    setWords(chunk, w.words);
    EXPECT_EQ(area.read(chunk, false), 1);
    EXPECT_EQ(bound[6], 0.7f);
    EXPECT_EQ(chunk.getInt(), 12345) << "the two extra words were consumed";

    struct Case
    {
        int count;
        std::size_t present;
        float last;
    };
    for (const Case& c : {Case{-5, 3, 0.0f}, Case{1000, 3, 0.3f}}) {
        bound.fill(0.0f);
        WordList v;
        v.i(11).i(c.count);
        for (std::size_t k = 1; k <= c.present; ++k)
            v.f(static_cast<float>(k) / 10.0f);
        KxChunk bounded;
        setWords(bounded, v.words);
        EXPECT_EQ(area.read(bounded, false), 1);
        EXPECT_EQ(bound[2], c.last);
        EXPECT_EQ(bound[3], 0.0f);
    }

    area.values[6] = nullptr;
    EXPECT_EQ(objectWords(area).size(), 8u) << "magic, count 6, six floats";
    EXPECT_EQ(objectWords(area)[1], 6u);
}
