// The direct filter: frequency arguments, grid look-ups, coefficient ramps across a
// block, the comb's delay and its bound, and measured responses of the five modes at
// three rates.
#include "KxAllocGuard.h"
#include "KxDirectFilter.h"
#include "KxEffectDriver.h"
#include "KxOutputHash.h"
#include "KxSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace kxtest;

namespace {

// Runs a stereo signal through the filter in blocks of 64 with fixed arguments.
Signal filtered(KxDirectFilter& f, const Signal& in, int mode, float freq, float res) {
    // Both channels get the same input and the left one is returned. The filter's state stays in
    // f, so a second call carries on from the first one's ringing.
    Signal left = in, right = in;
    for (size_t i = 0; i < in.size(); i += 64) {
        const int n = static_cast<int>(std::min<size_t>(64, in.size() - i));
        f.blockprocessWet(left.data() + i, right.data() + i, n, mode, freq, res);
    }
    return left;
}

// Steady-state level of a sine of that frequency after the filter.
double sineGain(float rate, int mode, float freq, float res, double hz) {
    KxEffectDriver d(rate);
    KxDirectFilter f(d.info);
    // Setting the arguments up front keeps the first block from ramping away from the values the
    // filter was built with.
    f.prepare(mode, freq, res);
    const size_t frames = static_cast<size_t>(rate);
    const Signal out = filtered(f, sine(frames, hz, rate, 0.25f), mode, freq, res);
    // The first half second is dropped so that the settled part alone is measured; dividing by the
    // input level of 0.25 then turns the level into a gain.
    const Signal tail(out.begin() + static_cast<long>(frames / 2), out.end());
    return toneLevel(tail, hz, rate) / 0.25;
}

// The grid value at row position z and column position x as the filter looks it up.
float gridAt(const KxFilterGrid& grid, float z, float x, int farLimit) {
    // Taking off 0.5 before the cut lets the fraction run up to 1.5 and not just to 1: z = 7.3
    // picks row 6 with t = 1.3, so the weight 1 - t turns negative and the look-up extends the
    // line through rows 6 and 7. Positions below 1.5 land on row 0. Columns work the same way: x =
    // 0.4535 gives c = 0 and u = 0.4535.
    const int i = static_cast<int>(z - 0.5f);
    const float t = z - static_cast<float>(i);
    const int c = static_cast<int>(x - 0.5f);
    const float u = x - static_cast<float>(c);
    // The grid is stored row by row with 11 cells to a row. Just the two cells of the next row are
    // held to farLimit, since they lie furthest on.
    const int base = c + 11 * i;
    return grid[base].value * (1.0f - t) * (1.0f - u) + grid[base + 1].value * (1.0f - t) * u +
           grid[std::min(base + 11, farLimit)].value * t * (1.0f - u) + grid[std::min(base + 12, farLimit)].value * t * u;
}

} // namespace

TEST(KxDirectFilter, AFrequencyOfExactlyOneIsAKnobValueAndAboveItHertz) {
    KxEffectDriver d;
    KxDirectFilter f(d.info);
    f.prepare(KxDirectFilter::kLowPass4, 1.0f, 0.0f);
    EXPECT_EQ(f.frequency, 20000.0f);
    f.prepare(KxDirectFilter::kLowPass4, 1.0001f, 0.0f);
    EXPECT_EQ(f.frequency, 1.0001f);
    f.prepare(KxDirectFilter::kLowPass4, 0.0f, 0.0f);
    EXPECT_NEAR(f.frequency, 20.0f, 1e-4f);
    // No number is knob 0.
    f.prepare(KxDirectFilter::kLowPass4, NAN, NAN);
    EXPECT_NEAR(f.frequency, 20.0f, 1e-4f);
    EXPECT_EQ(f.resonance, 0.0f);
}

TEST(KxDirectFilter, IsBuiltInModeZeroAtTwentyHertzWithItsCombsRegistered) {
    KxEffectDriver d;
    const size_t before = d.memory.entries.size();
    {
        KxDirectFilter f(d.info);
        // One entry for each of the two comb buffers; leaving the scope has to take them out
        // again.
        EXPECT_EQ(d.memory.entries.size(), before + 2);
        EXPECT_EQ(f.mode, 0);
        EXPECT_EQ(f.frequency, 20.000002f);
        EXPECT_EQ(f.resonance, 0.0f);
        // valueA and valueB hold the coefficient pair of the current mode, here the high-pass.
        EXPECT_EQ(f.valueA, f.highPassF);
        EXPECT_EQ(f.valueB, f.highPassQ);
        EXPECT_EQ(f.bufferLength, static_cast<uint32_t>(d.info.rateFactor * 1600.0f));
        EXPECT_EQ(f.frequencyTable, s121FILTER1.data());
        EXPECT_EQ(f.dampingTable, s121FILTER2.data());
        // A memory reset silences the comb.
        f.leftComb[5] = 1.0f;
        d.memory.resetMemory();
        EXPECT_EQ(f.leftComb[5], 0.0f);
    }
    EXPECT_EQ(d.memory.entries.size(), before);

    // Built without a context, the filter has default numbers to go by; setSysinfo then supplies
    // the rate and the comb memory.
    KxDirectFilter empty;
    EXPECT_EQ(empty.context, nullptr);
    EXPECT_EQ(empty.bufferLength, 1600u);
    EXPECT_EQ(empty.frequency, -1.0f);
    // Without a context a block passes untouched.
    float l[4] = {0.5f, 0.5f, 0.5f, 0.5f}, r[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    empty.blockprocessWet(l, r, 4, KxDirectFilter::kComb, 0.5f, 0.5f);
    EXPECT_EQ(l[3], 0.5f);
    empty.setSysinfo(&d.info);
    EXPECT_EQ(empty.leftComb.capacity, 1600u);
    EXPECT_EQ(empty.cachedSampleRate, 44100.0f);
}

TEST(KxDirectFilter, ItsCombsFollowTheRateAndHoldThirtySixMilliseconds) {
    for (float rate : {22050.0f, 96000.0f, 192000.0f}) {
        KxEffectDriver d(rate);
        KxDirectFilter f(d.info), late;
        // One filter gets its context in the constructor and the other later; both ways must lead
        // to the same lengths, such as 800 slots at 22050 Hz and 6965 at 192000 Hz.
        late.setSysinfo(&d.info);
        for (KxDirectFilter* filter : {&f, &late}) {
            EXPECT_EQ(filter->bufferLength, static_cast<uint32_t>(d.info.rateFactor * 1600.0f)) << rate;
            EXPECT_GE(filter->leftComb.capacity, filter->bufferLength);
            EXPECT_GE(filter->rightComb.capacity, filter->bufferLength);
        }
        // The same context again re-derives nothing but refits the fresh buffers.
        f.setSysinfo(&d.info);
        EXPECT_GE(f.leftComb.capacity, f.bufferLength) << rate;
        f.prepare(KxDirectFilter::kComb, 0.0f, 0.5f);
        // At 192000 Hz the 20 Hz comb waits about 4800 samples, so 8192 frames leave room for the
        // echo.
        const Signal out = filtered(f, impulse(8192, 0, 0.5f), KxDirectFilter::kComb, 0.0f, 0.0f);
        // The loop low-pass lets less of the first sample through at higher rates.
        EXPECT_EQ(firstAbove(out, 0.01f), static_cast<long>(std::floor(f.combDelay))) << rate;
    }
}

TEST(KxDirectFilter, CombAtKnobZeroDelaysElevenHundredAndTwoAndAHalfSamples) {
    KxEffectDriver d;
    KxDirectFilter f(d.info);
    f.prepare(KxDirectFilter::kComb, 0.0f, 0.5f);
    // The delay is half a period, 44100 / (2 * 20), and the feedback is negative: two passes with
    // a sign change each make one full cycle at 20 Hz.
    EXPECT_NEAR(f.combDelay, 1102.5f, 1e-3f);
    EXPECT_LT(f.combDelay, static_cast<float>(f.bufferLength));
    EXPECT_EQ(f.valueA, f.combDelay);
    EXPECT_EQ(f.valueB, f.combFeedback);
    EXPECT_FLOAT_EQ(f.combFeedback, -std::pow(0.5f, 0.9f));
}

TEST(KxDirectFilter, LowPassAtResonanceOneStoresThreeQuartersAndReadsRowSevenAtFraction0719) {
    KxEffectDriver d;
    KxDirectFilter f(d.info);
    f.prepare(KxDirectFilter::kLowPass4, 1000.0f, 1.0f);
    EXPECT_EQ(f.resonance, 0.75f);
    // 0.75^0.9 is 0.7719, which stays under the cap of 0.9, so z is 7.719.
    const float z = std::min(std::pow(0.75f, 0.9f), 0.9f) * 10.0f;
    EXPECT_EQ(static_cast<int>(z - 0.5f), 7);
    EXPECT_NEAR(z - 7.0f, 0.719f, 5e-4f);
    const float x = 1000.0f * 20.0f / 44100.0f;
    EXPECT_FLOAT_EQ(f.lowPassF, gridAt(s121FILTER1, z, x, 120));
    EXPECT_FLOAT_EQ(f.lowPassQ, gridAt(s121FILTER2, z, x, 120));
    // The high-pass scales by 0.9 and reads up to the zero end cell.
    f.prepare(KxDirectFilter::kHighPass, 1000.0f, 1.0f);
    EXPECT_EQ(f.resonance, 0.9f);
    // 0.9^0.9 = 0.9095 stays under the cap of 0.96, so zh = 9.095 picks row 8 with a fraction of
    // 1.095.
    const float zh = std::min(std::pow(0.9f, 0.9f), 0.96f) * 10.0f;
    EXPECT_FLOAT_EQ(f.highPassF, gridAt(s121FILTER1, zh, x, 121));
    EXPECT_FLOAT_EQ(f.highPassQ, gridAt(s121FILTER2, zh, x, 121));
}

TEST(KxDirectFilter, AChangeRampsTheCoefficientsSoTheLastSampleUsesTheNewTargets) {
    for (int mode : {KxDirectFilter::kHighPass, KxDirectFilter::kLowPass4}) {
        KxEffectDriver d;
        KxDirectFilter f(d.info);
        f.prepare(mode, 0.3f, 0.4f);
        const float fromF = f.valueA, fromQ = f.valueB;
        const Signal in = noise(64, 5, 0.5f);
        Signal l = in, r = in;
        // Resonance stays at 0.4, yet both coefficients can move, because the frequency sets the
        // column position in both grids.
        f.blockprocessWet(l.data(), r.data(), 64, mode, 0.6f, 0.4f);
        const float toF = mode == 0 ? f.highPassF : f.lowPassF;
        const float toQ = mode == 0 ? f.highPassQ : f.lowPassQ;
        EXPECT_NE(toF, fromF);
        EXPECT_EQ(f.valueA, toF);
        EXPECT_EQ(f.valueB, toQ);
        // The step is worked out in double and then narrowed. The loop below adds this same float,
        // so its sums can match the filter's to the bit.
        EXPECT_EQ(f.stepA, static_cast<float>(static_cast<double>(toF - fromF) * (1.0 / 64.0)));
        // The same block by hand: each coefficient one step further before each sample.
        KxDirectSvfState s[2] = {};
        float a = fromF, b = fromQ;
        for (int i = 0; i < 64; ++i) {
            // The last sample takes the target itself, since 63 rounded additions and one more
            // need not end on it.
            a = i == 63 ? toF : a + f.stepA;
            b = i == 63 ? toQ : b + f.stepB;
            float y;
            if (mode == 0) {
                // Band and low move with the high of the sample before, and only then is the new
                // high formed; another order would be another filter.
                s[0].band += a * s[0].high;
                s[0].low += a * s[0].band;
                s[0].high = in[i] - (b * s[0].band + s[0].low);
                y = s[0].high;
            } else {
                s[0].band += a * s[0].high;
                s[0].low += a * s[0].band;
                // The two subtractions are done one by one here, while the high-pass and the
                // second stage subtract a sum. Float rounding tells the two forms apart, and the
                // comparison below is exact.
                s[0].high = in[i] - b * s[0].band - s[0].low;
                // The second stage is fed with the low output the first stage has just made, not
                // with the one from the sample before.
                s[1].band += a * s[1].high;
                s[1].low += a * s[1].band;
                s[1].high = s[0].low - (b * s[1].band + s[1].low);
                y = s[1].low;
            }
            ASSERT_EQ(l[i], y) << "mode " << mode << " sample " << i;
        }
    }
}

TEST(KxDirectFilter, TheSameArgumentsTwiceGiveZeroSteps) {
    for (int mode : {0, 1, 2, 3, 4}) {
        KxEffectDriver d;
        KxDirectFilter f(d.info);
        f.prepare(mode, 0.2f, 0.3f);
        Signal l = noise(128, 7, 0.5f), r = l;
        // The first block ramps to the new arguments; the second finds the targets already reached
        // and so has nothing left to step.
        f.blockprocessWet(l.data(), r.data(), 64, mode, 0.7f, 0.8f);
        f.blockprocessWet(l.data() + 64, r.data() + 64, 64, mode, 0.7f, 0.8f);
        EXPECT_EQ(f.stepA, 0.0f) << mode;
        EXPECT_EQ(f.stepB, 0.0f) << mode;
    }
}

TEST(KxDirectFilter, ResetModeClearsOnlyTheHighPassAndOnlyForModeZero) {
    KxEffectDriver d;
    KxDirectFilter a(d.info), b(d.info), c(d.info);
    const Signal in = noise(512, 9, 0.5f);
    // Three filters in the same state: a is the reference, b is reset for other modes and c for
    // mode 0.
    for (KxDirectFilter* f : {&a, &b, &c}) f->prepare(0, 0.4f, 0.5f);
    const Signal first = filtered(a, in, 0, 0.4f, 0.5f);
    EXPECT_EQ(filtered(b, in, 0, 0.4f, 0.5f), first);
    filtered(c, in, 0, 0.4f, 0.5f);
    b.resetMode(1);
    b.resetMode(4);
    c.resetMode(0);
    // a goes on with its ringing from the first run, and b has to match that to the bit.
    const Signal kept = filtered(a, in, 0, 0.4f, 0.5f);
    EXPECT_EQ(filtered(b, in, 0, 0.4f, 0.5f), kept);
    // Cleared: the same as the first run from silence.
    EXPECT_EQ(filtered(c, in, 0, 0.4f, 0.5f), first);
}

TEST(KxDirectFilter, HertzArgumentsBelowFourteenHertzReadTheCombAtMostTwoSlotsShortOfItsLength) {
    for (float hz : {1.0001f, 2.0f, 5.0f, 10.0f, 13.8f}) {
        KxEffectDriver d;
        KxDirectFilter f(d.info);
        // The delay is 44100 / (2 * hz): 2205 samples at 10 Hz, held to 1598 of the 1600 slots,
        // and 1597.8 at 13.8 Hz, which just fits.
        f.prepare(KxDirectFilter::kComb, hz, 0.0f);
        // 13.8 Hz is the first of them that fits. The read slot is trunc(write - delay),
        // so an echo comes at the first sample later than delay - 1.
        const float longest = static_cast<float>(f.bufferLength - 2);
        EXPECT_EQ(f.combDelay >= longest, hz < 13.8f) << hz;
        const Signal out = filtered(f, impulse(4000, 0, 0.5f), KxDirectFilter::kComb, hz, 0.0f);
        EXPECT_EQ(firstAbove(out, 0.05f), static_cast<long>(std::floor(std::min(f.combDelay, longest)))) << hz;
    }
}

TEST(KxDirectFilter, TheStereoCombLimitsItsInputButTheMonoPathDoesNot) {
    KxEffectDriver d;
    KxDirectFilter stereo(d.info), mono(d.info);
    // 210 Hz: about 105 samples.
    stereo.prepare(KxDirectFilter::kComb, 210.0f, 0.0f);
    mono.prepare(KxDirectFilter::kComb, 210.0f, 0.0f);
    Signal l = impulse(512, 0, 1.5f), r = l, m = l;
    stereo.blockprocessWet(l.data(), r.data(), 512, KxDirectFilter::kComb, 210.0f, 0.0f);
    mono.blockprocessRealMono(m.data(), 512);
    // 1.5 enters the stereo comb as 1 (saturated to 0.75), the mono one as 1.5 (0.9375).
    EXPECT_NEAR(peak(m) / peak(l), 0.9375 / 0.75, 1e-4);
    // The right channel reads one sample later.
    // The right channel writes one slot further on and reads the same slot.
    EXPECT_EQ(firstAbove(l, 0.05f), static_cast<long>(std::floor(stereo.combDelay)));
    EXPECT_EQ(firstAbove(r, 0.05f), static_cast<long>(std::ceil(stereo.combDelay + 1.0f)));
}

TEST(KxDirectFilter, ProcessesWithoutAllocatingOrLocking) {
    KxEffectDriver d;
    KxDirectFilter f(d.info);
    // The signals are made before the guard, because their vectors allocate and would be counted.
    Signal l = noise(256, 2, 0.5f), r = l;
    AllocationGuard guard;
    for (int mode : {0, 1, 2, 3, 4}) {
        f.prepare(mode, 0.5f, 0.5f);
        f.blockprocessWet(l.data(), r.data(), 256, mode, 0.6f, 0.7f);
        f.blockprocessRealMono(l.data(), 256);
    }
    EXPECT_EQ(guard.count(), 0u);
    EXPECT_EQ(guard.locks(), 0u);
}

// The band-pass gives, to the bit, what it gave when this hash was taken: noise, silence
// and clicks on both channels in blocks of every length, its centre and resonance moving
// between blocks.
TEST(KxDirectFilter, TheBandPassKeepsItsOutputToTheBit) {
    KxEffectDriver d(48000.0f);
    KxDirectFilter f(d.info);
    f.prepare(KxDirectFilter::kBandPass, 0.5f, 0.5f);
    Signal left = noiseAndClicks(240000, 48000.0, 93), right = noiseAndClicks(240000, 48000.0, 94);
    KxHashRandom blocks(7);
    for (size_t at = 0; at < left.size();) {
        const int n = static_cast<int>(std::min<size_t>(1 + blocks.below(700), left.size() - at));
        // In the first half the centre is fixed and draws no random number; later it lies between
        // 0.3 and 0.7. The hash depends on this order of draws, so moving or adding one changes
        // it.
        const float freq = at < 120000 ? 0.5f : 0.3f + 0.4f * blocks.unit();
        f.blockprocessWet(left.data() + at, right.data() + at, n, KxDirectFilter::kBandPass, freq, 0.2f + 0.7f * blocks.unit());
        at += static_cast<size_t>(n);
    }
    KxAudioHash hash;
    hash.add(left);
    hash.add(right);
    EXPECT_EQ(hash.value(), 0x7137f8eb3c540dbeull) << std::hex << hash.value();
}

// Carries just the sample rate; each test builds its own filters, so no filter state passes
// between them.
class KxDirectFilterResponse : public ::testing::TestWithParam<float> {};

TEST_P(KxDirectFilterResponse, HighPassPassesTheTopAndStopsTheBottom) {
    const float rate = GetParam();
    EXPECT_LT(sineGain(rate, KxDirectFilter::kHighPass, 1000.0f, 0.0f, 100.0), 0.05);
    EXPECT_NEAR(sineGain(rate, KxDirectFilter::kHighPass, 1000.0f, 0.0f, 8000.0), 1.0, 0.2);
}

TEST_P(KxDirectFilterResponse, BandPassRingsAtItsCentre) {
    const float rate = GetParam();
    const double centre = sineGain(rate, KxDirectFilter::kBandPass, 1000.0f, 0.9f, 1000.0);
    EXPECT_GT(centre, 2.0);
    EXPECT_LT(sineGain(rate, KxDirectFilter::kBandPass, 1000.0f, 0.9f, 250.0), centre / 4.0);
    EXPECT_LT(sineGain(rate, KxDirectFilter::kBandPass, 1000.0f, 0.9f, 4000.0), centre / 4.0);
    KxEffectDriver d(rate);
    KxDirectFilter f(d.info);
    f.prepare(KxDirectFilter::kBandPass, 1000.0f, 0.9f);
    EXPECT_NEAR(dominantFrequency(filtered(f, noise(32768, 4, 0.25f), 1, 1000.0f, 0.9f), rate), 1000.0, 50.0);
}

TEST_P(KxDirectFilterResponse, FourPoleLowPassFallsSteeply) {
    const float rate = GetParam();
    EXPECT_NEAR(sineGain(rate, KxDirectFilter::kLowPass4, 1000.0f, 0.0f, 100.0), 1.0, 0.1);
    // 4000 and 8000 Hz are two and three octaves above the corner, so their ratio covers one
    // octave; 24 dB is a factor of about 16.
    const double octave = sineGain(rate, KxDirectFilter::kLowPass4, 1000.0f, 0.0f, 4000.0);
    const double threeOctaves = sineGain(rate, KxDirectFilter::kLowPass4, 1000.0f, 0.0f, 8000.0);
    EXPECT_LT(threeOctaves, 0.01);
    // About 24 dB per octave once past the corner.
    EXPECT_NEAR(toDb(octave / threeOctaves), 24.0, 4.0);
}

TEST_P(KxDirectFilterResponse, CombRingsAtItsFrequency) {
    const float rate = GetParam();
    for (float hz : {150.0f, 400.0f}) {
        KxEffectDriver d(rate);
        KxDirectFilter f(d.info);
        f.prepare(KxDirectFilter::kComb, hz, 0.95f);
        const Signal out = filtered(f, impulse(static_cast<size_t>(rate), 0, 1.0f), KxDirectFilter::kComb, hz, 0.95f);
        // The first twentieth of a second holds the impulse's early echoes, which still carry many
        // harmonics; the loop low-pass wears the upper ones down and leaves the lowest on top.
        const Signal tail(out.begin() + static_cast<long>(rate / 20), out.end());
        EXPECT_NEAR(dominantFrequency(tail, rate), hz, hz * 0.05) << rate << " Hz rate";
    }
}

TEST_P(KxDirectFilterResponse, LadderIsALowPassThatPeaksAtItsCutoffWithResonance) {
    const float rate = GetParam();
    EXPECT_NEAR(sineGain(rate, KxDirectFilter::kLadder, 1000.0f, 0.0f, 100.0), 1.0, 0.1);
    EXPECT_LT(sineGain(rate, KxDirectFilter::kLadder, 1000.0f, 0.0f, 8000.0), 0.01);
    // Compared with 100 Hz at the same resonance and not with 1, so a pass band level that shifts
    // with resonance doesn't upset the check.
    EXPECT_GT(sineGain(rate, KxDirectFilter::kLadder, 1000.0f, 0.8f, 1000.0),
              2.0 * sineGain(rate, KxDirectFilter::kLadder, 1000.0f, 0.8f, 100.0));
}

INSTANTIATE_TEST_SUITE_P(Rates, KxDirectFilterResponse, ::testing::Values(44100.0f, 48000.0f, 96000.0f),
                         [](const ::testing::TestParamInfo<float>& info) {
                             // Cut to a whole number, because a test name may hold only letters,
                             // digits and underscores: 44100.0 becomes 44100Hz.
                             return std::to_string(static_cast<int>(info.param)) + "Hz";
                         });
