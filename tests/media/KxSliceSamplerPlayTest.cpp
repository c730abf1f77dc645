// Playing slices of the current slot, measured on the rendered blocks: which
// slices start, how long they sound at a speed and pitch, the fades, the whole
// window, the stop-all trigger, the voice limit and the audition; and that no
// markers or window, however hostile, make a voice read outside the audio.
#include "KxAllocGuard.h"
#include "KxAnalysedSampleFixtures.h"
#include "KxSliceSamplerRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

using namespace kxtest;

// Loads signals into slot 0 quietly, so no slicing takes place and the markers are the ones a test
// sets. A test then calls trigger() and renders with process(), and the helpers measure the left
// output.
class SliceSamplerPlayTest : public SliceSamplerTest {
protected:
    void SetUp() override
    {
        // The base class has already built a sampler for the context as it was. The block size is
        // changed first and the sampler built anew, so that it is constructed with 64-sample
        // blocks.
        SliceSamplerTest::SetUp();
        info->blockSize = 64;
        sampler = makeSampler();
    }
    void load(const std::vector<float>& signal, int rate = 44100)
    {
        // Each load gets a path of its own. A path that a slot already holds is served from the
        // shared entry, so writing a new signal to the old path might not be heard. An ASSERT that
        // fails here leaves only this helper, not the test.
        const std::string path = homeFile("play" + std::to_string(loads++) + ".wav");
        ASSERT_TRUE(writeFloatAudio(path, signal, rate));
        ASSERT_TRUE(sampler->loadFile(path.c_str(), true, 0, false));
    }
    // Only the first at.size() entries are written; those behind keep their old values and are
    // hidden by markerCount. A slot has room for 17 markers, so callers must not pass more.
    void setMarkers(const std::vector<uint64_t>& at)
    {
        for (std::size_t i = 0; i < at.size(); ++i)
            sampler->markers[0][i] = at[i];
        sampler->markerCount[0] = at.size();
    }
    // Renders blocks until no voice sounds (at most limit samples); the left output.
    std::vector<float> renderUntilSilent(std::size_t limit = 200000)
    {
        std::vector<float> out;
        // At least one block is rendered even when no voice sounds yet. A pending audition depends
        // on that, since process() is what starts it, and so do the checks for silence.
        while (out.size() < limit) {
            sampler->process();
            out.insert(out.end(), sampler->outLeft, sampler->outLeft + info->blockSize);
            if (sampler->activeCount == 0)
                break;
        }
        return out;
    }
    static std::size_t soundingLength(const std::vector<float>& out)
    {
        // The result is the index of the last non-zero sample plus 1, so zeros in between still
        // count as sounding: 0, 0.5, 0, 0.5, 0 gives 4. Complete silence gives 0.
        std::size_t last = 0;
        for (std::size_t i = 0; i < out.size(); ++i)
            if (out[i] != 0.0f)
                last = i + 1;
        return last;
    }
    // Rising zero crossings per sample between from and to.
    static double crossingRate(const std::vector<float>& out, std::size_t from, std::size_t to)
    {
        // Each sample is compared with the one before it, so the loop starts at from + 1. A sine
        // with a period of 100 samples crosses upwards once per period and gives about 0.01.
        int crossings = 0;
        for (std::size_t i = from + 1; i < to; ++i)
            if (out[i - 1] < 0.0f && out[i] >= 0.0f)
                ++crossings;
        return crossings / static_cast<double>(to - from);
    }
    // Slice s runs from marker s to marker s + 1. Number 17 plays the whole window and 18 stops
    // all voices. A length of -1 takes the length from the markers; any other value used here,
    // such as 201, replaces it.
    void trigger(unsigned long slice, float pitch = 0.0f, bool reverse = false, float length = -1.0f)
    {
        sampler->trigger(slice, pitch, 0.0f, 0.0f, 1.0f, 1.0f, reverse, length);
    }
    int loads = 0;
};

TEST_F(SliceSamplerPlayTest, ASliceOfTwoHundredSamplesNeverStartsOneOfTwoHundredAndOneDoes)
{
    load(std::vector<float>(5000, 0.5f));
    // A slice ends one sample before the next marker: slice 0 is 1201 - 1000 - 1 = 200 long, one
    // short of the shortest that plays.
    setMarkers({1000, 1201, 1203, 2000});
    const uint64_t voices = sampler->voiceCounter.load();
    trigger(0);
    EXPECT_EQ(sampler->activeCount, 0);
    // A refused trigger must not advance the voice counter either.
    EXPECT_EQ(sampler->voiceCounter.load(), voices);
    trigger(0, 0.0f, false, 201.0f);
    EXPECT_EQ(sampler->activeCount, 1);
    EXPECT_EQ(sampler->voices[0].length, 201u);
    sampler->trigger(18, 0, 0, 0, 0, 0, false, -1);
    renderUntilSilent();
    trigger(1); // 1203 - 1201 - 1
    EXPECT_EQ(sampler->activeCount, 0);
    trigger(2); // 2000 - 1203 - 1
    ASSERT_EQ(sampler->activeCount, 1);
    EXPECT_EQ(sampler->voices[0].sliceIndex, 2u);
    EXPECT_EQ(soundingLength(renderUntilSilent()), 796u) << "the last sample fades to 0";
}

TEST_F(SliceSamplerPlayTest, AFileAtHalfTheHostRatePlaysAtHalfSpeedForTwiceItsLength)
{
    // The host rate has to be set before the file is loaded, because the slot's rate is the file's
    // rate divided by the host's: 44100 / 88200 = 0.5.
    info->setSampleRate(88200.0f);
    sampler = makeSampler();
    load(std::vector<float>(5000, 0.5f));
    setMarkers({1000, 3001});
    trigger(0);
    ASSERT_EQ(sampler->activeCount, 1);
    EXPECT_FLOAT_EQ(sampler->voices[0].increment, 0.5f);
    // The slice has 3001 - 1000 - 1 = 2000 source samples. At half a source sample per output
    // sample they last 2000 / 0.5 = 4000.
    EXPECT_EQ(sampler->voices[0].remaining, 4000u);
    const std::vector<float> out = renderUntilSilent();
    EXPECT_NEAR(static_cast<double>(soundingLength(out)), 4000.0, 1.0);
}

TEST_F(SliceSamplerPlayTest, AnOctaveUpDoublesTheFrequencyAndEndsAfterHalfTheSlice)
{
    // The period is 100 samples, so the plain rendering should show 0.01 crossings per sample and
    // the octave 0.02.
    std::vector<float> sine(20000);
    for (std::size_t i = 0; i < sine.size(); ++i)
        sine[i] = 0.5f * std::sin(6.2831853f * static_cast<float>(i) / 100.0f);
    load(sine);
    setMarkers({0, 8001});
    trigger(0);
    const std::vector<float> plain = renderUntilSilent();
    trigger(0, 12.0f);
    EXPECT_FLOAT_EQ(sampler->voices[0].increment, 2.0f);
    // Pitch is not part of the starting count: it is 8000 as for the plain voice, although at two
    // source samples per step the slice is used up after about 4000 output samples.
    EXPECT_EQ(sampler->voices[0].remaining, 8000u);
    const std::vector<float> octave = renderUntilSilent();
    // The windows leave out the fades and the silence after the end. One crossing more or less
    // shifts the result by 1/6500 here and by 1/3000 for the octave, both within the tolerance of
    // 0.0005.
    EXPECT_NEAR(crossingRate(plain, 500, 7000), 0.01, 0.0005);
    EXPECT_NEAR(crossingRate(octave, 500, 3500), 0.02, 0.0005);
    EXPECT_NEAR(static_cast<double>(soundingLength(octave)), 4000.0, 2.0);
}

TEST_F(SliceSamplerPlayTest, ReversePlaysTheSliceBackwardsFadingInItsFirstSamples)
{
    // On a ramp the value of a sample tells where it was read, so the output shows the direction
    // as well as the position.
    std::vector<float> ramp(6000);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i) / 6000.0f;
    load(ramp);
    setMarkers({1000, 2001});
    trigger(0, 0.0f, true);
    const KxSliceSampleReader& v = sampler->voices[0];
    EXPECT_EQ(v.increment, -1.0f);
    // The position counts from the start of the slice. With 2001 - 1000 - 1 = 1000 samples, a
    // reversed voice begins at the last one, 999, and steps down from there.
    EXPECT_EQ(v.position, 999.0);
    EXPECT_FLOAT_EQ(v.attackStep, 0.025f);
    const std::vector<float> out = renderUntilSilent();
    // Attack level 0.025 t times the end fade 0.025 (t + 1) over the last 39 source samples.
    for (std::size_t t = 1; t < 39; ++t) {
        const float expected = ramp[1000 + 999 - t] * 0.025f * static_cast<float>(t + 1) * 0.025f * static_cast<float>(t);
        EXPECT_NEAR(out[t], expected, 1e-6f) << t;
    }
    // These samples lie clear of the fades at either end, so the plain ramp must appear: at t =
    // 100 the voice reads source sample 1899.
    for (std::size_t t = 100; t < 900; t += 100)
        EXPECT_NEAR(out[t], ramp[1999 - t], 1e-6f) << t;
    EXPECT_GT(out[100], out[800]) << "the ramp is read downwards";
}

TEST_F(SliceSamplerPlayTest, TheWholeWindowStartsAndStopsAndHoldsOffSliceTriggers)
{
    load(std::vector<float>(8000, 0.5f));
    setMarkers({0, 3000, 6000});
    sampler->slotStart[0] = 500;
    sampler->slotEnd[0] = 7500;
    trigger(17);
    ASSERT_EQ(sampler->activeCount, 1);
    EXPECT_EQ(sampler->voices[0].sliceIndex, 17u);
    // The window is 7500 - 500 = 7000 samples long. Unlike a slice, it does not lose a sample to
    // the marker that follows.
    EXPECT_EQ(sampler->voices[0].length, 7000u);
    EXPECT_EQ(sampler->voices[0].holdCount, 7000u - 79u);
    EXPECT_EQ(sampler->wholePlaying, 1.0f);
    trigger(0);
    trigger(1);
    EXPECT_EQ(sampler->activeCount, 1) << "slices wait while the window plays";
    sampler->process();
    // A second 17 works as a stop. It removes the voice at once and without a fade, as the silent
    // block that follows shows.
    trigger(17);
    EXPECT_EQ(sampler->activeCount, 0);
    EXPECT_EQ(sampler->wholePlaying, 0.0f);
    EXPECT_EQ(soundingLength(renderUntilSilent()), 0u);

    // Played to its end, the window frees the slices again.
    trigger(17);
    // No second trigger comes this time. The voice that runs out must clear wholePlaying itself,
    // or the slices would stay held off for good.
    EXPECT_NEAR(static_cast<double>(soundingLength(renderUntilSilent())), 7000.0, 1.0);
    EXPECT_EQ(sampler->wholePlaying, 0.0f);
    trigger(0);
    EXPECT_EQ(sampler->activeCount, 1);
}

TEST_F(SliceSamplerPlayTest, StopAllSilencesEveryVoiceWithinFortySamples)
{
    load(std::vector<float>(20000, 0.5f));
    setMarkers({0, 5000, 10000, 15000});
    trigger(0);
    trigger(1);
    trigger(2);
    // Two blocks are 128 samples, enough to bring the voices to full level before they are
    // stopped.
    sampler->process();
    sampler->process();
    ASSERT_EQ(sampler->activeCount, 3);
    sampler->trigger(18, 0, 0, 0, 0, 0, false, -1);
    const std::vector<float> out = renderUntilSilent();
    float after = 0.0f;
    for (std::size_t i = 40; i < out.size(); ++i)
        after = std::max(after, std::fabs(out[i]));
    EXPECT_LT(after, 1e-6f) << "what rounding leaves of the fade lies far below hearing";
    // Sample 30 is still audible, so the voices are faded out over the 40 samples and not cut off.
    EXPECT_GT(std::fabs(out[30]), 0.05f);
    EXPECT_EQ(sampler->activeCount, 0);
}

TEST_F(SliceSamplerPlayTest, ASeventeenthVoiceDoesNotStart)
{
    load(std::vector<float>(20000, 0.5f));
    std::vector<uint64_t> at;
    // Seventeen markers bound sixteen slices of 999 samples each, as many as there are voices.
    // Nothing is rendered between the triggers, so none of the voices can end and make room.
    for (uint64_t k = 0; k < 17; ++k)
        at.push_back(1000 * k);
    setMarkers(at);
    for (unsigned long s = 0; s < 16; ++s)
        trigger(s);
    ASSERT_EQ(sampler->activeCount, 16);
    const uint64_t voices = sampler->voiceCounter.load();
    trigger(3);
    EXPECT_EQ(sampler->activeCount, 16);
    EXPECT_EQ(sampler->voiceCounter.load(), voices);
    sampler->choke = true;
    trigger(3);
    EXPECT_EQ(sampler->activeCount, 16) << "choke fades the others but steals none";
}

TEST_F(SliceSamplerPlayTest, AnAuditionPlaysOneSliceOnce)
{
    load(std::vector<float>(8000, 0.5f));
    setMarkers({0, 1000, 3001, 4000});
    // The request is only stored here; the next process() takes it up and sets it back to -1, so
    // the slice sounds once.
    sampler->pendingAudition.store(1.0f);
    const std::vector<float> out = renderUntilSilent();
    EXPECT_EQ(sampler->pendingAudition.load(), -1.0f);
    EXPECT_EQ(soundingLength(out), 2000u) << "3001 - 1000 - 1 samples";
    EXPECT_EQ(soundingLength(renderUntilSilent()), 0u) << "once";
    // Four markers make slices 0 to 2, so 3 has no marker to end at. Unlike in trigger(), 17 does
    // not stand for the whole window here. A request that cannot be played is still used up, or it
    // would stay pending.
    for (float beyond : {3.0f, 17.0f, 40.0f}) {
        sampler->pendingAudition.store(beyond);
        EXPECT_EQ(soundingLength(renderUntilSilent()), 0u) << beyond;
        EXPECT_EQ(sampler->pendingAudition.load(), -1.0f);
    }
}

TEST_F(SliceSamplerPlayTest, AGiveUpStopsTheVoicesAtTheNextBlock)
{
    load(std::vector<float>(8000, 0.5f));
    setMarkers({0, 4000});
    trigger(0);
    sampler->process();
    // A busy flag set by hand makes the load give up, which leaves a stop request behind. The flag
    // is cleared again before the next block is rendered.
    sampler->busy.store(true);
    EXPECT_FALSE(sampler->loadFile(homeFile("play0.wav").c_str(), true, 0, false));
    sampler->busy.store(false);
    sampler->process();
    EXPECT_EQ(sampler->activeCount, 0);
    EXPECT_EQ(soundingLength(std::vector<float>(sampler->outLeft, sampler->outLeft + info->blockSize)), 0u);
}

TEST_F(SliceSamplerPlayTest, RenderingAndTriggersAllocateNothing)
{
    load(std::vector<float>(20000, 0.5f));
    setMarkers({0, 5000, 10000, 15000});
    // The guard starts counting only after the file and the markers are in place, since loading
    // may allocate and lock. From here on only the work of the audio side runs.
    AllocationGuard guard;
    for (int block = 0; block < 50; ++block) {
        // Every fourth block sends 17, which starts or stops the whole window; the others go round
        // slices 0 to 2. Pitch rises from 0 to 24.5 and the direction alternates, so starts, stops
        // and refusals all pass under the guard.
        sampler->trigger(static_cast<unsigned long>(block % 4 == 3 ? 17 : block % 3), 0.5f * block, 0.1f, 0.3f, 0.8f,
                         0.2f, block % 2 == 0, -1.0f);
        if (block % 7 == 0)
            sampler->pendingAudition.store(static_cast<float>(block % 3));
        sampler->process();
    }
    EXPECT_EQ(guard.count(), 0u);
    EXPECT_EQ(guard.locks(), 0u);
}

// Markers out of order, equal, beyond the file, windows that end before they start,
// any trigger, pitch and length: nothing reads outside the audio (the sanitizers
// watch every read) and every sample stays finite.
TEST_F(SliceSamplerPlayTest, NoMarkersOrWindowMakeAVoiceReadOutsideTheAudio)
{
    load(std::vector<float>(6000, 0.5f));
    // The seed is fixed, so a round that fails can be run again with the same values.
    std::mt19937 random(41u);
    const auto pick = [&](std::initializer_list<uint64_t> values) {
        return *(values.begin() + random() % values.size());
    };
    for (int round = 0; round < 400; ++round) {
        // The values crowd around the edges of the 6000 frames: the last frame, the length itself
        // and one beyond, then far larger ones up to the greatest 64-bit number, where adding 1
        // wraps to 0.
        for (uint64_t& m : sampler->markers[0])
            m = pick({0, 1, 199, 5999, 6000, 6001, 1u << 31, ~uint64_t{0}, random() % 6000, random() % 7000});
        sampler->markerCount[0] = random() % 18;
        sampler->slotStart[0] = pick({0, 300, 5999, 6000, 9000, random() % 7000});
        sampler->slotEnd[0] = pick({0, 300, 5999, 6000, 9000, random() % 7000});
        // The cast to int comes before the subtraction because the generator returns unsigned
        // numbers, which would wrap below zero. The pitches run from -150 to 149.
        const float pitch = static_cast<float>(static_cast<int>(random() % 300) - 150);
        const float length = static_cast<float>(pick({0, 1, 201, 5000, 9000})) - (random() % 5 == 0 ? 2.0f : 0.0f);
        sampler->trigger(random() % 20, random() % 9 == 0 ? std::numeric_limits<float>::quiet_NaN() : pitch,
                         static_cast<float>(random() % 11) / 10.0f, static_cast<float>(random() % 11) / 10.0f, 1.0f,
                         static_cast<float>(random() % 11) / 10.0f, random() % 2 == 0,
                         random() % 3 == 0 ? -1.0f : length);
        if (random() % 5 == 0)
            sampler->pendingAudition.store(static_cast<float>(random() % 20) - 2.0f);
        // Three blocks are only 192 samples, so many voices are still sounding when the next round
        // changes markers and window beneath them.
        for (int b = 0; b < 3; ++b) {
            sampler->process();
            for (int i = 0; i < info->blockSize; ++i)
                ASSERT_TRUE(std::isfinite(sampler->outLeft[i]) && std::isfinite(sampler->outRight[i]))
                    << "round " << round;
        }
    }
}

// A file's samples are finite once loaded, but nothing bounds their size: between
// +3e38 and -3e38 a voice's interpolation overflows, and so does the sum of voices
// at the float limit. What the sampler puts out stays finite all the same.
TEST_F(SliceSamplerPlayTest, SamplesAtTheFloatLimitPlayAsFiniteSamples)
{
    std::vector<float> huge(6000);
    for (std::size_t i = 0; i < huge.size(); ++i)
        huge[i] = i % 2 == 0 ? 3.0e38f : -3.0e38f;
    load(huge);
    setMarkers({0, 3000, 5999});
    int notFinite = 0;
    // At pitch 0 the voice can step from sample to sample; the other two pitches land between
    // samples, where neighbours of opposite sign are blended.
    for (float pitch : {0.0f, 0.5f, -7.25f}) {
        trigger(0, pitch);
        trigger(1, pitch, true);
        for (int b = 0; b < 20; ++b) {
            sampler->process();
            // Samples that are not finite are counted instead of checked one by one, so a failure
            // gives one message with the total.
            for (int i = 0; i < info->blockSize; ++i)
                notFinite += (std::isfinite(sampler->outLeft[i]) ? 0 : 1) + (std::isfinite(sampler->outRight[i]) ? 0 : 1);
        }
    }
    EXPECT_EQ(notFinite, 0);
}
