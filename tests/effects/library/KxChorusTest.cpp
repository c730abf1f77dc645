/*
 * Checks the chorus by what it puts out and by its own phase, rings, write index and stored gain.
 * Parameters 0 to 3 set rate, depth, LFO shape and the offset between the channels; blocks then
 * run in place over a pair of buffers. The delay and swing checks use the wet path alone, with
 * impulses or a long ramp. The checks on gain ramps and on the off state go through blockprocess
 * after setdrywet and then look into the rings.
 */
#include "KxChorus.h"
#include "KxEffectDriver.h"
#include "KxSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace kxtest;

namespace {

constexpr float kPi = 3.1415927f;
const float kRates[] = {44100.0f, 48000.0f, 96000.0f};

// A rising ramp read back through the rings: linear interpolation of a ramp is
// exact, so input minus output is the delay the effect read at, sample by sample.
struct Delays {
    std::vector<double> left, right;
};

// Both channels get the same ramp, in blocks of 256 with a shorter last one if needed. frames must
// exceed kRingSize, or both series come back empty and swingFrequency would read x[0] of an empty
// vector. Floats hold whole numbers exactly up to 2^24, far above the 76800 frames of the longest
// run.
Delays measuredDelays(KxChorus& fx, size_t frames) {
    Signal left(frames), right(frames);
    for (size_t n = 0; n < frames; ++n) left[n] = right[n] = static_cast<float>(n);
    for (size_t at = 0; at < frames; at += 256)
        fx.blockprocessWet(left.data() + at, right.data() + at, static_cast<int>(std::min<size_t>(256, frames - at)));
    Delays d;
    // The first ring's worth reads what was there before.
    for (size_t n = KxChorus::kRingSize; n < frames; ++n) {
        d.left.push_back(static_cast<double>(n) - left[n]);
        d.right.push_back(static_cast<double>(n) - right[n]);
    }
    return d;
}

// Frequency of a swinging series from its upward crossings of its middle.
double swingFrequency(const std::vector<double>& x, double sampleRate) {
    double lo = x[0], hi = x[0];
    for (double v : x) lo = std::min(lo, v), hi = std::max(hi, v);
    const double middle = 0.5 * (lo + hi);
    std::vector<double> ups;
    // Linear interpolation places the crossing between two samples: with the middle at 0, a step
    // from -1 to 3 that starts at index 10 counts as 10.25.
    for (size_t k = 1; k < x.size(); ++k)
        if (x[k - 1] < middle && x[k] >= middle)
            ups.push_back(static_cast<double>(k - 1) + (middle - x[k - 1]) / (x[k] - x[k - 1]));
    if (ups.size() < 2) return 0.0;
    // N crossings enclose N - 1 cycles, so five of them spread over 4410 samples at 44100 Hz give
    // 40 Hz.
    return sampleRate * static_cast<double>(ups.size() - 1) / (ups.back() - ups.front());
}

} // namespace

TEST(KxChorus, LfoShapesTakeTheirValuesAtTheKeyPoints) {
    struct Case {
        KxChorus::Shape shape;
        const char* name;
        float x;
        float value;
    };
    const Case cases[] = {
        {kxbsine, "sine", 0.0f, 0.0f},          {kxbsine, "sine", kPi / 2, 1.0f},
        {kxbsine, "sine", 3 * kPi / 2, -1.0f},  {kxbtri, "tri", 0.0f, 0.0f},
        {kxbtri, "tri", kPi / 4, 0.5f},         {kxbtri, "tri", kPi / 2, 1.0f},
        {kxbtri, "tri", kPi, 0.0f},             {kxbtri, "tri", 3 * kPi / 2, -1.0f},
        {kxbtri, "tri", 2 * kPi, 0.0f},         {kxbcubic, "cubic", kPi / 4, 0.125f},
        {kxbcubic, "cubic", kPi / 2, 1.0f},     {kxbcubic, "cubic", 3 * kPi / 2, -1.0f},
        {kxbcubic2, "cubic2", 0.0f, -0.75f},    {kxbcubic2, "cubic2", kPi / 2, 1.0f},
        {kxbcubic2, "cubic2", 3 * kPi / 2, -1.0f}, {kxbcubic2, "cubic2", kPi, -0.75f},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.shape(c.x), c.value, 2e-6f) << c.name << " at " << c.x;
}

TEST(KxChorus, SwitchingFromSineToTriangleAtAQuarterPiKeepsTheValue) {
    KxEffectDriver d;
    KxChorus fx(3, d.info);
    // sin(pi/4) is 0.7071. The triangle rises from 0 to 1 over the first quarter, so it has that
    // value at 0.7071 * pi/2 = 1.1107, where the switch must move the phase.
    fx.phase = kPi / 4;
    fx.setParameter(2, 0.5f);
    EXPECT_EQ(fx.shape.load(), &kxbtri);
    EXPECT_NEAR(fx.phase, 0.70710677f * kPi / 2, 1e-6f);
    EXPECT_NEAR(kxbtri(fx.phase), 0.70710677f, 1e-6f);
}

TEST(KxChorus, TheSameShapeAgainLeavesThePhase) {
    KxEffectDriver d;
    KxChorus fx(3, d.info);
    for (float v : {0.1f, 0.4f, 0.6f, 0.9f}) {
        fx.setParameter(2, v);
        // Set after the first call, which may itself switch shape and move the phase; the second
        // call selects the shape already in use.
        fx.phase = 1.234f;
        fx.setParameter(2, v);
        EXPECT_EQ(fx.phase, 1.234f) << v;
    }
}

TEST(KxChorus, EveryShapeChangeKeepsTheLfoValueInEveryQuarter) {
    // One value from inside the range of each shape. The ranges end at 0.25, 0.5 and 0.75, and
    // each end belongs to the lower shape.
    const float values[] = {0.1f, 0.4f, 0.6f, 0.9f};
    const KxChorus::Shape shapes[] = {kxbsine, kxbtri, kxbcubic, kxbcubic2};
    KxEffectDriver d;
    KxChorus fx(3, d.info);
    for (int from = 0; from < 4; ++from)
        for (int to = 0; to < 4; ++to) {
            if (from == to) continue;
            for (float x = 0.1f; x < 6.2f; x += 0.37f) {
                // The second rounded shape has two points of each value per quarter
                // only where it is not monotonic; it rises through quarters 0 and 3
                // and falls through 1 and 2 like the others, so every quarter maps.
                fx.setParameter(2, values[from]);
                fx.phase = x;
                const float before = shapes[from](x);
                fx.setParameter(2, values[to]);
                EXPECT_NEAR(shapes[to](fx.phase), before, 2e-4f) << from << " -> " << to << " at " << x;
            }
        }
}

TEST(KxChorus, ShowsItsTexts) {
    struct Case {
        unsigned index;
        int sync;
        float value;
        const char* text;
    };
    const Case cases[] = {
        {2, 0, 0.0f, "SINE"},   {2, 0, 0.25f, "SINE"},  {2, 0, 0.5f, "TRI"},      {2, 0, 0.75f, "CUBIC"},
        {2, 0, 0.76f, "CUBIC1"}, {3, 0, 1.0f, "180.000000"}, {3, 0, 0.5f, "90.000000"},
        {0, 1, 0.5f, "1/2 T"},  {0, 0, 0.5f, "50.00"},  {0, 1, std::numeric_limits<float>::quiet_NaN(), "OFF"},
        {1, 0, 0.25f, "25.00"}, {4, 0, 0.5f, "untouched"},
    };
    KxEffectDriver d;
    KxChorus fx(3, d.info);
    for (const Case& c : cases) {
        fx.setAttribute(0, c.sync);
        // Refilled for each case, so that a call which writes nothing, as for index 4, can't pass
        // on the text of the case before.
        char text[KxEffect::kTextSize] = "untouched";
        fx.getParameterValueString(c.index, c.value, text);
        EXPECT_STREQ(text, c.text) << c.index << " " << c.value;
    }
}

TEST(KxChorus, AtDepthZeroDelaysBy511Samples) {
    for (float rate : kRates) {
        KxEffectDriver d(rate);
        KxChorus fx(3, d.info);
        EXPECT_STREQ(fx.name, "Chorus");
        fx.setParameter(0, 0.7f);
        // The impulses sit at different places, so swapped or mixed channels would give a wrong
        // position.
        Signal left = impulse(2048, 10), right = impulse(2048, 20);
        fx.blockprocessWet(left.data(), right.data(), 2048);
        EXPECT_EQ(firstAbove(left, 0.5f), 10 + 511) << rate;
        EXPECT_EQ(firstAbove(right, 0.5f), 20 + 511) << rate;
        // A peak of exactly 1 shows that the delay is a whole number of samples, with no
        // interpolation spreading the impulse over two.
        EXPECT_EQ(peak(left), 1.0f);
    }
}

TEST(KxChorus, DelaySwingsAtFortyRateCubedHertzBetween25And486Samples) {
    struct Case {
        float rate;
        double hertz;
    };
    for (float sampleRate : kRates)
        for (const Case c : {Case{1.0f, 40.0}, Case{0.5f, 5.0}}) {
            KxEffectDriver d(sampleRate);
            KxChorus fx(3, d.info);
            fx.setParameter(0, c.rate);
            fx.setParameter(1, 1.0f);
            const Delays delays = measuredDelays(fx, static_cast<size_t>(sampleRate * 0.8f));
            EXPECT_NEAR(swingFrequency(delays.left, sampleRate), c.hertz, c.hertz * 0.002)
                << sampleRate << " Hz, Rate " << c.rate;
            double lo = 1e9, hi = -1e9;
            for (double v : delays.left) lo = std::min(lo, v), hi = std::max(hi, v);
            // The delay runs from 24.6 to 485.4 samples, 255 plus or minus 230.4, at each sample
            // rate. The outer bounds are tight; the inner ones allow half a sample, because no
            // sample need fall right on a turning point.
            EXPECT_GE(lo, 511.0 - 486.4 - 0.01);
            EXPECT_LE(lo, 511.0 - 486.4 + 0.5);
            EXPECT_LE(hi, 511.0 - 25.6 + 0.01);
            EXPECT_GE(hi, 511.0 - 25.6 - 0.5);
        }
}

TEST(KxChorus, WidthOneReadsTheRightChannelHalfACycleLater) {
    KxEffectDriver d;
    KxChorus fx(3, d.info);
    fx.setParameter(0, 0.6f);
    fx.setParameter(1, 1.0f);
    fx.setParameter(3, 1.0f);
    // The two taps read 255 + 230.4 * s and 255 - 230.4 * s, whose sum is 510 whatever s is.
    const Delays delays = measuredDelays(fx, 20000);
    // Opposite sine values: the two taps add up to twice the amplitude.
    for (size_t n = 0; n < delays.left.size(); ++n)
        ASSERT_NEAR(delays.left[n] + delays.right[n], 2.0 * 511.0 - 512.0, 0.05) << n;
}

TEST(KxChorus, OffBlocksLeaveTheBuffersAndFeedSilenceIntoTheRings) {
    KxEffectDriver d;
    KxChorus fx(3, d.info);
    fx.setdrywet(0.0f);
    const Signal in = noise(64, 4);
    Signal left = in, right = in;
    // A non-zero fill makes the silence visible: slots 0 to 63 must be overwritten with 0, while
    // slot 64, just past the block, keeps 0.25.
    std::fill(std::begin(fx.ringL), std::end(fx.ringL), 0.25f);
    fx.blockprocess(left.data(), right.data(), 64);
    EXPECT_EQ(left, in);
    EXPECT_EQ(right, in);
    EXPECT_EQ(fx.writeIndex, 64);
    for (int k = 0; k < 64; ++k) EXPECT_EQ(fx.ringL[k], 0.0f);
    EXPECT_EQ(fx.ringL[64], 0.25f);
}

TEST(KxChorus, TheFirstBlockAfterTheWetGainRisesFadesTheRingInputIn) {
    KxEffectDriver d;  // ramp factor 1/64: one tick of 64 samples
    KxChorus fx(3, d.info);
    fx.setdrywet(1.0f);
    Signal left(64, 1.0f), right(64, 1.0f);
    fx.blockprocess(left.data(), right.data(), 64);
    for (int k = 0; k < 64; ++k) EXPECT_FLOAT_EQ(fx.ringL[k], static_cast<float>(k + 1) / 64.0f) << k;
    // The wet gain ramps from 0 to 1 over the block while the delayed wet is still
    // silence: the dry share falls linearly.
    for (int k = 0; k < 64; ++k) EXPECT_NEAR(left[static_cast<size_t>(k)], 1.0f - (k + 1) / 64.0f, 1e-6f) << k;
    // A second block is fully wet and stays there, however long it is.
    Signal more(300, 1.0f), moreR(300, 1.0f);
    fx.blockprocess(more.data(), moreR.data(), 300);
    EXPECT_EQ(fx.storedWet, 1.0f);
    // Sample 64 reads 511 samples back, before the first write, so with the dry share gone the
    // output is exactly 0.
    EXPECT_EQ(more[0], 0.0f);
}
