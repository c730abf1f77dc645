// The granular player: when grains start and how long they sound, the pitch it
// takes, that no grain reads outside the sample, and that it leaves the outputs
// alone while its data load and allocates nothing while it renders.
#include "KxAligned.h"
#include "KxAllocGuard.h"
#include "KxAnalysedSampleFixtures.h"
#include "KxSamplerPlus.h"
#include "KxSystemInfo.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace kxtest;

namespace {

// Renders a granular voice over samples made in memory and judges it by the grain slots in its
// data as well as by the outputs. A typical test fills data through adopt, setData or loadFile,
// binds the voice with init, changes its public settings and renders with process or
// processSampleNoReadyCheck. The slots live in the data, sixteen per voice, so a grain still
// sounding after one call carries over into the next. Two tests leave the voice out and run a
// single hand-built grain. gtest builds a new fixture for each test, so no grain passes from one
// test to another.
class Granular : public ::testing::Test {
protected:
    Granular() : info(1, nullptr, nullptr, nullptr) { info.setSampleRate(44100.0f); }

    // Adopts a ramp of exactly frames samples (value i / frames at frame i).
    void adopt(unsigned frames, unsigned long rate = 44100)
    {
        float* l = KxAlocAlignedFloat(frames);
        float* r = KxAlocAlignedFloat(frames);
        // Frame 250 of a 1000-frame ramp holds 0.25, so an output read straight from the sample
        // tells which frame it came from.
        for (unsigned i = 0; i < frames; ++i)
            l[i] = r[i] = static_cast<float>(i) / static_cast<float>(frames);
        data.setData(l, r, frames, rate);
    }

    // Looks at the first sixteen slots, which are those of voice 0, the index the fixture's voice
    // is given in the tests that call this.
    int activeGrains() const
    {
        int n = 0;
        for (int g = 0; g < 16; ++g)
            n += data.grains[g].active ? 1 : 0;
        return n;
    }

    // Every sounding grain reads frames below start + length, which lies below frames.
    void expectGrainsInside(const char* what) const
    {
        // Covers the slots of every voice in the data. A failed ASSERT in a helper leaves only the
        // helper, so a sweep that calls this goes on after a failure.
        for (int g = 0; g < data.voices * 16; ++g) {
            const KxGrainReadPlov& grain = data.grains[g];
            if (grain.active) {
                // length counts source frames, not outputs, so the same bound holds at any pitch:
                // with 3529 frames and a length of 3528 only a start below 1 passes.
                ASSERT_LT(grain.start + grain.length, static_cast<double>(data.frames)) << what << " grain " << g;
            }
        }
    }

    // Members are destroyed in reverse order, so the voice goes before the data and the info whose
    // addresses init was given.
    KxSystemInfo info;
    KxSamplerPlusData data;
    KxSamplerPlus voice;
};

} // namespace

TEST_F(Granular, AGrainStartsEvery883SamplesAndSounds3528)
{
    adopt(44100);
    voice.init(0, &info, &data);
    voice.position = 10000;
    std::vector<int> starts;
    std::vector<int> ends;
    std::vector<bool> was(16, false);
    float l = 0.0f, r = 0.0f;
    for (int t = 0; t < 10000; ++t) {
        // One output per call makes t the output index; a larger block would hide at which sample
        // a grain's flag changed.
        voice.process(&l, &r, 1);
        for (int g = 0; g < 16; ++g) {
            const bool now = data.grains[g].active;
            if (now && !was[g])
                starts.push_back(t);
            if (!now && was[g])
                ends.push_back(t);
            was[g] = now;
        }
    }
    // The first countdown runs from 0, every later one from 883.
    ASSERT_GE(starts.size(), 11u);
    EXPECT_EQ(starts[0], 0);
    // The starts fall at 0, 882, 1765, 2648 and so on, which gives twelve of them in 10000 calls.
    for (std::size_t i = 1; i < starts.size(); ++i)
        EXPECT_EQ(starts[i] - starts[i - 1], i == 1 ? 882 : 883) << i;
    // A grain is active from its start through its silent last sample: 3528 outputs,
    // the last of them at the call that finds it ended.
    ASSERT_GE(ends.size(), 5u);
    // Pairing by index works because the grains are equally long and so end in the order they
    // started. The first is seen to end at call 3527: 3527 - 0 + 1 = 3528.
    for (std::size_t i = 0; i < ends.size(); ++i)
        EXPECT_EQ(ends[i] - starts[i] + 1, 3528) << i;
    EXPECT_EQ(data.grains[0].start, 10000.0);
}

TEST_F(Granular, PitchHasAFloorAndFollowsTheSampleRate)
{
    adopt(10000);
    voice.init(0, &info, &data);
    voice.setPitch(0.05);
    EXPECT_EQ(voice.pitch, 0.1);
    // NaN compares false with every number, so a floor written as a plain "less than 0.1" test
    // would let it through.
    voice.setPitch(NAN);
    EXPECT_EQ(voice.pitch, 0.1);
    voice.setPitch(1.5);
    EXPECT_EQ(voice.pitch, 1.5);

    // The voice is not bound again: the next setPitch must take the new rate from the data, 48000
    // / 44100 = 1.088435.
    adopt(10000, 48000);
    voice.setPitch(1.0);
    EXPECT_NEAR(voice.pitch, 1.088435, 1e-5);
    // Exact equality also pins the arithmetic, a product with the stored inverse, since a division
    // could round differently.
    EXPECT_EQ(voice.pitch, static_cast<double>(48000.0f * info.invSampleRate));
}

TEST_F(Granular, AtPitch2AGrainLasts1764SamplesItsLastOneSilent)
{
    KxGrainReadPlov grain;
    std::vector<float> one(5000, 1.0f);
    grain.left = grain.right = one.data();
    grain.sampleLength = grain.sampleLength2 = 5000;
    // A constant window over a sample of ones makes a sounding output exactly 1. The 9 that fills
    // the outputs shows that blockProcess overwrites them instead of adding.
    grain.window.setWindowType(kKxWindowConst1);
    grain.window.setSize(3528);
    grain.length = 3528;
    grain.increment = 2.0;
    grain.active = true;
    std::vector<float> outL(2000, 9.0f), outR(2000, 9.0f);
    int blocks = 0;
    // 2000 is not a multiple of 64, so the last possible block has 16 samples; without the
    // minimum, a grain that failed to end would write past the vectors.
    for (int at = 0; at < 2000 && grain.active; at += 64, ++blocks)
        grain.blockProcess(outL.data() + at, outR.data() + at, std::min(64, 2000 - at));
    EXPECT_FALSE(grain.active);
    for (int k = 0; k < 1763; ++k)
        ASSERT_EQ(outL[k], 1.0f) << k;
    // 3528 frames at 2 per output give 1764 outputs, the last of them silent. Blocks 1 to 27 cover
    // 1728, so the grain ends inside block 28 and the rest of that block, up to 1792, must be
    // zeroed as well.
    for (int k = 1763; k < 28 * 64; ++k)
        ASSERT_EQ(outL[k], 0.0f) << k;
    EXPECT_EQ(blocks, 28);
}

TEST_F(Granular, GrainsInterpolateUnderTheirWindow)
{
    KxGrainReadPlov grain;
    std::vector<float> ramp(100);
    for (int i = 0; i < 100; ++i)
        ramp[i] = static_cast<float>(i);
    grain.left = grain.right = ramp.data();
    grain.window.setWindowType(kKxWindowConst1);
    grain.window.setSize(40);
    grain.length = 40;
    grain.start = 10.0;
    // Half a frame per output from frame 10 reads 10, 10.5, 11 and 11.5, and the ramp's values
    // equal its frame numbers.
    grain.increment = 0.5;
    grain.active = true;
    float l[4], r[4];
    grain.blockProcess(l, r, 4);
    EXPECT_EQ(l[0], 10.0f);
    EXPECT_EQ(l[1], 10.5f);
    EXPECT_EQ(l[3], 11.5f);
    // Empty and negative counts must not advance the grain: phase stays at the 4 * 0.5 = 2 frames
    // of the first block.
    grain.blockProcess(l, r, 0);
    grain.blockProcess(l, r, -3);
    EXPECT_EQ(grain.phase, 2.0);
}

TEST_F(Granular, NewGrainsStartAtThePeriodStartOfThePosition)
{
    TempHome home;
    const std::string path = home.file("wave.wav");
    ASSERT_TRUE(writeFloatAudio(path, periodicWave(20000, 100), 44100));
    ASSERT_TRUE(data.loadFile(path.c_str(), false, nullptr));
    voice.init(0, &info, &data);
    std::vector<float> l(64), r(64);
    for (uint64_t position : {1234u, 5555u, 5600u, 9999u}) {
        voice.position = position;
        // A grain outlasts these 64 outputs by far, so slot 0 is freed and the countdown cleared
        // by hand. Otherwise the check would still see the start taken for the previous position.
        voice.nextGrain = 0;
        data.grains[0].active = false;
        data.grainCountdown[0] = 0;
        voice.process(l.data(), r.data(), 64);
        // The wave repeats every 100 frames, so 1234 gives 1200 and 9999 gives 9900, while 5600
        // already is a period start and stays.
        EXPECT_EQ(data.grains[0].start, static_cast<double>(position - position % 100)) << position;
    }
}

TEST_F(Granular, GrainsNeverReadOutsideTheSample)
{
    std::vector<float> l(200), r(200);
    for (unsigned frames : {3529u, 3600u, 5000u, 20000u}) {
        adopt(frames);
        voice.init(0, &info, &data);
        // The lengths go from one frame to more than the sample holds, with both sides of the
        // exact fit; the positions below also run 300 frames past the end.
        for (uint64_t length : {uint64_t{3528}, uint64_t{frames - 1}, uint64_t{frames}, uint64_t{frames} + 5, uint64_t{1}}) {
            voice.grainLength = length;
            for (double p : {0.1, 1.0, 2.0, 7.5}) {
                voice.setPitch(p);
                for (uint64_t pos = 0; pos < frames + 300; pos += 97) {
                    voice.position = pos;
                    voice.process(l.data(), r.data(), 200);
                    expectGrainsInside("sweep");
                    ASSERT_TRUE(std::isfinite(l[0]) && std::isfinite(r[199]));
                }
            }
        }
    }
    // The largest 64-bit value: with the sweep's last length of 1, position + length wraps round
    // to 0 and would look as if it lay inside the sample.
    voice.position = ~uint64_t{0};
    voice.process(l.data(), r.data(), 200);
    expectGrainsInside("furthest position");
}

TEST_F(Granular, ASpacingOfMinusOneOrLessDoesNotHang)
{
    adopt(20000);
    voice.init(0, &info, &data);
    std::vector<float> l(64), r(64);
    // Converting NaN, an infinity or -1e30 to an integer is undefined in C++, so such spacings
    // have to be caught while still a float.
    for (float spacing : {-1.0f, -5.0f, -1e30f, NAN, -INFINITY}) {
        voice.grainSpacing = spacing;
        voice.process(l.data(), r.data(), 64);
        EXPECT_EQ(activeGrains(), 16) << spacing;
        // A countdown reloaded with less than 1 would let grains start without an output passing
        // between them.
        EXPECT_GE(data.grainCountdown[0], 1) << spacing;
    }
    // 1e30 exceeds any 64-bit integer; it is enough here that the call returns.
    voice.grainSpacing = 1e30f;
    voice.process(l.data(), r.data(), 64);
}

TEST_F(Granular, WithSpacing0AGrainStartsEverySampleUntilAllSixteenAreBusy)
{
    adopt(20000);
    voice.init(0, &info, &data);
    voice.grainSpacing = 0.0f;
    float l = 0.0f, r = 0.0f;
    // The first call counts down from 0 to 1 in two steps, each later one in one.
    for (int t = 0; t < 15; ++t) {
        voice.processSampleNoReadyCheck(&l, &r);
        // Two grains after the first call, then one more per call, so t = 14 fills the sixteenth
        // slot.
        EXPECT_EQ(activeGrains(), t + 2);
        EXPECT_EQ(data.grainCountdown[0], 1);
    }
    voice.processSampleNoReadyCheck(&l, &r);
    EXPECT_EQ(activeGrains(), 16);
}

TEST_F(Granular, WithoutGrainsABlockRepeatsTheSampleAtThePosition)
{
    adopt(1000);
    voice.init(0, &info, &data);
    voice.grainCount = 0;
    voice.position = 250;
    std::vector<float> l(64, 9.0f), r(64, 9.0f);
    voice.process(l.data(), r.data(), 64);
    for (int k = 0; k < 64; ++k)
        ASSERT_EQ(l[k], 0.25f) << k;
    EXPECT_EQ(voice.position, 250u);
    // Position 1000 is one past the last frame, so nothing is read and the outputs keep their 9.
    voice.position = 1000;
    std::fill(l.begin(), l.end(), 9.0f);
    voice.process(l.data(), r.data(), 64);
    EXPECT_EQ(l[0], 9.0f);
    float one = 9.0f, two = 9.0f;
    voice.position = 500;
    voice.processSampleNoReadyCheck(&one, &two);
    EXPECT_EQ(one, 0.5f);
}

TEST_F(Granular, WhileTheDataLoadTheOutputsAreUntouched)
{
    voice.init(0, &info, &data);
    std::vector<float> l(64, 7.0f), r(64, 7.0f);
    voice.process(l.data(), r.data(), 64);
    EXPECT_EQ(l, std::vector<float>(64, 7.0f));
    adopt(10000);
    data.ready.store(false);  // a loader has lowered the flag
    voice.process(l.data(), r.data(), 64);
    EXPECT_EQ(l, std::vector<float>(64, 7.0f));
    EXPECT_EQ(r, std::vector<float>(64, 7.0f));
    // Turning back at the lowered ready flag must not leave inUse raised.
    EXPECT_FALSE(data.inUse.load());
}

TEST_F(Granular, RenderingAllocatesNothing)
{
    // The second voice has index 1, so the data need grain slots for two voices.
    data.init(2);
    adopt(44100);
    KxSamplerPlus second;
    voice.init(0, &info, &data);
    second.init(1, &info, &data);
    second.grainSpacing = 100.0f;
    second.setPitch(1.7);
    std::vector<float> l(200), r(200);
    // Made after the vectors and both init calls, so that only rendering is counted. The positions
    // reach 199 * 150 = 29850, still inside the sample.
    AllocationGuard guard;
    for (int b = 0; b < 200; ++b) {
        voice.position = second.position = static_cast<uint64_t>(b) * 150;
        voice.process(l.data(), r.data(), 200);
        second.process(l.data(), r.data(), 200);
        float a = 0.0f, c = 0.0f;
        voice.processSampleNoReadyCheck(&a, &c);
    }
    EXPECT_EQ(guard.count(), 0u);
    EXPECT_EQ(guard.locks(), 0u);
}

TEST_F(Granular, FourOverlappingGrainsSumToASteadyLevel)
{
    float* l = KxAlocAlignedFloat(44100);
    float* r = KxAlocAlignedFloat(44100);
    std::fill_n(l, 44100, 0.5f);
    std::fill_n(r, 44100, 0.5f);
    data.setData(l, r, 44100, 44100);
    voice.init(0, &info, &data);
    voice.position = 1000;
    std::vector<float> outL(200), outR(200);
    std::vector<float> all;
    for (int b = 0; b < 500; ++b) {
        voice.process(outL.data(), outR.data(), 200);
        all.insert(all.end(), outL.begin(), outL.end());
    }
    // Sine windows of 3528 every 883: after the first grain ends, about four overlap.
    double sum = 0.0;
    for (std::size_t i = 8000; i < all.size(); ++i)
        sum += all[i];
    const double mean = sum / static_cast<double>(all.size() - 8000);
    // A half sine averages 2 / pi, and 3528 / 883 is about 4 overlapping grains: 0.5 * 3.995 *
    // 0.637 gives about 1.27. The sample is constant, so only the windows shape the sum.
    EXPECT_NEAR(mean, 0.5 * 3528.0 / 883.0 * 2.0 / M_PI, 0.03);
}

TEST_F(Granular, AVoiceBeyondTheDataVoicesRendersNothing)
{
    adopt(10000);
    voice.init(3, &info, &data);
    std::vector<float> l(64, 7.0f), r(64, 7.0f);
    voice.process(l.data(), r.data(), 64);
    EXPECT_EQ(l[0], 7.0f);
    // A voice that was never bound has to return before it uses any data.
    KxSamplerPlus unset;
    unset.process(l.data(), r.data(), 64);
    EXPECT_EQ(l[0], 7.0f);
}

TEST_F(Granular, ASizeOnlyLoadIsNeverReadEvenWithoutTheReadyCheck)
{
    TempHome home;
    const std::string path = home.file("wave.wav");
    ASSERT_TRUE(writeFloatAudio(path, periodicWave(9000, 100), 44100));
    // The load then succeeds and reports 9000 frames but holds no samples, so comparing the
    // position with frames is not enough. Count 0 tries the direct read at the position, count 16
    // the start of grains.
    data.active = false;
    ASSERT_TRUE(data.loadFile(path.c_str(), false, nullptr));
    ASSERT_EQ(data.frames, 9000u);
    voice.init(0, &info, &data);
    voice.position = 100;
    for (uint64_t count : {uint64_t{0}, uint64_t{16}}) {
        voice.grainCount = count;
        float l = 7.0f, r = 7.0f;
        voice.processSampleNoReadyCheck(&l, &r);
        EXPECT_EQ(l, 7.0f) << count;
        EXPECT_EQ(activeGrains(), 0) << count;
    }
}
