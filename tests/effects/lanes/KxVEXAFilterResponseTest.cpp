// Measured frequency responses of the filter effect's ten types in both modes:
// sines at a low level (where the output clipper is nearly linear) through a
// fully wet lane, compared at the frequencies each type should pass and stop.
#include "KxEffectDriver.h"
#include "KxEffectMeasures.h"
#include "KxVEXAFilter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kxtest;

namespace {

constexpr double kRate = 44100.0;
constexpr float kLevel = 0.05f;

struct Lane {
    int type;
    int vowel;
    float cut;
    float res;
};

KxEffectDriver& start(KxEffectDriver& d, const Lane& lane) {
    using L = KxLaneCalls;
    d.emplace<KxVEXAFilter>(L().onRate(L::kSrate), 179, d.info, nullptr);
    d.setParameter(0, lane.cut);
    d.setParameter(1, lane.res);
    d.setParameter(2, 0.1f * static_cast<float>(lane.type));
    d.setParameter(3, static_cast<float>(lane.vowel));
    return d;
}

// Gain of the lane for a sine at hz, after it has settled.
double gain(const Lane& lane, double hz) {
    KxEffectDriver d;
    start(d, lane);
    const Signal s = sine(32768, hz, kRate, kLevel);
    const StereoSignal out = render(d, s, s);
    const Signal tail(out.left.begin() + 16384, out.left.end());
    return toneLevel(tail, hz, kRate) / kLevel;
}

// Frequency of the strongest ringing after an impulse.
double ringing(const Lane& lane) {
    KxEffectDriver d;
    start(d, lane);
    render(d, Signal(4096, 0.0f), Signal(4096, 0.0f));
    const StereoSignal out = render(d, impulse(16384, 0, 0.5f), impulse(16384, 0, 0.5f));
    return dominantFrequency(out.left, kRate);
}

struct ResponseCase {
    const char* what;
    Lane lane;
    double pass;    // a frequency the type passes
    double stop;    // one it attenuates
    double ratio;   // gain(pass) / gain(stop) at least
};

// Cutoff 0.5: fc ≈ 2636 Hz in plain mode; formants A = 1500 Hz and B = 500 Hz in vowel mode.
const ResponseCase kCases[] = {
    {"plain high-pass", {0, 0, 0.5f, 0.3f}, 12000, 200, 50},
    {"plain four-pole high-pass", {1, 0, 0.5f, 0.3f}, 12000, 500, 100},
    {"plain band-pass below", {2, 0, 0.5f, 0.3f}, 2636, 200, 5},
    {"plain band-pass above", {2, 0, 0.5f, 0.3f}, 2636, 15000, 2.5},
    {"plain four-pole band-pass below", {3, 0, 0.5f, 0.3f}, 2636, 200, 20},
    {"plain four-pole band-pass above", {3, 0, 0.5f, 0.3f}, 2636, 12000, 5},
    {"plain low-pass", {4, 0, 0.5f, 0.3f}, 200, 12000, 10},
    {"plain four-pole low-pass", {5, 0, 0.5f, 0.3f}, 200, 12000, 100},
    {"plain band-stop below", {7, 0, 0.5f, 0.3f}, 200, 2636, 1.8},
    {"plain band-stop above", {7, 0, 0.5f, 0.3f}, 15000, 2636, 3},
    {"plain decimated band-pass below", {8, 0, 0.5f, 0.3f}, 2000, 200, 4},
    {"plain decimated band-pass above", {8, 0, 0.5f, 0.3f}, 2000, 12000, 10},
    {"plain decimated low-pass", {9, 0, 0.5f, 0.3f}, 200, 12000, 50},
    {"vowel high-pass", {0, 1, 0.5f, 0.3f}, 8000, 100, 20},
    {"vowel four-pole high-pass", {1, 1, 0.5f, 0.3f}, 8000, 200, 30},
    {"vowel band-pass at B", {2, 1, 0.5f, 0.3f}, 500, 100, 2.5},
    {"vowel band-pass at A", {2, 1, 0.5f, 0.3f}, 1500, 8000, 3},
    {"vowel four-pole band-pass below", {3, 1, 0.5f, 0.3f}, 1500, 100, 5},
    {"vowel four-pole band-pass above", {3, 1, 0.5f, 0.3f}, 1500, 8000, 5},
    {"vowel low-pass", {4, 1, 0.5f, 0.3f}, 100, 8000, 20},
    {"vowel four-pole low-pass", {5, 1, 0.5f, 0.3f}, 100, 8000, 500},
    {"vowel band-stop below", {7, 1, 0.5f, 0.3f}, 100, 1000, 3},
    {"vowel band-stop above", {7, 1, 0.5f, 0.3f}, 8000, 1000, 5},
    {"vowel decimated band-pass", {8, 1, 0.5f, 0.3f}, 500, 8000, 10},
    {"vowel decimated low-pass", {9, 1, 0.5f, 0.3f}, 100, 8000, 200},
};

TEST(VEXAFilterResponse, EachTypePassesAndStopsWhereItShould) {
    for (const ResponseCase& c : kCases) {
        const double pass = gain(c.lane, c.pass);
        const double stop = gain(c.lane, c.stop);
        EXPECT_GT(pass, c.ratio * stop) << c.what << ": " << pass << " at " << c.pass << " Hz, " << stop << " at "
                                        << c.stop << " Hz";
    }
}

TEST(VEXAFilterResponse, LowPassTypesPassLowFrequenciesAtUnity) {
    for (const Lane lane : {Lane{4, 0, 0.5f, 0.3f}, Lane{5, 0, 0.5f, 0.3f}, Lane{9, 0, 0.5f, 0.3f}}) {
        EXPECT_NEAR(gain(lane, 200.0), 1.0, 0.05) << lane.type;
    }
}

TEST(VEXAFilterResponse, CombPeaksAtItsRingingAndDipsAtTwiceIt) {
    const float cut300 = static_cast<float>(std::cbrt(300.0 / 16011.0) / 0.87 - 0.13);
    const Lane plain{6, 0, cut300, 0.9f};
    const double ring = ringing(plain);
    EXPECT_NEAR(ring, 300.0, 10.0);
    EXPECT_GT(gain(plain, ring), 4.0 * gain(plain, 2.0 * ring));
    EXPECT_GT(gain(plain, 3.0 * ring), 4.0 * gain(plain, 2.0 * ring));   // odd harmonics ring too
    // vowel mode: one comb at each formant (A = 1500 Hz, B = 500 Hz)
    const Lane vowel{6, 1, 0.5f, 0.9f};
    EXPECT_GT(gain(vowel, 478.0), 3.0 * gain(vowel, 956.0));
    EXPECT_GT(gain(vowel, 1434.0), 3.0 * gain(vowel, 2868.0));
}

TEST(VEXAFilterResponse, BandPassFollowsTheCutoff) {
    for (double hz : {500.0, 1000.0, 4000.0}) {
        const float cut = static_cast<float>(std::cbrt(hz / 16011.0) / 0.87 - 0.13);
        const Lane lane{2, 0, cut, 0.8f};
        EXPECT_NEAR(ringing(lane), hz, hz * 0.06) << hz;
    }
}

} // namespace
