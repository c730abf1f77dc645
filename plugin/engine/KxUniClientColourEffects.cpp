/*
 * Converts the raw value of a colour-effect parameter into the units its lane works with: rates,
 * times, filter coefficients and display values. The raw value is stored first, then the switch
 * derives or sends what depends on it, and most cases end by refreshing the destinations of the
 * lane they chose. The derive methods read tempo, sample rate and earlier derived fields from
 * shared state, so their inputs must be stored before they run.
 */
#include "KxUniClient.h"

#include "KxParameterMath.h"
#include "KxRelaxed.h"

#include <cmath>

using kxr::get;
using kxr::put;

namespace
{
// Each row holds a corner and the distance to the next row's corner, so corner plus fraction times
// distance interpolates without a second lookup. The last distance is 0, which holds the end at
// 256.
const float kFilterCorners[17][2] = {
    {0.2f, 0.1f}, {0.3f, 0.1f}, {0.4f, 0.1f}, {0.5f, 0.1f}, {0.6f, 0.1f}, {0.7f, 0.1f},
    {0.8f, 0.1f}, {0.9f, 0.1f}, {1.0f, 1.0f}, {2.0f, 2.0f}, {4.0f, 4.0f}, {8.0f, 8.0f},
    {16.0f, 16.0f}, {32.0f, 32.0f}, {64.0f, 64.0f}, {128.0f, 128.0f}, {256.0f, 0.0f},
};

// Lengths in beats, longest first; the index therefore rises as the decay value falls.
const float kFilterDecayBeats[28] = {
    4.0f,      3.0f,      2.0f,      1.5f,      1.0f,      0.75f,     0.666666f,
    0.5f,      0.375f,    0.333333f, 0.25f,     0.1875f,   0.166667f, 0.125f,
    0.09375f,  0.083333f, 0.0625f,   0.046875f, 0.041667f, 0.03125f,  0.023438f,
    0.020833f, 0.015625f, 0.011719f, 0.010417f, 0.007813f, 0.005208f, 0.0f,
};
} // namespace

void KxUniClient::setColourEffectParameter(int index, float v)
{
    put(sound[static_cast<std::size_t>(index)].value, v);
    KxLane which;
    switch (index) {
    case 36: {
        // Over 0..1 the argument runs from 1 to 7, so r counts from 1 and the normalised value
        // below uses r - 1.
        const int r = kxparam::clampedIndex(6.0f * v + 1.0f, 7);
        put(stutterRepeatsPerBeat, stutterRepeatsTable[r]);
        // Reads the repeats per beat stored just above, so it has to follow that store.
        deriveStutterRate();
        put(stutterTempoNorm, static_cast<float>(r - 1) / get(stutterTempoSpan));
        put(stutterTempoEntry, static_cast<float>(r));
        which = KxLane::Stutter;
        break;
    }
    case 37: {
        const float a = v * 480.0f;
        put(stutterAttackMs, a);
        put(stutterAttackNorm, a / get(stutterAttackSpan));
        which = KxLane::Stutter;
        break;
    }
    case 38: {
        const float d = v * 456.0f;
        // The decay runs from 24 to 480 ms, while the normalised value leaves the 24 ms floor out:
        // v = 0.5 stores 252 ms but normalises 228.
        put(stutterDecayMs, 24.0f + d);
        put(stutterDecayNorm, d / get(stutterDecaySpan));
        which = KxLane::Stutter;
        break;
    }
    case 39:
        which = KxLane::Stutter;
        break;
    case 40:
        sendToEngine(KxLane::Crush, 0, v * 0.75f);
        which = KxLane::Crush;
        break;
    case 41: {
        sendToEngine(KxLane::Crush, 1, v);
        // Limits the rate to between one eighth and the whole sample rate; NaN fails both tests
        // and ends at one eighth. The next line rounds down to whole eighths, so 0.3 becomes 0.25
        // of the sample rate.
        const float c = v > 1.0f ? 1.0f : (v >= 0.125f ? v : 0.125f);
        put(crushRateHz, std::trunc(c * 8.0f) * 0.125f * get(systemInfo.sampleRate));
        which = KxLane::Crush;
        break;
    }
    case 42: {
        // Cuts the value after five decimals: 0.1234567 becomes 0.12345. The engine receives this
        // cut value, not the raw one.
        const float distort = std::trunc(v * 100000.0f) * 0.00001f;
        put(crushDistortQuantised, distort);
        sendToEngine(KxLane::Crush, 2, distort);
        which = KxLane::Crush;
        break;
    }
    case 43: case 44: case 49:
        which = index == 43 ? KxLane::Crush : KxLane::Filter;
        break;
    case 45:
        sendToEngine(KxLane::Filter, 1, v);
        which = KxLane::Filter;
        break;
    case 46: {
        const float p = 4.0f * v;
        // Centred on zero, so v = 0.5 means no peak change; the normalised value keeps the
        // uncentred 0..4 scale.
        put(filterPeakAmount, p - 2.0f);
        put(filterPeakNorm, p / get(filterPeakSpan));
        put(filterPeakDisplay, v);
        which = KxLane::Filter;
        break;
    }
    case 47:
        deriveFilterAttack(v);
        which = KxLane::Filter;
        break;
    case 48: {
        put(filterDecayMs, v * v * 1000.0f);
        // v = 1 gives an argument of 0.5 and the 4-beat end of the table; v = 0 gives 26.5 and the
        // short end.
        put(filterDecayBeats, kFilterDecayBeats[kxparam::clampedIndex((1.0f - v) * 26.0f + 0.5f, 27)]);
        deriveFilterDecayStep();
        which = KxLane::Filter;
        break;
    }
    case 50: case 52: case 53: case 54: {
        // Looked up because the engine's order differs: 52 goes to engine parameter 2 and 53 to 1.
        static const unsigned kPhaserIndex[5] = {0, 3, 2, 1, 4};
        sendToEngine(KxLane::Phaser, kPhaserIndex[index - 50], v);
        which = KxLane::Phaser;
        break;
    }
    case 51:
        sendToEngine(KxLane::Phaser, 3, v);
        put(phaserStagesDisplay, v * 8.0f);
        // Returns without refreshing the lane's destinations, unlike the other phaser parameters.
        return;
    case 55:
        which = KxLane::Phaser;
        break;
    case 56: {
        const float rate = v * 0.6f;
        put(chorusRateScaled, rate);
        sendToEngine(KxLane::Chorus, 0, rate);
        which = KxLane::Chorus;
        break;
    }
    case 57:
        sendToEngine(KxLane::Chorus, 1, v * 0.5f);
        which = KxLane::Chorus;
        break;
    case 58: case 59:
        sendToEngine(KxLane::Chorus, static_cast<unsigned>(index - 56), v);
        which = KxLane::Chorus;
        break;
    case 60:
        which = KxLane::Chorus;
        break;
    case 61: {
        // The two factors are reciprocals, so a mapped time fed back in lands on its own step. v =
        // 1 gives step 27 and a time of 0.999999, of which the engine gets the complement, close
        // to 0.
        const float time = static_cast<float>(kxparam::clampedIndex(v * 27.000027f, 27)) * 0.037037f;
        put(delayTimeMapped, time);
        sendToEngine(KxLane::Delay, 0, 1.0f - time);
        put(delayTimeDisplay, time * 15.0f + 0.5f);
        which = KxLane::Delay;
        break;
    }
    case 62:
        sendToEngine(KxLane::Delay, 2, v);
        which = KxLane::Delay;
        break;
    case 63:
        sendToEngine(KxLane::Delay, 1, v);
        which = KxLane::Delay;
        break;
    case 64:
        sendToEngine(KxLane::Delay, 3, v);
        which = KxLane::Delay;
        break;
    // These two keep only their raw value; no lane is refreshed.
    case 65: case 71:
        return;
    case 66:
        which = KxLane::Delay;
        break;
    case 67:
        sendToEngine(KxLane::Reverb, 0, v);
        which = KxLane::Reverb;
        break;
    case 68:
        // Inverted for the engine: v = 1 sends 0.
        sendToEngine(KxLane::Reverb, 2, 1.0f - v);
        which = KxLane::Reverb;
        break;
    case 69: case 70:
        sendToEngine(KxLane::Reverb, static_cast<unsigned>(index - 66), v);
        which = KxLane::Reverb;
        break;
    default:
        which = KxLane::Reverb;
        break;
    }
    refreshDestinations(which);
}

// Goes from samples per repeat to repeats per second to repeats per tick. With 24000 samples per
// beat, 4 repeats and a 48000 Hz rate, a repeat lasts 6000 samples, which makes 8 per second. The
// result holds only for the tempo, sample rate and tick length read here.
void KxUniClient::deriveStutterRate()
{
    const float samplesPerRepeat = get(systemInfo.samplesPerBeat) / get(stutterRepeatsPerBeat);
    const float repeatsPerSecond = get(systemInfo.sampleRate) / samplesPerRepeat;
    put(stutterRepeatsPerTick, repeatsPerSecond * get(tickSeconds));
}

void KxUniClient::deriveFilterDecayStep()
{
    const float samples = get(filterDecayBeats) * get(systemInfo.samplesPerBeat);
    const float ms = samples * get(filterDecayRate);
    // The tiny term keeps the division finite when the length is 0 beats.
    put(filterDecayStep, 1.0f / (ms * get(systemInfo.samplesPerMs) + 0.000000001f));
}

// One squared value sets both the attack time and, in the opposite direction, the filter corner: v
// = 0.5 gives 125 ms, table position 13 and a corner of 32, while v = 1 gives 500 ms, position 4
// and 0.6.
void KxUniClient::deriveFilterAttack(float v)
{
    const float s = v * v;
    put(filterAttackMs, 500.0f * s);
    const float n = (1.0f - s) * 12.0f + 4.0f;
    const int i = kxparam::clampedIndex(n, 16);
    const float f = n - static_cast<float>(i);
    float hz = kFilterCorners[i][0] + f * kFilterCorners[i][1];
    const float rate = get(systemInfo.sampleRate);
    // Keeps the corner between 0 and the sample rate before the polynomial; the negated test also
    // turns NaN into 0.
    if (hz > rate)
        hz = rate;
    else if (!(hz >= 0.0f))
        hz = 0.0f;
    const float x = hz * get(filterAttackRate);
    const float x2 = x * x;
    const float x3 = x2 * x;
    const float x5 = x2 * x3;
    const float k = (x3 * 0.333333f + x5 * 1.333333f) + x;
    put(filterAttackK, k);
    put(filterAttackA, 1.0f / (k + 1.0f));
    put(filterAttackB, k - 1.0f);
}
