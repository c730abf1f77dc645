/*
 * Estimates the pitch of a mono signal with a bank of band-pass filters one semitone apart.
 * analyse() runs each sample through the bands and follows their peaks; at a fixed sample interval
 * decide() turns the peaks into smoothed levels and may move currentNote. The filter coefficients
 * are interpolated from two grids by frequency and resonance, so calcinit() must place the bands
 * on the grid before setParameter(0) blends the coefficients.
 */
#include "KxPitchDetector.h"

#include "KxSystemInfo.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kDefaultResonance = 0.9964f;
constexpr float kDefaultRelease = 0.05f;

// A parameter value held to 0..1, NaN as 0.
inline float unitValue(float v) { return v > 0.0f ? std::min(v, 1.0f) : 0.0f; }

} // namespace

KxPitchDetector::KxPitchDetector(KxSystemInfo& context, int base)
    : baseNote(std::clamp(base, -36, 94)), samplesPerMs(context.samplesPerMs), sampleRate(context.sampleRate) {
    for (int i = 0; i < kBands; ++i) bandNote[i] = static_cast<float>(baseNote + i);
    calcinit(context);
    setParameter(0, kDefaultResonance);
    releaseMs = kDefaultRelease * 1990.0f + 10.0f;
    setReleaseRates();
    selectMode = 2;
    currentNote = baseNote;
}

// Also zeroes the coefficients and grid positions, so calcinit() and then setParameter(0) have to
// follow before the bands respond again.
void KxPitchDetector::init() {
    for (float* a : {bandLevel, bandFrequency, gridBand, gridWeight, frequencyCoefficient, dampingCoefficient, bandPass,
                     lowPass, highPass, peak, peakStep, releaseRate})
        std::fill(a, a + kBands, 0.0f);
    gridRow = 0.0f;
    gridRowWeight = 0.0f;
    resonance = kDefaultResonance;
    releaseParameter = kDefaultRelease;
    releaseMs = 109.5f;
    threshold = 1.0f;
}

void KxPitchDetector::calcinit(KxSystemInfo& context) {
    const float rate = sampleRate;
    for (int i = 0; i < kBands; ++i) {
        // The note table starts at note -36: base note 24 puts band 0 at entry 60.
        const float position = bandNote[i] + 36.0f;
        const int k = std::clamp(static_cast<int>(position), 0, KxSystemInfo::kNoteTableSize - 1);
        const float u = position - static_cast<float>(k);
        const KxNoteEntry& entry = context.noteTable[k];
        bandFrequency[i] = entry.frequency + u * entry.difference;
        // Grid column position, 0 at 0 Hz and 10 at half the sample rate. 4000 Hz at 44.1 kHz
        // gives p = 1.814, column 1 and weight 0.814.
        const float p = bandFrequency[i] * 20.0f / rate;
        const int column = static_cast<int>(p - 0.5f);
        gridBand[i] = static_cast<float>(std::clamp(column, 0, 10));
        gridWeight[i] = column < 10 ? p - static_cast<float>(column) : 0.0f;
    }
}

void KxPitchDetector::setReleaseRates() {
    // Share of a peak lost per sample: 109.5 ms at 44.1 samples per ms is about 4829 samples. The
    // tiny addend keeps the divisor above 0.
    const float rate = 1.0f / (releaseMs * samplesPerMs + 1e-9f);
    std::fill(releaseRate, releaseRate + kBands, rate);
}

void KxPitchDetector::setParameter(int index, float value) {
    switch (index) {
    case 0: {
        const float v = unitValue(value);
        resonance = v;
        const float x = 10.0f * v;
        // The row stays at 9 or below, so the blend reaches no further than row 10: v = 1 gives x
        // = 10, row 9 and weight 1.
        const float r = std::trunc(x - 0.5f);
        gridRow = std::max(r, 0.0f);
        gridRowWeight = x - gridRow;
        const float t = gridRowWeight;
        const int row = static_cast<int>(gridRow);
        for (int i = 0; i < kBands; ++i) {
            const float w = gridWeight[i];
            corner_[i] = 11 * row + static_cast<int>(gridBand[i]);
            weights_[0][i] = (1.0f - t) * (1.0f - w);
            weights_[1][i] = (1.0f - t) * w;
            weights_[2][i] = t * (1.0f - w);
            weights_[3][i] = t * w;
        }
        for (int i = 0; i < kBands; ++i) {
            const int e = corner_[i];
            frequencyCoefficient[i] = frequencyGrid[e].value * weights_[0][i] + frequencyGrid[e + 1].value * weights_[1][i] +
                                      frequencyGrid[e + 11].value * weights_[2][i] +
                                      frequencyGrid[e + 12].value * weights_[3][i];
            dampingCoefficient[i] = dampingGrid[e].value * weights_[0][i] + dampingGrid[e + 1].value * weights_[1][i] +
                                    dampingGrid[e + 11].value * weights_[2][i] + dampingGrid[e + 12].value * weights_[3][i];
        }
        break;
    }
    case 1:
        releaseParameter = value;
        releaseMs = 10.0f + 1990.0f * unitValue(value);
        setReleaseRates();
        break;
    case 2:
        threshold = value;
        break;
    case 3:
        levelDecay = value;
        break;
    default:
        break;
    }
}

// Filter states and peaks are kept, so levels can rebuild from the next decision, while the note
// has to wait out the hold again.
void KxPitchDetector::reset() {
    currentLevel = 0.0f;
    std::fill(bandLevel, bandLevel + kBands, 0.0f);
    currentNote = baseNote;
    ticksSinceChange = 0;
}

void KxPitchDetector::analyse(const float* samples, int count) {
    for (int n = 0; n < count; ++n) {
        const float x = samples[n];
        for (int i = 0; i < kBands; ++i) {
            // Order matters: bp integrates the previous sample's high-pass, lp the new bp, and the
            // new high-pass needs both.
            const float bp = bandPass[i] + frequencyCoefficient[i] * highPass[i];
            const float lp = lowPass[i] + frequencyCoefficient[i] * bp;
            highPass[i] = x - lp - dampingCoefficient[i] * bp;
            bandPass[i] = bp;
            lowPass[i] = lp;
            // Only positive excursions are followed; a captured peak falls to zero
            // linearly within the release time.
            float p = peak[i] - peakStep[i];
            const bool capture = bp > p;
            // The fall step is fixed at capture, so a changed release time reaches a band with its
            // next peak.
            peakStep[i] = capture ? bp * releaseRate[i] : peakStep[i];
            p = capture ? bp : p;
            peak[i] = p < 0.0f ? 0.0f : p;
        }
        if (++tickCounter >= kDecisionInterval) {
            tickCounter = 0;
            decide();
        }
    }
}

void KxPitchDetector::decide() {
    const float limit = threshold;
    // Halfway smoothing: a steady peak of 0.8 lifts a level from 0 to 0.4, 0.6, 0.7. Bands at or
    // under the threshold keep their last level.
    for (int i = 0; i < kBands; ++i)
        if (peak[i] > limit) bandLevel[i] = (peak[i] + bandLevel[i]) * 0.5f;

    int first = -1, last = -1, strongest = -1;
    float best = 0.0f;
    for (int i = 0; i < kBands; ++i) {
        if (!(bandLevel[i] > limit)) continue;
        if (first < 0) first = i;
        last = i;
        if (bandLevel[i] > best) {
            best = bandLevel[i];
            strongest = i;
        }
    }
    if (strongest >= 0) {
        const int chosen = selectMode == 2 ? strongest : selectMode == 0 ? first : selectMode == 1 ? last : 0;
        const float candidate = bandLevel[chosen];
        // currentLevel fades with each decision, so a quieter note can win later.
        if (candidate > currentLevel && ticksSinceChange >= kHoldDecisions) {
            const float held = bandLevel[std::clamp(currentNote - baseNote, 0, kBands - 1)];
            // The candidate must beat the current note's own band by at least 0.1: against 0.5,
            // 0.55 is refused and 0.65 accepted.
            if (std::fabs(held - candidate) >= 0.1f && !(held > candidate)) {
                currentNote = baseNote + strongest;
                ticksSinceChange = 0;
                currentLevel = candidate;
            }
        }
    }
    if (currentLevel < 0.0001f) currentLevel = 0.0f;
    // A levelDecay of 0 keeps 0.8 of the level per decision, 1 keeps 0.999.
    currentLevel *= 0.8f + 0.199f * levelDecay;
    ++ticksSinceChange;
}
