// Placing the slice sampler's markers: the transient detector's thresholds and
// what it finds in impulses and silence, random and even slicing, sorting and the
// change of the current slot.
#include "KxAnalysedSampleFixtures.h"
#include "KxLIB.h"
#include "KxRandStart.h"
#include "KxSliceSamplerRig.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kxtest;

// Puts a made-up signal into slot 0 with a quiet load, which places no markers, so each test sees
// just the result of the slicing it calls. Each signal gets a new file name, since a path already
// held would come from the shared entry.
class SliceSamplerSlicingTest : public SliceSamplerTest {
protected:
    // Loads signal quietly into slot 0 and makes it current.
    void loadSignal(const std::vector<float>& signal, int rate = 44100)
    {
        const std::string path = homeFile("signal" + std::to_string(loads++) + ".wav");
        ASSERT_TRUE(writeFloatAudio(path, signal, rate));
        ASSERT_TRUE(sampler->loadFile(path.c_str(), true, 0, false));
        sampler->currentSlot = 0;
    }
    // Silence with single-sample hits of level at the given frames.
    static std::vector<float> impulses(std::size_t frames, const std::vector<std::size_t>& at, float level = 0.5f)
    {
        std::vector<float> v(frames, 0.0f);
        for (std::size_t i : at)
            v[i] = level;
        return v;
    }
    int loads = 0;
};

TEST(SliceThresholds, FollowTheSensitivityTable)
{
    struct Case {
        float sensitivity, hold, lookBack, ratio, rise;
    };
    // The outer values also serve for sensitivities beyond 0 and 1, as -3 and 7 show. The row for
    // 0.5 is not halfway between them: hold is 82.8, where a straight line would give 74.8, so the
    // curve between the ends is pinned down too.
    const Case cases[] = {
        {0.0f, 113.6f, 20.8f, 3.4f, 0.36f},
        {1.0f, 36.0f, 12.0f, 0.05f, 0.01f},
        {0.5f, 82.8f, 15.6f, 0.905f, 0.181f},
        {-3.0f, 113.6f, 20.8f, 3.4f, 0.36f},
        {7.0f, 36.0f, 12.0f, 0.05f, 0.01f},
    };
    for (const Case& c : cases) {
        const KxSliceSampler::SliceThresholds t = KxSliceSampler::sliceThresholds(c.sensitivity);
        EXPECT_NEAR(t.holdMs, c.hold, 1e-4) << c.sensitivity;
        EXPECT_NEAR(t.lookBackMs, c.lookBack, 1e-5) << c.sensitivity;
        EXPECT_NEAR(t.ratio, c.ratio, 1e-5) << c.sensitivity;
        EXPECT_NEAR(t.rise, c.rise, 1e-6) << c.sensitivity;
    }
}

TEST_F(SliceSamplerSlicingTest, SilenceGivesNoMarkers)
{
    loadSignal(std::vector<float>(132300, 0.0f));
    for (float s : {0.0f, 0.5f, 1.0f}) {
        sampler->doSensSlice(s);
        EXPECT_EQ(sampler->markerCount[0], 0u) << s;
        EXPECT_EQ(info->countWrap, -1.0f);
    }
}

TEST_F(SliceSamplerSlicingTest, AHitAfterASecondOfSilenceGivesAMarkerThreeMillisecondsEarlyAndAClosingOne)
{
    // Decisions fall every 200 samples; the one at 44200 is the first to see the hit.
    loadSignal(impulses(132300, {44199}));
    const uint64_t changes = sampler->changeCounter.load();
    sampler->doSensSlice(1.0f);
    ASSERT_EQ(sampler->markerCount[0], 2u);
    // The marker lies 3 ms before the decision that sees the hit, not before the hit itself: 3 ms
    // at 44100 Hz are 132 whole samples, which gives 44068.
    EXPECT_EQ(sampler->markers[0][0], 44200u - 132u);
    EXPECT_EQ(sampler->markers[0][1], 132300u);
    EXPECT_EQ(info->countWrap, 1.0f);
    // Placing two markers counts as a single change.
    EXPECT_EQ(sampler->changeCounter.load(), changes + 1);

    // The same hit at a 48 kHz file: the pre-roll is 3 ms of the file.
    loadSignal(impulses(144000, {48199}), 48000);
    sampler->doSensSlice(1.0f);
    ASSERT_EQ(sampler->markerCount[0], 2u);
    // The context still runs at 44100 Hz, but the file's own 48000 Hz decide: 3 ms are 144
    // samples, which gives 48056.
    EXPECT_EQ(sampler->markers[0][0], 48200u - 144u);
}

TEST_F(SliceSamplerSlicingTest, AHitNearTheEndGivesNoSlice)
{
    // After the decision at 44200 only 600 frames are left, less than the 1000 a closing marker
    // needs.
    loadSignal(impulses(44800, {44199}));
    sampler->doSensSlice(1.0f);
    EXPECT_EQ(sampler->markerCount[0], 0u) << "no closing marker within 1000 samples, and one marker is no slice";
    EXPECT_EQ(info->countWrap, -1.0f);
}

TEST_F(SliceSamplerSlicingTest, AtLowSensitivityAHitOutOfSilenceDoesNotPass)
{
    // The hit is twice as loud as in the other tests, so it is the sensitivity of 0 that keeps it
    // out.
    loadSignal(impulses(132300, {44199}, 1.0f));
    sampler->doSensSlice(0.0f);
    EXPECT_EQ(sampler->markerCount[0], 0u);
}

TEST_F(SliceSamplerSlicingTest, AHitInTheFirstMillisecondsGivesAMarkerAtZero)
{
    // A tick of 64 samples lets a decision fall soon after the hit. The pre-roll of 132 samples
    // would then reach before the start of the file, so the marker is held at 0. The rate
    // constants are derived again because the tick length was changed by hand.
    info->tickLength = 64.0f;
    info->tickLengthInt = 64;
    info->deriveRateConstants();
    loadSignal(impulses(44100, {10}));
    sampler->doSensSlice(1.0f);
    ASSERT_EQ(sampler->markerCount[0], 2u);
    EXPECT_EQ(sampler->markers[0][0], 0u);
    EXPECT_EQ(sampler->markers[0][1], 44100u);
}

TEST_F(SliceSamplerSlicingTest, TwentyEvenHitsStopAtSeventeenMarkersWithoutAClosingOne)
{
    std::vector<std::size_t> at;
    for (std::size_t k = 0; k < 20; ++k)
        at.push_back(1199 + 6000 * k);
    loadSignal(impulses(122000, at));
    sampler->doSensSlice(1.0f);
    ASSERT_EQ(sampler->markerCount[0], 17u);
    for (std::size_t k = 0; k < 17; ++k)
        EXPECT_EQ(sampler->markers[0][k], at[k] + 1 - 132) << k;
    EXPECT_EQ(info->countWrap, 16.0f);
}

TEST_F(SliceSamplerSlicingTest, TheClosingMarkerFollowsTheNewCount)
{
    std::vector<std::size_t> at;
    for (std::size_t k = 0; k < 20; ++k)
        at.push_back(1199 + 6000 * k);
    loadSignal(impulses(122000, at));
    sampler->doSensSlice(1.0f);
    ASSERT_EQ(sampler->markerCount[0], 17u);
    // A slicing that finds one hit after one that found 17 still closes its slice.
    sampler->slotStart[0] = 110000;
    sampler->doSensSlice(1.0f);
    ASSERT_EQ(sampler->markerCount[0], 2u);
    EXPECT_EQ(sampler->markers[0][1], 122000u);
}

TEST_F(SliceSamplerSlicingTest, ALoadThatIsNotQuietSlicesTheCurrentSlot)
{
    const std::string path = homeFile("hit.wav");
    ASSERT_TRUE(writeFloatAudio(path, impulses(132300, {44199}), 44100));
    // A load that is not quiet slices with the sampler's own sensitivity, so it has to be set
    // before the load.
    sampler->sensitivity = 1.0f;
    ASSERT_TRUE(sampler->loadFile(path.c_str(), false, 0, false));
    EXPECT_EQ(sampler->markerCount[0], 2u);
    ASSERT_TRUE(sampler->loadFile(path.c_str(), true, 1, false));
    EXPECT_EQ(sampler->markerCount[1], 0u) << "a quiet load never slices";
}

TEST_F(SliceSamplerSlicingTest, EvenSlicingDividesTheWindow)
{
    loadSignal(std::vector<float>(5000, 0.1f));
    sampler->slotStart[0] = 0;
    sampler->slotEnd[0] = 1600;
    // The step is 1600 / 16 = 100. The seventeenth marker closes the last slice at the window's
    // last sample, 1599, and not at its end, 1600.
    sampler->doMathSlice();
    ASSERT_EQ(sampler->markerCount[0], 17u);
    for (uint64_t i = 0; i < 16; ++i)
        EXPECT_EQ(sampler->markers[0][i], 100 * i);
    EXPECT_EQ(sampler->markers[0][16], 1599u);
    EXPECT_EQ(info->countWrap, 16.0f);

    // A window of one sample leaves a step of 0, so all markers fall on its start; the closing one
    // is 1001 - 1 = 1000.
    sampler->slotStart[0] = 1000;
    sampler->slotEnd[0] = 1001;
    sampler->doMathSlice();
    EXPECT_EQ(sampler->markers[0][15], 1000u);
    EXPECT_EQ(sampler->markers[0][16], 1000u);
    // In unsigned numbers 0 - 1000 would wrap to a huge length. The closing marker has to stay at
    // the window's start instead.
    sampler->slotEnd[0] = 0; // a window that ends before it starts
    sampler->doMathSlice();
    EXPECT_EQ(sampler->markers[0][16], 1000u);
}

TEST_F(SliceSamplerSlicingTest, RandomSlicingFollowsTheLibraryGenerator)
{
    loadSignal(std::vector<float>(50000, 0.1f));
    sampler->slotStart[0] = 300;
    sampler->slotEnd[0] = 45000;
    KxLIB::randStart.store(64523);
    int x = 64523;
    std::vector<uint64_t> expected;
    for (int k = 0; k < 17; ++k) {
        x = kxNextRandStart(x);
        // The factor is 2 to the power of -32. It brings a signed 32-bit number into -0.5 to 0.5,
        // and adding 0.5 gives 0 to 1, which is then spread over the window's 45000 - 300 = 44700
        // samples.
        const float r = static_cast<float>(x) * 2.3283064e-10f + 0.5f;
        expected.push_back(300 + static_cast<uint64_t>(r * 44700.0f));
    }
    std::sort(expected.begin(), expected.end());
    // Set by hand to show that a new slicing also ends the state of a playing window.
    sampler->wholePlaying = 1.0f;
    sampler->doRandSlice();
    EXPECT_EQ(std::vector<uint64_t>(sampler->markers[0], sampler->markers[0] + 17), expected);
    // The generator stands where 17 draws leave it, so slicing took exactly one number per marker.
    EXPECT_EQ(KxLIB::randStart.load(), x);
    EXPECT_EQ(sampler->markerCount[0], 17u);
    EXPECT_EQ(sampler->wholePlaying, 0.0f);
    EXPECT_EQ(info->countWrap, 16.0f);
}

TEST_F(SliceSamplerSlicingTest, NothingIsSlicedInAnUnloadedSlot)
{
    sampler->markerCount[0] = 3;
    sampler->doSensSlice(1.0f);
    sampler->doRandSlice();
    sampler->doMathSlice();
    EXPECT_EQ(sampler->markerCount[0], 3u);
}

TEST_F(SliceSamplerSlicingTest, FixMarkerSortsAllSeventeenEntries)
{
    // The values include a duplicate 5. With markerCount at 4 a sort of the counted entries alone
    // would give 1, 3, 7, 9 in front; sorting all 17 brings 0, 1, 2, 3 there and leaves the count
    // as it was.
    const uint64_t unsorted[17] = {9, 3, 7, 1, 0, 5, 5, 2, 8, 16, 4, 11, 10, 15, 14, 13, 12};
    std::copy(std::begin(unsorted), std::end(unsorted), sampler->markers[0]);
    sampler->markerCount[0] = 4;
    sampler->fixMarker();
    EXPECT_TRUE(std::is_sorted(sampler->markers[0], sampler->markers[0] + 17));
    EXPECT_EQ(sampler->markers[0][16], 16u);
    EXPECT_EQ(sampler->markerCount[0], 4u);
}

TEST_F(SliceSamplerSlicingTest, SetYLayerChangesTheCurrentSlotAndIgnoresSlotsBeyondSixteen)
{
    sampler->markerCount[5] = 9;
    const uint64_t changes = sampler->changeCounter.load();
    sampler->setYLayer(5);
    EXPECT_EQ(sampler->currentSlot.load(), 5);
    EXPECT_EQ(sampler->changeCounter.load(), changes + 1);
    // Slot 5 was given 9 markers, so 9 - 1 = 8 shows that the value follows the slot now current.
    EXPECT_EQ(info->countWrap, 8.0f);
    sampler->setYLayer(5);
    EXPECT_EQ(sampler->changeCounter.load(), changes + 1) << "the same slot changes nothing";
    // 16 is the first number past the last slot. The largest unsigned long would typically become
    // -1 if it were narrowed to int before the range check, and so slip past a test for the upper
    // bound alone.
    for (unsigned long beyond : {16ul, 17ul, ~0ul}) {
        sampler->setYLayer(beyond);
        EXPECT_EQ(sampler->currentSlot.load(), 5);
    }
    EXPECT_EQ(sampler->changeCounter.load(), changes + 1);
}
