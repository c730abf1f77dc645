/*
 * Renders known signals through a tonal delay lane and compares its output and inner state with
 * values worked out by hand. The delay time is picked as a musical note and becomes that note's
 * period in samples, so most tests build a lane, let its ramps settle, read targetDelay and then
 * look for echoes at that distance. The read head either jumps or glides to a new distance, and
 * the echo tests pick one of the two through buildEcho. Output levels are checked against the
 * lane's soft clip curve, x × (1 - |x| / 4).
 */
#include "KxBsmallfilter.h"
#include "KxEffectDriver.h"
#include "KxEffectMeasures.h"
#include "KxTonalDelay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace kxtest;

namespace {

// The tonal-delay lane as the engine prepares it on a rate change: reset,
// onSRATEChange, prepare, then the parameters.
KxTonalDelay& buildTonal(KxEffectDriver& d) {
    return d.emplace<KxTonalDelay>(KxLaneCalls().withDry(4), 188, d.info);
}

// Inverse of the parameter's scale: 127 notes, 0 to 126, spread evenly over 0 to 1, so note 63 is
// 0.5.
float delayValueForNote(int note) { return static_cast<float>(note) / 126.0f; }

// A fully wet lane (no dry signal) with a flat echo path (Cutoff 0).
KxTonalDelay& buildEcho(KxEffectDriver& d, float delay, float feedback, float width, bool gliding) {
    KxTonalDelay& fx = buildTonal(d);
    fx.setAttribute(-1, gliding ? 1 : 0);
    d.setDryLevel(0.0f);
    d.setParameter(0, delay);
    d.setParameter(1, feedback);
    d.setParameter(2, width);
    d.setParameter(3, 0.0f);
    return fx;
}

// Renders silence for a while so that the ramps (and a gliding read head) settle.
void settle(KxEffectDriver& d, size_t frames) {
    Signal l(frames, 0.0f), r(frames, 0.0f);
    d.process(l, r);
}

TEST(TonalDelay, IsNamedDelayWithItsFiveParameters) {
    KxEffectDriver d;
    KxTonalDelay& fx = buildTonal(d);
    EXPECT_STREQ(fx.name, "Delay");
    const char* names[5] = {"Delay", "Feedback", "Width", "Cutoff", "Level"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(fx.getParameterName(static_cast<unsigned>(i)), names[i]);
        EXPECT_EQ(fx.getDefaultValue(i), 0.5f);
        // Building the lane sets no parameter, so the stored values are still 0 although the
        // defaults are 0.5.
        EXPECT_EQ(fx.values[i], 0.0f);
    }
    EXPECT_EQ(fx.gliding, 1);
    EXPECT_EQ(fx.getNumSteps(0, 0), 127.0f);
    EXPECT_EQ(fx.getNumSteps(1, 0), 0.0f);
    EXPECT_TRUE(d.tempoListeners.isInside(&fx));
    // The filter keeps q as a double widened from a float, and 0.89f widened is not equal to the
    // double 0.89, hence the cast.
    EXPECT_EQ(fx.leftFilter->q, static_cast<double>(0.89f));
    // The output pointer refers to a member of the filter itself and selects its high-pass signal.
    EXPECT_EQ(fx.leftFilter->output, &fx.leftFilter->high);
}

struct NoteCase {
    float value;
    int note;
    const char* text;
    int samples;   // at 44.1 kHz
};

TEST(TonalDelay, DelayIsThePeriodOfTheNoteItNames) {
    const NoteCase cases[] = {
        {0.5f, 63, "D#3", 141},  {0.0f, 0, "C-2", 5393},      {1.0f, 126, "F#8", 3},
        {delayValueForNote(69), 69, "A3", 100},  {delayValueForNote(60), 60, "C3", 168},
        {delayValueForNote(57), 57, "A2", 200},  {delayValueForNote(12), 12, "C-1", 2696},
    };
    for (const NoteCase& c : cases) {
        KxEffectDriver d;
        KxTonalDelay& fx = buildTonal(d);
        SCOPED_TRACE(c.text);
        fx.setParameter(0, c.value);
        // The frequency table starts 36 entries below note 0, so note 63 reads entry 99. The
        // period is then cut to whole samples, not rounded.
        const float hz = d.info.noteTable[c.note + 36].frequency;
        EXPECT_EQ(fx.targetDelay, static_cast<int>(44100.0f / hz));
        EXPECT_EQ(fx.targetDelay, c.samples);
        char text[32] = "";
        fx.getParameterValueString(0, c.value, text);
        EXPECT_STREQ(text, c.text);
    }
}

TEST(TonalDelay, OtherValueTextsArePercentagesAndLevelLeavesTheText) {
    KxEffectDriver d;
    KxTonalDelay& fx = buildTonal(d);
    char text[32] = "";
    for (unsigned i = 1; i <= 3; ++i) {
        fx.getParameterValueString(i, 0.25f, text);
        EXPECT_STREQ(text, "25.00 %");
    }
    // A marker text shows that the call leaves the buffer untouched for Level.
    std::strcpy(text, "kept");
    fx.getParameterValueString(4, 0.25f, text);
    EXPECT_STREQ(text, "kept");
}

TEST(TonalDelay, JumpingHeadEchoesExactlyOnePeriodLater) {
    for (int note : {63, 69, 100, 0}) {
        KxEffectDriver d;
        KxTonalDelay& fx = buildEcho(d, delayValueForNote(note), 0.5f, 0.0f, false);
        settle(d, 256);
        const size_t period = static_cast<size_t>(fx.targetDelay);
        const StereoSignal out = render(d, impulse(2 * period + 64, 10, 0.5f), impulse(2 * period + 64, 10, 0.5f));
        SCOPED_TRACE(note);
        EXPECT_EQ(firstAbove(out.left, 1e-6f, 11), static_cast<long>(10 + period));
        // The search starts one sample past the first echo, so only the second can be found.
        EXPECT_EQ(firstAbove(out.left, 1e-6f, 11 + period), static_cast<long>(10 + 2 * period));
        // the wet level scales on the way in and out; the echo loses 0.97 × 0.5 per round
        const float first = 0.5f;
        // Clip curve on the first echo: 0.5 × (1 - 0.125) = 0.4375.
        EXPECT_FLOAT_EQ(out.left[10 + period], (1.0f - 0.25f * first) * first);
        const float second = first * 0.97f * 0.5f;
        // The second echo is 0.5 × 0.485 = 0.2425 before the clip and about 0.2278 after it.
        EXPECT_FLOAT_EQ(out.left[10 + 2 * period], (1.0f - 0.25f * second) * second);
    }
}

TEST(TonalDelay, GlidingHeadSettlesOnThePeriod) {
    for (int note : {63, 69, 40}) {
        KxEffectDriver d;
        KxTonalDelay& fx = buildEcho(d, delayValueForNote(note), 0.0f, 0.0f, true);
        settle(d, 44100);
        // The plain difference is the delay only while both heads are in the same pass of the
        // ring, so the settling time above matters.
        const float distance = static_cast<float>(fx.writeIndex) - fx.readPosition;
        SCOPED_TRACE(note);
        EXPECT_GE(distance, static_cast<float>(fx.targetDelay) - 1.0f);
        EXPECT_LT(distance, static_cast<float>(fx.targetDelay) + 2.0f);
        EXPECT_NEAR(fx.readSpeed, 1.0f, 0.01f);
        const StereoSignal out = render(d, impulse(fx.targetDelay + 64, 10), impulse(fx.targetDelay + 64, 10));
        const long echo = firstAbove(out.left, 1e-4f, 11) - 10;
        EXPECT_GE(echo, fx.targetDelay - 1);
        EXPECT_LE(echo, fx.targetDelay + 2);
    }
}

TEST(TonalDelay, ShorterNoteSpeedsTheReadHeadUntilTheDistanceMatches) {
    KxEffectDriver d;
    KxTonalDelay& fx = buildEcho(d, 0.5f, 0.0f, 0.0f, true);   // 141 samples
    settle(d, 22050);
    d.setParameter(0, 1.0f);                                     // 3 samples
    // Checked before another block is rendered: the parameter change alone must already raise the
    // speed.
    EXPECT_GT(fx.readSpeed, 1.0f);
    // each tick closes about 64 / (3 + 64) of the gap
    settle(d, 64 * 40);
    const float distance = static_cast<float>(fx.writeIndex) - fx.readPosition;
    EXPECT_GE(distance, 2.0f);
    EXPECT_LT(distance, 5.0f);
    // and a longer one slows it down, squared while the gap exceeds a tick
    d.setParameter(0, 0.0f);
    Signal l(64, 0.0f), r(64, 0.0f);
    d.process(l.data(), r.data(), 64);
    // The distance has to grow from about 3 to 5393 samples, so the head almost stands still:
    // below 0.02 it moves under 1.3 samples in a 64-sample tick.
    EXPECT_LT(fx.readSpeed, 0.02f);
}

TEST(TonalDelay, WidthOneSwapsTheEchoesBetweenChannels) {
    KxEffectDriver d;
    KxTonalDelay& fx = buildEcho(d, 0.5f, 0.0f, 1.0f, false);
    settle(d, 256);
    const size_t period = static_cast<size_t>(fx.targetDelay);
    const StereoSignal out = render(d, impulse(period + 64, 10), Signal(period + 64, 0.0f));
    // Only the left input carries the impulse, so at full width nothing may remain on the left,
    // not even a trace.
    EXPECT_EQ(peak(out.left), 0.0f);
    EXPECT_FLOAT_EQ(out.right[10 + period], 0.75f);
}

struct ClipCase {
    float in, out;
};

TEST(TonalDelay, OutputIsSoftClippedToPlusMinusOne) {
    const ClipCase cases[] = {{3.0f, 1.0f}, {-3.0f, -1.0f}, {2.0f, 1.0f}, {-2.5f, -1.0f},
                              {1.0f, 0.75f}, {0.5f, 0.4375f}, {-0.5f, -0.4375f}, {0.0f, 0.0f}};
    KxEffectDriver d;
    buildEcho(d, 0.5f, 0.0f, 0.0f, false);
    d.setDryLevel(1.0f);
    d.setMix(1e-6f);   // a trace of wet keeps the lane running
    settle(d, 256);
    for (const ClipCase& c : cases) {
        const StereoSignal out = render(d, Signal(64, c.in), Signal(64, c.in));
        EXPECT_NEAR(out.left[63], c.out, 1e-6) << c.in;
        // The curve is flat at ±2, where it reaches ±1, and larger inputs are clamped there first;
        // unclamped, 3 would give 0.75. The trace of wet therefore cannot show, and the match is
        // exact.
        if (std::fabs(c.in) >= 2.0f) {
            EXPECT_EQ(out.left[63], c.out);
            EXPECT_EQ(out.right[0], c.out);
        }
    }
}

TEST(TonalDelay, LaneOffIsNotEvenClipped) {
    KxEffectDriver d;
    buildEcho(d, 0.5f, 0.5f, 0.5f, true);
    d.setDryLevel(1.0f);
    d.setLevel(0.0f);
    settle(d, 256);
    const Signal in(256, 3.0f);
    const StereoSignal out = render(d, in, in);
    // An input of 3 would leave the clipper as 1, so equality proves that the lane is bypassed
    // once its level has faded out.
    EXPECT_EQ(out.left, in);
    EXPECT_EQ(out.right, in);
}

TEST(TonalDelay, ResetClearsLinesFiltersAndRampsButKeepsTheHeads) {
    KxEffectDriver d;
    KxTonalDelay& fx = buildEcho(d, 0.5f, 0.7f, 0.3f, true);
    d.setParameter(3, 0.8f);
    render(d, noise(4096, 1), noise(4096, 2));
    const float read = fx.readPosition;
    const int write = fx.writeIndex;
    fx.reset();
    EXPECT_EQ(fx.width, 0.0f);
    EXPECT_EQ(fx.oneMinusWidth, 1.0f);
    EXPECT_EQ(fx.targetDelay, 0);
    // Feedback goes back to 0.5, not to 0 like the delay and width.
    EXPECT_EQ(fx.feedback, 0.5f);
    EXPECT_EQ(fx.readSpeed, 1.0f);
    EXPECT_EQ(fx.wetLevel, 0.0f);
    EXPECT_EQ(fx.dryLevel, 0.0f);
    EXPECT_EQ(fx.leftFilter->f, 0.0);
    EXPECT_EQ(fx.rightFilter->band, 0.0);
    EXPECT_EQ(peak(fx.leftLine.data, KxTonalDelay::kLineLength), 0.0f);
    EXPECT_EQ(fx.readPosition, read);
    EXPECT_EQ(fx.writeIndex, write);
    // reset() has zeroed targetDelay, so the note must be set again before prepare(), which puts
    // the read head at 0 and the write head one delay ahead.
    fx.setParameter(0, 0.5f);
    EXPECT_TRUE(fx.prepare());
    EXPECT_EQ(fx.readPosition, 0.0f);
    EXPECT_EQ(fx.writeIndex, 141);
}

TEST(TonalDelay, CutoffSetsBothFiltersToItsFourthPower) {
    KxEffectDriver d;
    KxTonalDelay& fx = buildTonal(d);
    fx.setParameter(3, 0.5f);
    // 0.5 to the fourth power is 0.0625.
    EXPECT_EQ(fx.leftFilter->f, static_cast<double>(0.0625f));
    EXPECT_EQ(fx.rightFilter->f, static_cast<double>(0.0625f));
}

TEST(TonalDelay, LowestNotesStayInsideTheLineAtTheHighestRates) {
    KxEffectDriver d(192000.0f);
    KxTonalDelay& fx = buildEcho(d, 0.0f, 1.0f, 0.5f, true);
    // note 0 lasts 23484 samples at 192 kHz, the line 21576
    EXPECT_EQ(fx.targetDelay, KxTonalDelay::kLineLength - 2);
    // Note 1 is a semitone higher, about 22166 samples, and still hits the cap.
    d.setParameter(0, delayValueForNote(1));
    EXPECT_EQ(fx.targetDelay, KxTonalDelay::kLineLength - 2);
    const StereoSignal out = render(d, noise(96000, 3), noise(96000, 4));
    EXPECT_TRUE(allFinite(out.left));
    EXPECT_LE(peak(out.left), 1.0f);
}

} // namespace
