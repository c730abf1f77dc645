#include "KxBsmallfilter.h"
#include "KxDelay.h"
#include "KxEffectDriver.h"
#include "KxEffectMeasures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace kxtest;

namespace {

// The library delay as its owner runs it: clocked every tick, fully wet (no dry share).
KxDelay& buildDelay(KxEffectDriver& d, int mode, bool gliding) {
    KxDelay& fx = d.emplace<KxDelay>(KxLaneCalls(), 311, d.info);
    fx.setAttribute(0, mode);
    fx.setAttribute(-1, gliding ? 1 : 0);
    return fx;
}

// A flat echo path: no feedback, no cross-mix, no filtering.
KxDelay& buildEcho(KxEffectDriver& d, int mode, float delay, bool gliding) {
    KxDelay& fx = buildDelay(d, mode, gliding);
    d.setParameter(0, delay);
    d.setParameter(1, 0.0f);
    d.setParameter(2, 0.0f);
    d.setParameter(3, 0.0f);
    return fx;
}

// Samples from an impulse to its first echo in the left output.
long measuredEcho(KxEffectDriver& d, size_t longest) {
    const size_t at = 64;
    const StereoSignal out = render(d, impulse(at + longest + 256, at), impulse(at + longest + 256, at));
    const long echo = firstAbove(out.left, 0.5f, at + 1);
    return echo < 0 ? -1 : echo - static_cast<long>(at);
}

// The period in samples that a note-period Delay value gives at the context's rate.
long notePeriod(const KxEffectDriver& d, float v) {
    const float x = 126.0f * v + 36.5f;
    const int n = static_cast<int>(x);
    const float hz = d.info.noteTable[n].frequency + (x - static_cast<float>(n)) * d.info.noteTable[n].difference;
    return static_cast<long>(d.info.sampleRate / hz);
}

} // namespace

TEST(KxDelay, IsBuiltWithItsNameParametersAndRegistrations) {
    KxEffectDriver d;
    const size_t entries = d.memory.entries.size();
    {
        KxDelay fx(7, d.info);
        EXPECT_STREQ(fx.name, "Delay");
        const char* names[] = {"Delay", "Feedback", "Width", "Cutoff"};
        for (unsigned i = 0; i < 4; ++i) {
            EXPECT_STREQ(fx.getParameterName(i), names[i]);
            EXPECT_EQ(fx.getDefaultValue(static_cast<int>(i)), 0.5f);
            EXPECT_EQ(fx.values[i].load(), 0.0f);
        }
        EXPECT_EQ(fx.glide, 1);
        EXPECT_EQ(fx.timeMode, 0);
        EXPECT_EQ(fx.size, 88200u);
        EXPECT_EQ(fx.capacity, 88200u);
        EXPECT_EQ(fx.delayLength, 0u);
        EXPECT_EQ(fx.feedback, 0.5f);
        EXPECT_TRUE(fx.needsClock());
        EXPECT_EQ(fx.filterL->q, static_cast<double>(0.89f));
        EXPECT_EQ(fx.filterL->output, &fx.filterL->high);
        EXPECT_EQ(fx.filterR->f, 0.0);
        // Two rings and three states of each filter.
        EXPECT_EQ(d.memory.entries.size(), entries + 8);
        EXPECT_TRUE(d.tempoListeners.isInside(&fx));
    }
    EXPECT_EQ(d.memory.entries.size(), entries);
    EXPECT_TRUE(d.tempoListeners.clients.empty());
}

struct EchoCase {
    int mode;
    float value;
    long samples;  // at 120 BPM and 44.1 kHz: a beat is 22050 samples, the bar 88200
};

TEST(KxDelay, EchoesAfterTheTimeOfItsModeAt120BpmAnd44100Hz) {
    const EchoCase cases[] = {
        // Free: a share of the bar, at least 128 samples, at most N - 1.
        {0, 0.0f, 128},
        {0, 1.0f, 88199},
        {0, 0.5f, 44099},
        {0, 0.001f, 128},
        // Synced rows 0 (1/32 beat) to 14 (4 beats, one short of the bar); odd rows are
        // 1.5 times the straight row below them.
        {1, 0.0f / 14, 689},
        {1, 1.0f / 14, 1033},
        {1, 2.0f / 14, 1378},
        {1, 3.0f / 14, 2067},
        {1, 4.0f / 14, 2756},
        {1, 5.0f / 14, 4134},
        {1, 6.0f / 14, 5512},
        {1, 7.0f / 14, 8268},
        {1, 8.0f / 14, 11025},
        {1, 9.0f / 14, 16537},
        {1, 10.0f / 14, 22050},
        {1, 11.0f / 14, 33075},
        {1, 12.0f / 14, 44100},
        {1, 13.0f / 14, 66150},
        {1, 14.0f / 14, 88199},
    };
    for (const EchoCase& c : cases) {
        KxEffectDriver d;
        buildEcho(d, c.mode, c.value, false);
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " value " << c.value);
        EXPECT_EQ(measuredEcho(d, static_cast<size_t>(c.samples)), c.samples);
    }
    // Each odd row against 1.5 times the exact straight row below it.
    for (int k = 1; k < 14; k += 2) {
        const double straight = 22050.0 * std::ldexp(0.03125, k / 2);
        EXPECT_EQ(static_cast<long>(cases[4 + k].samples), static_cast<long>(1.5 * straight)) << k;
    }
}

TEST(KxDelay, NotePeriodModeEchoesAfterThePeriodItsFormulaGives) {
    struct NoteCase {
        float value;
        const char* text;
    };
    const NoteCase cases[] = {{0.5f, "D#3"}, {0.0f, "C-2"}, {1.0f, "F#8"}, {69.0f / 126.0f, "A3"}};
    for (const NoteCase& c : cases) {
        KxEffectDriver d;
        KxDelay& fx = buildEcho(d, 2, c.value, false);
        const long period = notePeriod(d, c.value);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(measuredEcho(d, static_cast<size_t>(period)), period);
        EXPECT_EQ(static_cast<long>(fx.delayLength), period);
        char text[32] = "";
        fx.getParameterValueString(0, c.value, text);
        EXPECT_STREQ(text, c.text);
    }
    // D#3 by the formula lies half a semitone above the note: x = 99.5.
    KxEffectDriver d;
    EXPECT_EQ(notePeriod(d, 0.5f), 137);
    EXPECT_EQ(notePeriod(d, 0.0f), 5238);
}

TEST(KxDelay, ShowsSyncedRowsNoteNamesAndPercentages) {
    const char* rows[] = {"1/128", "1/64 T", "1/64", "1/32 T", "1/32", "1/16 T", "1/16", "1/8 T",
                          "1/8",   "1/4 T",  "1/4",  "1/2 T",  "1/2",  "1/1",    "1/1"};
    KxEffectDriver d;
    KxDelay& fx = buildDelay(d, 1, true);
    char text[32] = "";
    for (int k = 0; k < 15; ++k) {
        fx.getParameterValueString(0, static_cast<float>(k) / 14.0f, text);
        EXPECT_STREQ(text, rows[k]) << k;
    }
    for (float outside : {1.1f, -0.2f, std::nanf("")}) {
        std::strcpy(text, "kept");
        fx.getParameterValueString(0, outside, text);
        EXPECT_STREQ(text, "kept") << outside;
    }
    fx.getParameterValueString(1, 0.5f, text);
    EXPECT_STREQ(text, "50.00 %");
    EXPECT_EQ(fx.getNumSteps(0, 0), 0.0f);
    fx.setAttribute(0, 2);
    EXPECT_EQ(fx.getNumSteps(0, 0), 127.0f);
    EXPECT_EQ(fx.getNumSteps(1, 0), 0.0f);
    fx.getParameterValueString(0, 2.0f, text);
    EXPECT_STREQ(text, "F#8");
    fx.setAttribute(0, 0);
    fx.getParameterValueString(0, 0.5f, text);
    EXPECT_STREQ(text, "50.00 %");
    fx.getParameterValueString(3, 0.25f, text);
    EXPECT_STREQ(text, "25.00 %");
    std::strcpy(text, "kept");
    fx.getParameterValueString(4, 0.25f, text);
    EXPECT_STREQ(text, "kept");
}

TEST(KxDelay, CutoffAboveOneIsIgnoredAndCutoffZeroLeavesTheEchoUnfiltered) {
    KxEffectDriver d;
    KxDelay& fx = buildEcho(d, 0, 0.0f, false);
    const StereoSignal flat = render(d, impulse(512, 10), impulse(512, 10));
    EXPECT_FLOAT_EQ(flat.left[10 + 128], 1.0f);
    EXPECT_FLOAT_EQ(flat.right[10 + 128], 1.0f);
    d.setParameter(3, 0.5f);
    EXPECT_EQ(fx.filterL->f, 0.0625);
    EXPECT_EQ(fx.filterR->f, 0.0625);
    for (float above : {1.2f, 3.0f, -1.5f, std::nanf("")}) {
        d.setParameter(3, above);
        EXPECT_EQ(fx.filterL->f, 0.0625) << above;
    }
    d.setParameter(3, 1.0f);
    EXPECT_EQ(fx.filterL->f, 1.0);
    // A high-pass at 0.0625: a steady tone far below it is nearly gone from the echo.
    d.setParameter(3, 0.5f);
    const Signal low = sine(16384, 20.0, 44100.0, 0.5f);
    const StereoSignal out = render(d, low, low);
    const Signal tail(out.left.begin() + 8192, out.left.end());
    EXPECT_LT(rms(tail), 0.05 * rms(low));
}

TEST(KxDelay, WidthOneSwapsTheWetChannelsAndHalfSendsTheirMeanToBoth) {
    for (float width : {1.0f, 0.5f, 0.0f}) {
        KxEffectDriver d;
        buildEcho(d, 0, 0.0f, false);
        d.setParameter(2, width);
        const StereoSignal out = render(d, impulse(512, 10), silence(512));
        SCOPED_TRACE(width);
        EXPECT_NEAR(out.left[10 + 128], 1.0f - width, 1e-6f);
        EXPECT_NEAR(out.right[10 + 128], width, 1e-6f);
    }
}

TEST(KxDelay, WithGlideANewTimeKeepsTheReadPositionAndChangesTheSpeed) {
    KxEffectDriver d;
    KxDelay& fx = buildEcho(d, 0, 0.25f, true);
    render(d, silence(4 * 88200), silence(4 * 88200));
    ASSERT_EQ(fx.delayLength, 22049u);
    // The head has settled on the distance.
    EXPECT_NEAR(fx.writeIndex - fx.readPosition + (fx.readPosition > fx.writeIndex ? 88200 : 0), 22049.0, 1.0);
    const double before = fx.readPosition;
    d.setParameter(0, 0.5f);
    fx.setsize(0.5f);
    EXPECT_EQ(fx.delayLength, 44099u);
    EXPECT_EQ(fx.readPosition, before);
    float distance = static_cast<float>(fx.writeIndex - before);
    if (distance < 0.0f) distance += 88200.0f;
    EXPECT_FLOAT_EQ(fx.readSpeed, (distance + 64.0f) / (44099.0f + 64.0f));
    EXPECT_LT(fx.readSpeed, 1.0f);
    // An impulse right after the change comes back between the old and the new time,
    // and once the head has travelled, exactly at the new one (within the settling).
    const long early = measuredEcho(d, 44099);
    EXPECT_GT(early, 22049);
    EXPECT_LT(early, 44099);
    render(d, silence(6 * 88200), silence(6 * 88200));
    EXPECT_NEAR(static_cast<double>(measuredEcho(d, 44099)), 44099.0, 1.0);
}

TEST(KxDelay, WithoutGlideANewTimeJumpsAtOnce) {
    KxEffectDriver d;
    KxDelay& fx = buildEcho(d, 0, 0.25f, false);
    render(d, silence(30000), silence(30000));
    d.setParameter(0, 0.5f);
    fx.setsize(0.5f);
    double distance = fx.writeIndex - fx.readPosition;
    if (distance < 0.0) distance += 88200.0;
    EXPECT_EQ(distance, 44099.0);
    EXPECT_EQ(fx.readSpeed, 1.0f);
    EXPECT_EQ(measuredEcho(d, 44099), 44099);
}

// Synced, with glide: the buffered echo is resampled to the new length at the change.
TEST(KxDelay, ASyncedChangeResamplesTheBufferedEchoToTheNewLength) {
    {
        // Growing from 1/8 (11025) to 1/4 (22050): an impulse 5000 samples old is
        // stretched to 10000 samples old and two samples wide.
        KxEffectDriver d;
        buildEcho(d, 1, 8.0f / 14, true);
        const StereoSignal before = render(d, impulse(5120, 120), impulse(5120, 120));
        EXPECT_LT(peak(before.left), 1e-6f);
        d.setParameter(0, 10.0f / 14);
        const StereoSignal after = render(d, silence(30000), silence(30000));
        EXPECT_EQ(firstAbove(after.left, 0.5f), 12050);
        EXPECT_FLOAT_EQ(after.left[12051], 1.0f);
        EXPECT_LT(std::fabs(after.left[12052]), 1e-6f);
        EXPECT_EQ(firstAbove(after.right, 0.5f), 12050);
    }
    {
        // Shrinking from 1/4 (22050) to 1/8 (11025): an impulse 10001 samples old is
        // compressed to 5001 samples old.
        KxEffectDriver d;
        buildEcho(d, 1, 10.0f / 14, true);
        render(d, impulse(10112, 111), impulse(10112, 111));
        d.setParameter(0, 8.0f / 14);
        const StereoSignal after = render(d, silence(30000), silence(30000));
        EXPECT_EQ(firstAbove(after.left, 0.5f), 11025 - 5001);
        EXPECT_LT(peak(after.left.data() + 6025, 20000), 1e-6f);
    }
    {
        // Without glide the buffer stays: the echo comes when the impulse is 22050 old.
        KxEffectDriver d;
        buildEcho(d, 1, 8.0f / 14, false);
        render(d, impulse(5120, 120), impulse(5120, 120));
        d.setParameter(0, 10.0f / 14);
        const StereoSignal after = render(d, silence(30000), silence(30000));
        EXPECT_EQ(firstAbove(after.left, 0.5f), 22050 - 5000);
    }
}

TEST(KxDelay, ATempoThatShrinksTheBarKeepsTheRingsAndOneThatGrowsItReallocatesThem) {
    KxEffectDriver d;
    KxDelay& fx = buildEcho(d, 0, 1.0f, false);
    render(d, impulse(4096, 100), impulse(4096, 100));
    const float* ring = fx.ringL.data;
    ASSERT_EQ(fx.ringL.data[100], 1.0f + 1e-10f);
    d.setTempo(130.0);
    EXPECT_EQ(fx.size, static_cast<std::uint32_t>(4.0f * d.info.samplesPerBeat));
    EXPECT_LT(fx.size, 88200u);
    EXPECT_EQ(fx.capacity, 88200u);
    EXPECT_EQ(fx.ringL.data, ring);
    EXPECT_EQ(fx.ringL.data[100], 1.0f + 1e-10f);
    EXPECT_EQ(fx.delayLength, fx.size - 1);
    EXPECT_LT(fx.writeIndex, fx.size);
    d.setTempo(120.0);
    EXPECT_EQ(fx.ringL.data, ring);
    d.setTempo(100.0);
    EXPECT_EQ(fx.size, 105840u);
    EXPECT_EQ(fx.capacity, 105840u);
    EXPECT_EQ(fx.ringL.capacity, 105840u);
    EXPECT_EQ(fx.ringL.data[100], 0.0f);
    EXPECT_EQ(fx.delayLength, 105839u);
    EXPECT_EQ(measuredEcho(d, 105839), 105839);
    // The slowest tempo a host sends here: a bar of 529200 samples per ring.
    d.setTempo(20.0);
    EXPECT_EQ(fx.capacity, 529200u);
    EXPECT_EQ(fx.ringR.capacity, 529200u);
}

TEST(KxDelay, TheWetOnlyPathGivesTheCrossMixedEchoWithItsFeedback) {
    KxEffectDriver d;
    KxDelay& fx = buildEcho(d, 0, 0.0f, false);
    d.setParameter(1, 0.5f);
    d.setParameter(2, 0.25f);
    fx.clock();
    std::vector<float> left(400, 0.0f), right(400, 0.0f);
    left[10] = 1.0f;
    fx.blockprocessWet(left.data(), right.data(), 400);
    EXPECT_EQ(left[10], 0.0f);
    EXPECT_FLOAT_EQ(left[138], 0.75f);
    EXPECT_FLOAT_EQ(right[138], 0.25f);
    EXPECT_FLOAT_EQ(left[266], 0.75f * 0.49f);
    EXPECT_FLOAT_EQ(right[266], 0.25f * 0.49f);
}
