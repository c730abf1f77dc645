/*
 * Checks a detector that runs samples through a bank of filters, one per note, and at fixed
 * intervals decides which band's note is current. Some tests feed sines through the whole path
 * from filter to note. Others clear the filters, write band levels, the current note or the hold
 * counter straight into the detector's fields, and run a single decision on silence, so that the
 * choice is tested apart from the filtering. The hold counter matters to both kinds: until it
 * reaches kHoldDecisions, the note does not change.
 */
#include "KxEffectDriver.h"
#include "KxPitchDetector.h"
#include "KxSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace kxtest;

namespace {

// The note of band 0: band k stands for note 36 + k.
constexpr int kBase = 36;

// Every filter state, peak and level at rest, so a decision sees only what a test sets.
void quiet(KxPitchDetector& p) {
    // The current note, its level and the hold counter are left alone; a test that depends on them
    // sets them after this call.
    for (float* a : {p.bandPass, p.lowPass, p.highPass, p.peak, p.peakStep, p.bandLevel})
        std::fill(a, a + KxPitchDetector::kBands, 0.0f);
}

// Runs one decision on silence.
void decideOnSilence(KxPitchDetector& p) {
    // One full interval completes exactly one decision, provided the detector starts on an
    // interval boundary.
    const Signal zeros(KxPitchDetector::kDecisionInterval, 0.0f);
    p.analyse(zeros.data(), static_cast<int>(zeros.size()));
}

// The table starts at note -36, so note 36 is entry 72.
double bandHz(const KxEffectDriver& d, int note) { return d.info.noteTable[note + 36].frequency; }

} // namespace

TEST(KxPitchDetector, IsBuiltWithItsDefaultsAndTheFilterGridsDefinedOnce) {
    KxEffectDriver d;
    KxPitchDetector p(d.info, kBase);
    EXPECT_EQ(p.currentNote, kBase);
    EXPECT_EQ(p.selectMode, 2);
    EXPECT_FLOAT_EQ(p.resonance, 0.9964f);
    EXPECT_FLOAT_EQ(p.releaseMs, 109.5f);
    EXPECT_EQ(p.threshold, 1.0f);
    // Comparing addresses shows that the detector refers to the shared grids and holds no copy of
    // its own.
    EXPECT_EQ(&p.frequencyGrid, &s121FILTER1);
    EXPECT_EQ(&p.dampingGrid, &s121FILTER2);
    EXPECT_EQ(sftable146table.data(), get121Filter1());
    EXPECT_EQ(sftable183table.data(), get121Filter2());
    for (int i = 0; i < KxPitchDetector::kBands; ++i) {
        EXPECT_EQ(p.bandNote[i], static_cast<float>(kBase + i));
        EXPECT_FLOAT_EQ(p.bandFrequency[i], d.info.noteTable[kBase + i + 36].frequency);
        EXPECT_FLOAT_EQ(p.releaseRate[i], 1.0f / (109.5f * d.info.samplesPerMs + 1e-9f));
    }
    // A base note outside the frequency table is held inside it.
    EXPECT_EQ(KxPitchDetector(d.info, 200).baseNote, 94);
    EXPECT_EQ(KxPitchDetector(d.info, -99).baseNote, -36);
}

TEST(KxPitchDetector, ResonanceOneReadsTheUndampedRowAndZeroTheFirst) {
    KxEffectDriver d;
    KxPitchDetector p(d.info, kBase);
    struct Case {
        float resonance;
        int row;
    };
    for (const Case& c : {Case{1.0f, 10}, Case{0.0f, 0}}) {
        p.setParameter(0, c.resonance);
        for (int i = 0; i < KxPitchDetector::kBands; ++i) {
            // A grid row has 11 columns, and a band lies between columns b and b + 1 with weight w
            // towards the second. With row 10 and b = 3 the blend is of entries 113 and 114.
            const int b = static_cast<int>(p.gridBand[i]);
            const float w = p.gridWeight[i];
            const int e = 11 * c.row + b;
            const float f = s121FILTER1[e].value * (1.0f - w) + s121FILTER1[e + 1].value * w;
            const float q = s121FILTER2[e].value * (1.0f - w) + s121FILTER2[e + 1].value * w;
            EXPECT_NEAR(p.frequencyCoefficient[i], f, 1e-6f) << c.resonance << " band " << i;
            EXPECT_NEAR(p.dampingCoefficient[i], q, 1e-6f) << c.resonance << " band " << i;
        }
    }
    // Values outside 0..1 stay inside the grid.
    for (float v : {-3.0f, 7.0f, std::nanf("")}) {
        p.setParameter(0, v);
        for (float f : p.frequencyCoefficient) EXPECT_TRUE(std::isfinite(f));
    }
}

TEST(KxPitchDetector, HoldsTheBaseNoteFor61DecisionsThenFollowsASteadySine) {
    KxEffectDriver d;
    for (int k : {5, 19, 31}) {
        KxPitchDetector p(d.info, kBase);
        const Signal tone = sine(44100, bandHz(d, kBase + k), 44100.0, 0.5f);
        // 61 blocks of 32 samples make 1952, so the last block held here covers samples 1920 to
        // 1951. The call after the loop goes on at 1952, which keeps the sine free of a phase
        // jump.
        for (int decision = 1; decision <= KxPitchDetector::kHoldDecisions; ++decision) {
            p.analyse(tone.data() + (decision - 1) * 32, 32);
            ASSERT_EQ(p.currentNote, kBase) << "band " << k << ", decision " << decision;
        }
        p.analyse(tone.data() + 1952, static_cast<int>(tone.size()) - 1952);
        EXPECT_EQ(p.currentNote, kBase + k);
        // After a reset the new history holds the base note again, filters ringing.
        p.reset();
        p.analyse(tone.data(), 1952);
        EXPECT_EQ(p.currentNote, kBase);
        p.analyse(tone.data(), 22050);
        EXPECT_EQ(p.currentNote, kBase + k);
    }
}

TEST(KxPitchDetector, EqualLevelsChooseTheLowerBandAndASmallLeadDoesNotSwitch) {
    KxEffectDriver d;
    struct Case {
        int held;          // band of the current note
        float heldLevel;
        int other;
        float otherLevel;
        int expected;      // band afterwards
    };
    // The levels of 2 and more clear the default threshold of 1, so the outcome rests on the lead
    // over the held band. The cases place the lead needed for a switch between 0.05 and 0.15.
    const Case cases[] = {
        {0, 0.0f, 5, 2.0f, 5},    // a clear winner takes over
        {0, 0.0f, 9, 2.0f, 9},
        {3, 2.0f, 5, 2.05f, 3},   // a lead of 0.05 over the held band: kept
        {3, 2.0f, 5, 2.15f, 5},   // a lead of 0.15: switched
        {3, 2.0f, 1, 2.15f, 1},
    };
    for (const Case& c : cases) {
        KxPitchDetector p(d.info, kBase);
        quiet(p);
        p.currentNote = kBase + c.held;
        // Without this the hold would keep the note whatever the levels are.
        p.ticksSinceChange = KxPitchDetector::kHoldDecisions;
        p.bandLevel[c.held] = c.heldLevel;
        p.bandLevel[c.other] = c.otherLevel;
        decideOnSilence(p);
        EXPECT_EQ(p.currentNote, kBase + c.expected) << c.held << " vs " << c.other << " at " << c.otherLevel;
    }
    // Two bands at exactly the same level: the lower is the strongest.
    KxPitchDetector p(d.info, kBase);
    quiet(p);
    p.ticksSinceChange = KxPitchDetector::kHoldDecisions;
    p.bandLevel[7] = 3.0f;
    p.bandLevel[12] = 3.0f;
    decideOnSilence(p);
    EXPECT_EQ(p.currentNote, kBase + 7);
}

TEST(KxPitchDetector, LevelDecaySetsTheFactorPerDecisionAndSilenceKeepsTheNote) {
    KxEffectDriver d;
    struct Case {
        float decay;
        float factor;
    };
    // The factor is linear in the parameter: 0.8 + 0.5 * 0.199 = 0.8995. With the bands at rest
    // nothing raises the level again, so two decisions at decay 0 leave 0.8 * 0.8 = 0.64.
    for (const Case& c : {Case{1.0f, 0.999f}, Case{0.0f, 0.8f}, Case{0.5f, 0.8995f}}) {
        KxPitchDetector p(d.info, kBase);
        quiet(p);
        p.setParameter(3, c.decay);
        p.currentNote = kBase + 20;
        p.currentLevel = 1.0f;
        decideOnSilence(p);
        EXPECT_FLOAT_EQ(p.currentLevel, c.factor) << c.decay;
        decideOnSilence(p);
        EXPECT_FLOAT_EQ(p.currentLevel, c.factor * c.factor) << c.decay;
        // These run well past the 61 held decisions, so the note stays because no band exceeds the
        // threshold and not because of the hold.
        for (int i = 0; i < 200; ++i) decideOnSilence(p);
        EXPECT_EQ(p.currentNote, kBase + 20);
    }
}

TEST(KxPitchDetector, ABandCountsOnlyAboveTheThreshold) {
    KxEffectDriver d;
    KxPitchDetector p(d.info, kBase);
    quiet(p);
    p.ticksSinceChange = KxPitchDetector::kHoldDecisions;
    p.bandLevel[4] = 1.0f;  // at the threshold: not above it
    decideOnSilence(p);
    EXPECT_EQ(p.currentNote, kBase);
    // Band 4 is not set again: lowering the threshold is enough for the next decision to take it.
    // The refused decision before did not restart the hold.
    p.setParameter(2, 0.5f);
    decideOnSilence(p);
    EXPECT_EQ(p.currentNote, kBase + 4);
}

TEST(KxPitchDetector, ReleaseSetsTheTimeAPeakTakesToFall) {
    KxEffectDriver d;
    KxPitchDetector p(d.info, kBase);
    p.setParameter(1, 1.0f);
    EXPECT_FLOAT_EQ(p.releaseMs, 2000.0f);
    EXPECT_FLOAT_EQ(p.releaseRate[10], 1.0f / (2000.0f * d.info.samplesPerMs + 1e-9f));
    p.setParameter(1, 0.0f);
    EXPECT_FLOAT_EQ(p.releaseMs, 10.0f);
}

TEST(KxPitchDetector, InitClearsTheBankUntilItIsRecomputed) {
    KxEffectDriver d;
    KxPitchDetector p(d.info, kBase);
    const Signal tone = sine(4096, 440.0, 44100.0, 0.5f);
    p.analyse(tone.data(), 4096);
    p.setParameter(0, 0.5f);
    // init puts the parameters back to their defaults, here resonance from 0.5 to 0.9964, but
    // leaves the coefficients at 0. The bank needs calcinit and its parameters again before it
    // matches a new detector.
    p.init();
    for (float v : p.frequencyCoefficient) EXPECT_EQ(v, 0.0f);
    for (float v : p.bandPass) EXPECT_EQ(v, 0.0f);
    EXPECT_FLOAT_EQ(p.resonance, 0.9964f);
    p.calcinit(d.info);
    p.setParameter(0, 0.9964f);
    // Release runs linearly from 10 to 2000 ms, so 0.05 gives 10 + 0.05 * 1990 = 109.5, the
    // default time.
    p.setParameter(1, 0.05f);
    KxPitchDetector fresh(d.info, kBase);
    for (int i = 0; i < KxPitchDetector::kBands; ++i) {
        EXPECT_EQ(p.frequencyCoefficient[i], fresh.frequencyCoefficient[i]);
        EXPECT_EQ(p.releaseRate[i], fresh.releaseRate[i]);
    }
    // Nothing happens for an empty call.
    p.analyse(tone.data(), 0);
    EXPECT_EQ(p.tickCounter, 0);
}
