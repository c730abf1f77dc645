/*
 * Checks a filter that blends low, band and high parts, both through its fields and by measuring
 * the sound it makes. For the sound, cutoffFor turns a frequency into a knob value, a Setting
 * carries the knobs, filtered runs a signal through a newly built filter, and levelThrough reads
 * the level of one sine from the result. Each such run has its own driver and filter, so no
 * ringing carries over from one measurement to the next. Other tests keep one filter alive on
 * purpose, to see what a mode change or a reset leaves behind.
 */
#include "Kx3StateFilter.h"
#include "KxEffectDriver.h"
#include "KxSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

using namespace kxtest;

namespace {

const float kRates[] = {44100.0f, 48000.0f, 96000.0f};

// The Cutoff value whose squared scale puts the filter's centre at hz.
float cutoffFor(double hz, double rate) {
    // Inverts f = (0.98 x cutoff + 0.008) squared, where f = 2 sin(pi x hz / rate). For 1000 Hz at
    // 44100 Hz, f is about 0.1424, its root 0.3773 and the knob value about 0.377.
    const double f = 2.0 * std::sin(std::numbers::pi * hz / rate);
    return static_cast<float>((std::sqrt(f) - 0.008) / 0.98);
}

// Knob values from 0 to 1, with type running from low at 0 through band at 0.5 to high at 1. Mode
// 0 is the squared cutoff scale, the only one cutoffFor is valid for.
struct Setting {
    float cutoff;
    float resonance;
    float type;
    int mode = 0;
};

// The input through the filter, fully wet, in calls of 512 frames.
Signal filtered(float rate, const Setting& s, const Signal& in) {
    KxEffectDriver d(rate);
    Kx3StateFilter filter(2, d.info);
    // The mode goes in before Cutoff, because the coefficient is worked out when Cutoff is set. In
    // the other order a note mode setting would still run on the squared scale.
    filter.setAttribute(0, s.mode);
    filter.setParameter(1, s.resonance);
    filter.setParameter(2, s.type);
    filter.setParameter(0, s.cutoff);
    Signal left = in, right = in;
    // The last call takes what is left: 22050 frames make 43 calls of 512 and one of 34.
    for (size_t i = 0; i < in.size(); i += 512)
        filter.blockprocessWet(left.data() + i, right.data() + i, static_cast<int>(std::min<size_t>(512, in.size() - i)));
    return left;
}

// Level of a steady sine through the filter, measured over its second half.
double levelThrough(float rate, const Setting& s, double hz, float amplitude = 1.0f) {
    // Half a second of sine, of which the first quarter second is thrown away so that the filter's
    // onset does not count towards the level.
    const size_t n = static_cast<size_t>(rate / 2);
    const Signal out = filtered(rate, s, sine(n, hz, rate, amplitude));
    return toneLevel(Signal(out.begin() + static_cast<long>(n / 2), out.end()), hz, rate);
}

} // namespace

TEST(Kx3StateFilter, IsBuiltSilentWithItsNames) {
    KxEffectDriver d;
    Kx3StateFilter filter(2, d.info);
    EXPECT_STREQ(filter.name, "SVF Filter");
    EXPECT_STREQ(filter.getParameterName(0u), "Cutoff");
    EXPECT_STREQ(filter.getParameterName(1u), "Resonance");
    EXPECT_STREQ(filter.getParameterName(2u), "Filter type");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(filter.values[i], 0.0f);
        EXPECT_EQ(filter.getDefaultValue(i), 0.5f);
    }
    // Exactly 0 is a state that only construction gives here: Cutoff at 0 already yields 0.008
    // squared, or 0.000064.
    EXPECT_EQ(filter.f, 0.0);
    EXPECT_EQ(filter.mode, 0);
    // The six states, the spare and the three gains.
    EXPECT_EQ(d.memory.entries.size(), 10u);
}

TEST(Kx3StateFilter, DerivesGainsDampingAndCoefficientAsTheKnobsSay) {
    struct Case {
        unsigned index;
        float value;
        double low, band, high;  // index 2
        double q;                // index 1
        double f;                // index 0
    };
    // NaN fills the columns a row does not use. The loop reads only the columns that belong to the
    // row's index, so these never reach a comparison.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Low falls as 1 - 2t and high rises as 2t - 1, while band is a triangle between 0.25 and
    // 0.75. At 0.375 that gives low 0.25 and band 0.5. Damping is 1 minus Resonance, except that
    // Resonance 0 gives 0.99.
    const Case cases[] = {
        {2, 0.0f, 1.0, 0.0, 0.0, nan, nan},  {2, 0.25f, 0.5, 0.0, 0.0, nan, nan},
        {2, 0.5f, 0.0, 1.0, 0.0, nan, nan},  {2, 0.75f, 0.0, 0.0, 0.5, nan, nan},
        {2, 1.0f, 0.0, 0.0, 1.0, nan, nan},  {2, 0.375f, 0.25, 0.5, 0.0, nan, nan},
        {1, 1.0f, nan, nan, nan, 0.0, nan},  {1, 0.0f, nan, nan, nan, 0.99, nan},
        {1, 0.5f, nan, nan, nan, 0.5, nan},  {0, 0.0f, nan, nan, nan, nan, 0.000064},
        {0, 1.0f, nan, nan, nan, nan, 0.988 * 0.988},
    };
    KxEffectDriver d;
    Kx3StateFilter filter(2, d.info);
    for (const Case& c : cases) {
        filter.setParameter(c.index, c.value);
        if (c.index == 2) {
            EXPECT_DOUBLE_EQ(filter.lowGain, c.low) << c.value;
            EXPECT_DOUBLE_EQ(filter.bandGain, c.band) << c.value;
            EXPECT_DOUBLE_EQ(filter.highGain, c.high) << c.value;
        } else if (c.index == 1) {
            EXPECT_NEAR(filter.q, c.q, 1e-7) << c.value;
        } else {
            EXPECT_NEAR(filter.f, c.f, 1e-7) << c.value;
        }
    }
}

TEST(Kx3StateFilter, ShowsPercentagesAndTheTypeByName) {
    struct Case {
        unsigned index;
        float value;
        const char* text;
    };
    // The names change at 0.25 and 0.75, and each bound belongs to the upper name. A type outside
    // 0 to 1, a NaN or an unknown index must leave the caller's buffer as it was.
    const Case cases[] = {
        {0, 0.5f, "50.00"}, {1, 0.123f, "12.30"}, {2, 0.0f, "LOW"},  {2, 0.24f, "LOW"},
        {2, 0.25f, "BAND"}, {2, 0.5f, "BAND"},    {2, 0.75f, "HIGH"}, {2, 1.0f, "HIGH"},
        {2, 1.5f, "untouched"}, {2, -1.0f, "untouched"}, {2, std::numeric_limits<float>::quiet_NaN(), "untouched"},
        {3, 0.5f, "untouched"},
    };
    KxEffectDriver d;
    Kx3StateFilter filter(2, d.info);
    for (const Case& c : cases) {
        // The buffer is filled anew for each case, so text from an earlier case cannot pass for a
        // result.
        char text[KxEffect::kTextSize] = "untouched";
        filter.getParameterValueString(c.index, c.value, text);
        EXPECT_STREQ(text, c.text) << c.index << " " << c.value;
    }
}

TEST(Kx3StateFilter, PassesAndStopsWhereItsTypeSays) {
    for (float rate : kRates) {
        const float cutoff = cutoffFor(1000.0, rate);
        const Setting low{cutoff, 0.3f, 0.0f}, band{cutoff, 0.3f, 0.5f}, high{cutoff, 0.3f, 1.0f};
        // The bounds follow the slopes of a two-pole filter. Ten times above the centre the low
        // part is down to about 1/100, and at 1/20 of the centre the high part is near 1/400. The
        // band part falls only in proportion, to about 1/20 and 1/10, hence its looser limits.
        EXPECT_NEAR(levelThrough(rate, low, 50.0), 1.0, 0.02) << rate;
        EXPECT_LT(levelThrough(rate, low, 10000.0), 0.02) << rate;
        EXPECT_NEAR(levelThrough(rate, high, 10000.0), 1.0, 0.1) << rate;
        EXPECT_LT(levelThrough(rate, high, 50.0), 0.01) << rate;
        EXPECT_LT(levelThrough(rate, band, 50.0), 0.1) << rate;
        EXPECT_LT(levelThrough(rate, band, 10000.0), 0.15) << rate;
        // The band part peaks at the centre, 1/q above the input.
        EXPECT_NEAR(levelThrough(rate, band, 1000.0), 1.0 / 0.7, 0.05) << rate;
        // Noise through a narrow band comes out at its centre.
        const Setting narrow{cutoff, 0.95f, 0.5f};
        // Resonance 0.95 leaves q at 0.05, a band about 50 Hz wide around 1000 Hz.
        EXPECT_NEAR(dominantFrequency(filtered(rate, narrow, noise(65536, 4, 0.5f)), rate), 1000.0, 20.0) << rate;
    }
}

TEST(Kx3StateFilter, InNoteModeCentresOnTheNotesFrequency) {
    for (float rate : kRates) {
        KxEffectDriver probe(rate);
        for (float v : {0.3f, 0.54623f, 0.7f}) {
            // Repeats the note scale by hand: 0.3 gives x = 74.354, which is note 74 plus 0.354 of
            // the step stored with it. The value 0.54623 lands just below 105, so it tests a
            // fraction close to 1 on note 104.
            const float c = 0.98f * v + 0.008f;
            const float x = 127.0f * c + 36.0f;
            const int n = static_cast<int>(x);
            const double hz = probe.info.noteTable[n].frequency + (x - static_cast<float>(n)) * probe.info.noteTable[n].difference;
            // A narrow band (q = 0.1): loudest at the note, 1/q above the input, and
            // quieter a semitone to either side.
            const Setting narrow{v, 0.9f, 0.5f, Kx3StateFilter::kNoteMode};
            // An amplitude of 0.1 times the peak gain of 1/q = 10 gives the expected level of 1.
            const double centre = levelThrough(rate, narrow, hz, 0.1f);
            EXPECT_NEAR(centre, 1.0, 0.1) << rate << " Hz, cutoff " << v;
            // 1.0594631 is the twelfth root of 2, one equal-tempered semitone.
            EXPECT_LT(levelThrough(rate, narrow, hz * 1.0594631, 0.1f), centre) << rate << " Hz, cutoff " << v;
            EXPECT_LT(levelThrough(rate, narrow, hz / 1.0594631, 0.1f), centre)
                << rate << " Hz, cutoff " << v;
        }
    }
}

TEST(Kx3StateFilter, TheModeIsTakenUpWhenCutoffIsSetAgain) {
    KxEffectDriver d;
    Kx3StateFilter filter(2, d.info);
    filter.setParameter(0, 0.5f);
    const double squared = filter.f;
    filter.setAttribute(0, Kx3StateFilter::kNoteMode);
    EXPECT_EQ(filter.f, squared);
    // The same value is set again on purpose: the setter must recompute even when the knob has not
    // moved, or the new mode would not be taken up.
    filter.setParameter(0, 0.5f);
    EXPECT_NE(filter.f, squared);
}

TEST(Kx3StateFilter, AfterResetWithoutNewParametersTheWetOutputIsZero) {
    KxEffectDriver d;
    Kx3StateFilter filter(2, d.info);
    for (unsigned i = 0; i < 3; ++i) filter.setParameter(i, 0.4f);
    Signal left = noise(512, 1), right = noise(512, 2);
    filter.blockprocessWet(left.data(), right.data(), 512);
    // Shows that the filter was sounding, so the zeros further down come from the reset and not
    // from a filter that was silent all along.
    EXPECT_GT(peak(left), 0.0f);
    filter.reset();
    left = noise(512, 1);
    right = noise(512, 2);
    filter.blockprocessWet(left.data(), right.data(), 512);
    EXPECT_EQ(peak(left), 0.0f);
    EXPECT_EQ(peak(right), 0.0f);
}

TEST(Kx3StateFilter, MixesDryAndWetInBlockprocess) {
    KxEffectDriver d;
    // The filter carries state from sample to sample, so the wet signal comes from a second one
    // with equal settings. Running the first one twice would begin the second run from different
    // states.
    Kx3StateFilter filter(2, d.info), twin(3, d.info);
    for (unsigned i = 0; i < 3; ++i) {
        filter.setParameter(i, 0.4f);
        twin.setParameter(i, 0.4f);
    }
    // The mix keeps equal power: the dry gain is sqrt(0.75), about 0.866, and the wet gain
    // sqrt(0.25) = 0.5.
    filter.setdrywet(0.25f);
    const Signal in = noise(256, 9, 0.5f);
    Signal left = in, right = in, wetL = in, wetR = in;
    filter.blockprocess(left.data(), right.data(), 256);
    twin.blockprocessWet(wetL.data(), wetR.data(), 256);
    for (size_t i = 0; i < in.size(); ++i)
        EXPECT_FLOAT_EQ(left[i], in[i] * std::sqrt(0.75f) + wetL[i] * 0.5f) << i;
}

TEST(Kx3StateFilter, UndampedItRingsButStaysBoundedWhateverItIsFed) {
    for (float rate : kRates)
        for (float type : {0.0f, 0.5f, 1.0f}) {
            const float cutoff = cutoffFor(1000.0, rate);
            const Setting undamped{cutoff, 1.0f, type};
            const Signal fed = filtered(rate, undamped, noise(static_cast<size_t>(rate) * 3, 7, 1.0f));
            // A sine at the centre is the hardest case. With q at 0 a purely linear resonator
            // would grow for as long as it is fed, so a bound of 6 after three seconds holds only
            // if the filter limits itself.
            const Signal held = filtered(rate, undamped, sine(static_cast<size_t>(rate) * 3, 1000.0, rate));
            EXPECT_TRUE(allFinite(fed));
            EXPECT_LT(peak(fed), 6.0f) << rate << " " << type;
            EXPECT_LT(peak(held), 6.0f) << rate << " " << type;
            // Still ringing at its centre a second after the input stops.
            Signal burst = noise(static_cast<size_t>(rate) * 2, 8, 0.5f);
            std::fill(burst.begin() + static_cast<long>(rate), burst.end(), 0.0f);
            // The ring is always taken from the band output, whatever type the loop is on, since
            // that is the part that peaks at the centre.
            const Signal ring = filtered(rate, Setting{cutoff, 1.0f, 0.5f}, burst);
            const Signal tail(ring.end() - 8192, ring.end());
            EXPECT_GT(rms(tail), 0.01) << rate;
            EXPECT_NEAR(dominantFrequency(tail, rate), 1000.0, 15.0) << rate;
        }
}
