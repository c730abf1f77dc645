// The slice sampler's slots and shared audio entries: what a load shares, refuses
// and leaves behind, the hand-over with the audio side, and the search for files
// that moved.
#include "KxAnalysedSampleFixtures.h"
#include "KxInitInterface.h"
#include "KxRegistry.h"
#include "KxSliceSamplerRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

using namespace kxtest;

namespace {

// An entry counts as live while its left pointer is non-null, however many slots share it: two
// slots on one path give 1, and an entry whose last user let go no longer counts.
int liveEntries(const KxSliceSampler& s)
{
    return static_cast<int>(std::count_if(std::begin(s.audioEntries), std::end(s.audioEntries),
                                          [](const KxSliceAudioData& e) { return e.left != nullptr; }));
}

} // namespace

// The sampler checked first is the one the fixture's SetUp built. It is destroyed halfway through,
// which TearDown tolerates because resetting an empty unique_ptr does nothing.
TEST_F(SliceSamplerTest, ANewSamplerHasSixteenEmptySlotsAndRegistersItself)
{
    for (int s = 0; s < KxSliceSampler::kSlots; ++s) {
        EXPECT_EQ(sampler->slotName[s], "empty");
        EXPECT_EQ(sampler->audioIndex[s], KxSliceSampler::kUnsetEntry);
        EXPECT_EQ(sampler->slotRate[s], 1.0f);
        EXPECT_FALSE(sampler->slotLoaded[s].load());
    }
    EXPECT_EQ(sampler->changeCounter.load(), 1234u);
    EXPECT_EQ(sampler->voiceCounter.load(), 431u);
    EXPECT_EQ(sampler->dimensionalCopyKey, KxInitInterface::kNoKey);
    EXPECT_NE(sampler->outLeft, nullptr);
    EXPECT_NE(sampler->outRight, nullptr);
    EXPECT_EQ(std::count(info->initModules.begin(), info->initModules.end(), sampler.get()), 1);
    // Destroying the sampler has to take it off the list, or initModules would keep a pointer to
    // an object that is gone.
    sampler.reset();
    EXPECT_TRUE(info->initModules.empty());
    // With true as the third argument the sampler stays off the list, yet the second argument is
    // still kept as its layer.
    KxSliceSampler unregistered(*info, 3, true);
    EXPECT_TRUE(info->initModules.empty());
    EXPECT_EQ(unregistered.initLayer, 3u);
}

TEST_F(SliceSamplerTest, TheSamePathInTwoSlotsIsReadOnce)
{
    const std::string a = sample("a.wav", 5000);
    ASSERT_TRUE(sampler->loadFile(a.c_str(), false, 0, false));
    // Gone from disk: the second slot can only have it from the shared entry.
    ASSERT_EQ(unlink(a.c_str()), 0);
    ASSERT_TRUE(sampler->loadFile(a.c_str(), false, 1, false));
    EXPECT_EQ(sampler->audioIndex[0], sampler->audioIndex[1]);
    EXPECT_EQ(sampler->audioEntries[sampler->audioIndex[0]].useCount, 2);
    EXPECT_EQ(liveEntries(*sampler), 1);
    EXPECT_EQ(sampler->slotLength[1], 5000u);
    EXPECT_EQ(sampler->slotEnd[1], 5000u);
    EXPECT_TRUE(sliceSlotsConsistent(*sampler));

    // The index is kept aside because audioIndex[0] changes with the next load, while the checks
    // below still have to look at the entry of a.wav.
    const uint64_t shared = sampler->audioIndex[0];
    // Slot 0 moves to b.wav, so the count for a.wav falls from 2 to 1. Slot 1 still needs that
    // audio, so b.wav has to go into a second entry and two are live.
    ASSERT_TRUE(sampler->loadFile(sample("b.wav", 6000).c_str(), false, 0, false));
    EXPECT_EQ(sampler->audioEntries[shared].useCount, 1);
    EXPECT_EQ(liveEntries(*sampler), 2);
    // Slot 1 follows. The count for a.wav drops to 0, which frees the audio and clears the name,
    // while the entry of b.wav goes from 1 to 2.
    ASSERT_TRUE(sampler->loadFile(homeFile("b.wav").c_str(), false, 1, false));
    EXPECT_EQ(sampler->audioEntries[shared].left, nullptr) << "the last slot let go of a.wav";
    EXPECT_EQ(sampler->audioEntries[shared].name, "");
    EXPECT_EQ(sampler->audioEntries[sampler->audioIndex[0]].useCount, 2);
    EXPECT_TRUE(sliceSlotsConsistent(*sampler));
}

TEST_F(SliceSamplerTest, ALoadSetsTheSlotFromTheFile)
{
    // The file's rate differs from the 44100 Hz of the context on purpose. With equal rates
    // slotRate would be 1.0, the value an empty slot has anyway, and the check on it would prove
    // nothing.
    const std::string path = sample("drums/break.wav", 9000, 48000);
    const uint64_t changes = sampler->changeCounter.load();
    ASSERT_TRUE(sampler->loadFile(path.c_str(), true, 2, false));
    EXPECT_TRUE(sampler->slotLoaded[2].load());
    EXPECT_EQ(sampler->slotPath[2], path);
    // The display name drops both the folder and the extension, while slotPath and the entry's
    // name keep the full path.
    EXPECT_EQ(sampler->slotName[2], "break");
    EXPECT_EQ(sampler->slotLength[2], 9000u);
    EXPECT_EQ(sampler->slotStart[2], 0u);
    EXPECT_EQ(sampler->slotEnd[2], 9000u);
    EXPECT_FLOAT_EQ(sampler->slotRate[2], 48000.0f / 44100.0f);
    EXPECT_GT(sampler->changeCounter.load(), changes);
    const KxSliceAudioData& e = sampler->audioEntries[sampler->audioIndex[2]];
    EXPECT_EQ(e.name, path);
    EXPECT_EQ(e.frames, 9000u);
    EXPECT_EQ(e.left[0], 0.25f);
    EXPECT_EQ(e.right[0], 0.25f) << "a mono file fills both channels";
    // Index 9000 is one past the last of the 9000 frames, so the buffer has to hold at least
    // frames + 1 samples. A reader that blends a sample with its successor then has a defined
    // value after the last one.
    EXPECT_EQ(e.left[9000], 0.0f) << "the extra last sample is silence";
    EXPECT_EQ(info->countWrap, -1.0f) << "the current slot's marker count minus 1";
    EXPECT_FALSE(info->sampleLoadFailed);
    EXPECT_FALSE(sampler->loading.load());
}

TEST_F(SliceSamplerTest, ANegativeSlotMeansTheCurrentOne)
{
    sampler->currentSlot = 5;
    ASSERT_TRUE(sampler->loadFile(sample("a.wav", 5000).c_str(), true, -1, false));
    EXPECT_TRUE(sampler->slotLoaded[5].load());
    // Slots run from 0 to 15, so 16 is the first index out of range. The file itself is good,
    // which leaves the slot number as the reason for the refusal.
    EXPECT_FALSE(sampler->loadFile(homeFile("a.wav").c_str(), true, 16, false));
}

TEST_F(SliceSamplerTest, ShortFilesAndFilesWithoutARateAreRefused)
{
    struct Case {
        int rate;
        std::size_t frames;
        bool loads;
    };
    // The cases sit on both sides of the limit. At 44100 and 48000 Hz a file needs more than 3648
    // frames, at 96000 Hz more than twice that, 7296; a file of exactly the limit is refused.
    const Case cases[] = {
        {44100, 3648, false}, {44100, 3649, true}, {48000, 3648, false},
        {48000, 3649, true},  {96000, 7296, false}, {96000, 7297, true},
    };
    for (const Case& c : cases) {
        const std::string path = sample("r" + std::to_string(c.rate) + "_" + std::to_string(c.frames) + ".wav",
                                        c.frames, c.rate);
        EXPECT_EQ(sampler->loadFile(path.c_str(), true, 0, false), c.loads) << c.rate << " Hz, " << c.frames;
        // Slot 0 is used again for each case, so a refusal often follows a success: 3648 frames at
        // 48000 Hz come right after 3649 at 44100 Hz. The refusal must therefore also clear the
        // loaded flag the earlier file set.
        EXPECT_EQ(sampler->slotLoaded[0].load(), c.loads);
        EXPECT_FALSE(info->sampleLoadFailed) << "a refusal is no read failure";
        EXPECT_TRUE(sliceSlotsConsistent(*sampler));
    }
    ASSERT_TRUE(writeFile(homeFile("zero.wav"), wavClaimingRate(20000, 0)));
    EXPECT_FALSE(sampler->loadFile(homeFile("zero.wav").c_str(), true, 1, false));
    EXPECT_FALSE(sampler->slotLoaded[1].load());
    EXPECT_FALSE(sampler->loadFile(homeFile("missing.wav").c_str(), true, 1, false));
    EXPECT_FALSE(info->sampleLoadFailed) << "a file that does not open is no read failure";
    EXPECT_TRUE(sliceSlotsConsistent(*sampler));
}

TEST_F(SliceSamplerTest, AFailedLoadLeavesTheSlotUnloadedAndTheCountsExact)
{
    ASSERT_TRUE(sampler->loadFile(sample("a.wav", 5000).c_str(), false, 0, false));
    ASSERT_TRUE(sampler->loadFile(homeFile("a.wav").c_str(), false, 1, false));
    // Both slots share one entry at this point. The failed load may only take slot 0 out of play;
    // slot 1 keeps its audio and stays loaded.
    EXPECT_FALSE(sampler->loadFile(homeFile("missing.wav").c_str(), false, 0, false));
    EXPECT_FALSE(sampler->slotLoaded[0].load());
    EXPECT_TRUE(sampler->slotLoaded[1].load());
    EXPECT_EQ(sampler->slotPath[0], homeFile("missing.wav")) << "the view shows what was asked for";
    EXPECT_TRUE(sliceSlotsConsistent(*sampler));
    // Loaded again, the slot's own entry is taken up once more, not twice.
    ASSERT_TRUE(sampler->loadFile(homeFile("a.wav").c_str(), true, 0, false));
    ASSERT_TRUE(sampler->loadFile(homeFile("a.wav").c_str(), true, 0, false));
    // One use for slot 0 and one for slot 1. A reload that took the entry without first giving up
    // the slot's earlier hold would show 3 here, and the audio would then never be freed.
    EXPECT_EQ(sampler->audioEntries[sampler->audioIndex[0]].useCount, 2);
    EXPECT_TRUE(sliceSlotsConsistent(*sampler));
}

TEST_F(SliceSamplerTest, AnEmptyPathLeavesTheSlotAsItWas)
{
    ASSERT_TRUE(sampler->loadFile(sample("a.wav", 5000).c_str(), false, 0, false));
    // The marker is planted by hand. A refused load that still cleared the slot or sliced it again
    // would overwrite the 77.
    sampler->markers[0][0] = 77;
    sampler->markerCount[0] = 1;
    const uint64_t entry = sampler->audioIndex[0];
    // The cast gives both elements the type const char*. A bare nullptr next to a string literal
    // would leave the list without one common type, and the loop would not compile.
    for (const char* path : {static_cast<const char*>(nullptr), ""}) {
        EXPECT_FALSE(sampler->loadFile(path, false, 0, false));
        EXPECT_TRUE(sampler->slotLoaded[0].load());
        EXPECT_EQ(sampler->audioIndex[0], entry);
        EXPECT_EQ(sampler->audioEntries[entry].useCount, 1);
        EXPECT_EQ(sampler->slotPath[0], homeFile("a.wav"));
        EXPECT_EQ(sampler->slotEnd[0], 5000u);
        EXPECT_EQ(sampler->markers[0][0], 77u);
        EXPECT_TRUE(sliceSlotsConsistent(*sampler));
    }
}

TEST_F(SliceSamplerTest, SixteenSlotsWithSixteenFilesStillTakeANewOne)
{
    // The lengths 4000 to 4015 all lie above the minimum of 3648 frames, and the paths differ, so
    // nothing is shared and each slot takes an entry of its own.
    for (int s = 0; s < KxSliceSampler::kSlots; ++s)
        ASSERT_TRUE(sampler->loadFile(sample("f" + std::to_string(s) + ".wav", 4000 + s).c_str(), false, s, false));
    EXPECT_EQ(liveEntries(*sampler), 16);
    // Slot 7 was the only user of f7.wav, so its audio makes way for new.wav. The number of live
    // entries stays at 16 instead of growing to 17.
    ASSERT_TRUE(sampler->loadFile(sample("new.wav", 4500).c_str(), false, 7, false));
    EXPECT_EQ(sampler->slotLength[7], 4500u);
    EXPECT_EQ(liveEntries(*sampler), 16);
    EXPECT_TRUE(sliceSlotsConsistent(*sampler));
    // The slot's own entry was refilled; a failure there leaves the slot with none.
    EXPECT_FALSE(sampler->loadFile(sample("short.wav", 100).c_str(), false, 7, false));
    EXPECT_TRUE(sliceSlotsConsistent(*sampler));
    // Slot 3 already holds f3.wav, so slot 7 joins that entry. This also shows that a slot left
    // without an entry by a failure can be loaded again.
    EXPECT_TRUE(sampler->loadFile(homeFile("f3.wav").c_str(), false, 7, false));
    EXPECT_TRUE(sliceSlotsConsistent(*sampler));
}

TEST_F(SliceSamplerTest, ALoadGivesUpWhenTheAudioSideStaysBusy)
{
    ASSERT_TRUE(sampler->loadFile(sample("a.wav", 5000).c_str(), false, 0, false));
    sampler->markers[0][1] = 900;
    sampler->markerCount[0] = 2;
    const uint64_t entry = sampler->audioIndex[0];
    // The raw pointer is remembered to show that the buffer was neither freed nor replaced: an
    // audio block that is still running may be reading from it.
    float* const data = sampler->audioEntries[entry].left;
    sampler->busy.store(true); // a block that never ends
    // With busy stuck at true the load has to return false instead of waiting for ever. It changes
    // only the slot's loaded flag and the stop request; entry, path, window and markers stay as
    // a.wav left them.
    EXPECT_FALSE(sampler->loadFile(sample("b.wav", 6000).c_str(), false, 0, false));
    EXPECT_FALSE(sampler->loading.load());
    EXPECT_FALSE(sampler->slotLoaded[0].load());
    EXPECT_TRUE(sampler->stopRequested.load()) << "the voices stop at the next block";
    EXPECT_EQ(sampler->audioIndex[0], entry);
    EXPECT_EQ(sampler->audioEntries[entry].left, data);
    EXPECT_EQ(sampler->audioEntries[entry].useCount, 1);
    EXPECT_EQ(sampler->slotPath[0], homeFile("a.wav"));
    EXPECT_EQ(sampler->slotEnd[0], 5000u);
    EXPECT_EQ(sampler->markers[0][1], 900u);
    EXPECT_TRUE(sliceSlotsConsistent(*sampler));
    sampler->busy.store(false);
    // Once the block is over the same load goes through, so giving up left nothing locked.
    EXPECT_TRUE(sampler->loadFile(homeFile("b.wav").c_str(), false, 0, false));
}

// --- the search for files that moved ---

TEST_F(SliceSamplerTest, AFileMovedIntoASubFolderIsFoundAlsoWithAnotherExtension)
{
    const std::string kick = sample("samples/Drums/Acoustic/kick.wav", 4000);
    ASSERT_TRUE(sampler->findAndLoadFile2(homeFile("samples"), "kick.wav", 0));
    EXPECT_EQ(sampler->slotPath[0], kick);
    EXPECT_TRUE(sampler->slotLoaded[0].load());

    // Only loop.aif exists while loop.wav is asked for, so the match rests on the name without its
    // extension.
    const std::string loop = sample("samples/Loops/loop.aif", 4200);
    // The trailing slash must not be doubled when the path is put together: slotPath is compared
    // with the exact path, and samples//Loops/loop.aif would fail.
    ASSERT_TRUE(sampler->findAndLoadFile2(homeFile("samples") + "/", "loop.wav", 1));
    EXPECT_EQ(sampler->slotPath[1], loop);
    EXPECT_EQ(sampler->slotLength[1], 4200u);

    EXPECT_FALSE(sampler->findAndLoadFile2(homeFile("samples"), "Loop.wav", 2)) << "letter case counts";
    EXPECT_FALSE(sampler->findAndLoadFile2(homeFile("samples"), "KICK.wav", 2));
    EXPECT_FALSE(sampler->slotLoaded[2].load());
    EXPECT_EQ(sampler->changeCounter.load() > 0, true);
    EXPECT_TRUE(sliceSlotsConsistent(*sampler));
}

TEST_F(SliceSamplerTest, TheUserPresetFoldersAreSearchedInOrder)
{
    // The three files share a name and differ in length, so slotLength tells which folder the
    // search took: 4101, 4102 or 4103.
    sample("p101/hit.wav", 4101);
    sample("p102/deep/hit.wav", 4102);
    sample("p103/hit.wav", 4103);
    setkeyvalue("presetuserpath101", homeFile("p101").c_str());
    // This folder is given with a trailing slash and holds its file one level down, so a
    // preference folder has to be searched as a tree too.
    setkeyvalue("presetuserpath102", (homeFile("p102") + "/").c_str());
    setkeyvalue("presetuserpath103", homeFile("p103").c_str());
    EXPECT_TRUE(sampler->findAndLoadFile(homeFile("nowhere"), "hit.wav", 0));
    EXPECT_EQ(sampler->slotLength[0], 4101u);

    // A preference that points to a folder that does not exist is passed over, and the search goes
    // on with 102.
    setkeyvalue("presetuserpath101", homeFile("nowhere").c_str());
    EXPECT_TRUE(sampler->findAndLoadFile(homeFile("nowhere"), "hit.wav", 0));
    EXPECT_EQ(sampler->slotLength[0], 4102u);

    setkeyvalue("presetuserpath100", homeFile("p103").c_str());
    EXPECT_TRUE(sampler->findAndLoadFile(homeFile("nowhere"), "hit.wav", 0));
    EXPECT_EQ(sampler->slotLength[0], 4103u) << "100 comes first";

    sample("first/hit.aiff", 4200);
    EXPECT_TRUE(sampler->findAndLoadFile(homeFile("first"), "hit.wav", 0));
    EXPECT_EQ(sampler->slotLength[0], 4200u) << "the folder asked for comes before every preference";
    EXPECT_FALSE(sampler->findAndLoadFile(homeFile("first"), "other.wav", 0));
    EXPECT_TRUE(sliceSlotsConsistent(*sampler));
}

TEST_F(SliceSamplerTest, ATreeWithALinkLoopEndsTheSearch)
{
    makeFolders(homeFile("samples/a/b"));
    // Both links lead back to samples: up by its full path, and back because a relative target is
    // resolved from the folder that holds the link, here samples/a. A walk that followed them
    // without a bound would not return.
    ASSERT_EQ(symlink(homeFile("samples").c_str(), homeFile("samples/a/b/up").c_str()), 0);
    ASSERT_EQ(symlink("..", homeFile("samples/a/back").c_str()), 0);
    EXPECT_FALSE(sampler->findAndLoadFile2(homeFile("samples"), "never.wav", 0));
    std::string deep = "samples";
    // Twenty nested folders put the file below the depth of 16 at which the walk stops, so it
    // exists and is still not found.
    for (int i = 0; i < 20; ++i)
        deep += "/d";
    sample(deep + "/never.wav", 4000);
    EXPECT_FALSE(sampler->findAndLoadFile2(homeFile("samples"), "never.wav", 0)) << "the walk stops at depth 16";
    // The second copy lies only two folders down, next to the links. Finding it shows that neither
    // the loops nor the deep chain keep the walk from the folders within its depth.
    sample("samples/a/b/never.wav", 4000);
    EXPECT_TRUE(sampler->findAndLoadFile2(homeFile("samples"), "never.wav", 0));
}

TEST_F(SliceSamplerTest, ANameThatIsNotPlainFindsNothing)
{
    // Both files exist, one inside the folder searched and one beside it. If the name were simply
    // appended to the folder, ../outside.wav would open the second one.
    sample("samples/in.wav", 4000);
    sample("outside.wav", 4000);
    for (const char* name : {"", ".in.wav", "../outside.wav", "a/in.wav", "a\\in.wav"})
        EXPECT_FALSE(sampler->findAndLoadFile(homeFile("samples"), name, 0)) << name;
    EXPECT_FALSE(sampler->slotLoaded[0].load());
}

// --- the file dialog ---

TEST_F(SliceSamplerTest, WithoutAnUndoManagerTheDialogLoadsNothing)
{
    const std::string a = sample("a.wav", 5000);
    // The path is good and would load with false as the last argument, so the true that asks for
    // the dialog's route is what makes this call fail.
    EXPECT_FALSE(sampler->loadFile(a.c_str(), false, 0, true));
    EXPECT_FALSE(sampler->slotLoaded[0].load());
    EXPECT_TRUE(sliceSlotsConsistent(*sampler));
}
