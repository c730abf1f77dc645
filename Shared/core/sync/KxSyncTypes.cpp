/*
 * Holds the table of note lengths and converts between knob values, layout indices, sync types and
 * samples. Each knob layout has its own small index range, which getGlobalSync() maps to the
 * common KxSyncTypes. Lengths are stored in whole notes while song positions are in beats, hence
 * the factors of 4. The functions at the end measure the distance from a position to the next
 * boundary.
 */
#include "KxSyncTypes.h"

#include "KxSystemInfo.h"
#include "KxTruncate.h"

#include <cmath>

// Indexed by KxSyncTypes, so the rows must keep the order of the enum and of KxSyncStrings. "OFF"
// holds a quarter note, not zero, and the functions below calculate with that.
const double KxSyncValues[kNumSyncTypes + 1] = {
    0.25,                                                                    // "OFF"
    1.0, 0.5, 0.25, 0.125, 0.0625, 0.03125, 0.015625, 0.0078125,             // straight
    0.666666, 0.33333333, 0.16666666, 0.08333333333, 0.04166666666,          // triplets
    0.020833333, 0.01041666, 0.00520833333,
    1.5, 0.75, 0.375, 0.1875, 0.09375, 0.046875, 0.0234375, 0.01171875,      // dotted
    0.0,
};

const char KxSyncStrings[kNumSyncTypes][8] = {
    "OFF",
    "1/1",  "1/2",  "1/4",  "1/8",  "1/16",  "1/32",  "1/64",  "1/128",
    "1/1T", "1/2T", "1/4T", "1/8T", "1/16T", "1/32T", "1/64T", "1/128T",
    "1/1P", "1/2P", "1/4P", "1/8P", "1/16P", "1/32P", "1/64P", "1/128P",
};

namespace {

// The closing 0.0 of KxSyncValues lies outside this range, so getSyncValue() does not read it.
bool isSyncType(int t)
{
    return t >= 0 && t < kNumSyncTypes;
}

// One beat in samples as a float, and four beats formed in single precision.
float spb(const KxSystemInfo& info)
{
    return info.samplesPerBeat;
}

float wholeNote(const KxSystemInfo& info)
{
    return info.samplesPerBeat * 4.0f;
}

std::int64_t samplesToNext(const KxSystemInfo& info, double pos, double step)
{
    // The fraction of q is the part of the step already passed. For pos 1.25 and step 0.5, q is
    // 2.5, so 0.25 beats remain; at 22050 samples per beat that is 5512.
    const double q = pos / step;
    const double f = q - std::trunc(q);
    if (f == 0.0)
        return 0;
    return kxTruncate<std::int64_t>((step - f * step) * info.samplesPerBeatD);
}

} // namespace

double getSyncValue(KxSyncTypes t)
{
    return isSyncType(t) ? KxSyncValues[t] : 0.0;
}

const char* getSyncName(KxSyncTypes t)
{
    return isSyncType(t) ? KxSyncStrings[t] : "";
}

const double* getSyncValues()
{
    return KxSyncValues;
}

KxSyncTypes getCompleteWithOff(float v)
{
    // The factor stays just below 25, so v = 1 gives 24, the last type, without relying on the
    // clamp. v = 0.5 gives 12.375, which is kSync1_8T.
    return static_cast<KxSyncTypes>(kxTruncateIndex(v * 24.75f, 0, kNumSyncTypes - 1));
}

double getGenericCompleteWithOff(KxSyncTypes t)
{
    return static_cast<float>(t) * 0.04f;
}

double getSamplesForSync(KxSyncTypes t, KxSystemInfo& info)
{
    return wholeNote(info) * getSyncValue(t);
}

SyncStraight4to32 getSyncStraight4to32(float v)
{
    // v = 0.5 gives 1.98, so index 1 (1/8), and v = 1 gives index 3 (1/32).
    return static_cast<SyncStraight4to32>(kxTruncateIndex(v * 3.96f, 0, 3));
}

float getGenericSyncStraight4to32(SyncStraight4to32 s)
{
    return static_cast<float>(s) * 0.25f;
}

double getSamplesForSync(SyncStraight4to32 s, KxSystemInfo& info)
{
    if (s < 0 || s > 3)
        return 0.0;
    // Multiplies by one beat instead of a whole note, so the table is read two rows earlier: s = 1
    // takes 0.5, and half a beat is an eighth.
    return spb(info) * KxSyncValues[s + 1];
}

KxSyncTypes getGlobalSync(SyncStraight4to32 s)
{
    // Index 0 is a quarter, and kSync1_4 has the value 3.
    return static_cast<KxSyncTypes>(s + 3);
}

Sync4to32withTriplets getSync4to32withTriplets(float v)
{
    return static_cast<Sync4to32withTriplets>(kxTruncateIndex(v * 7.92f, 0, 7));
}

float getGenericSync4to32withTriplets(Sync4to32withTriplets s)
{
    return static_cast<float>(s) * 0.125f;
}

double getSamplesForSync(Sync4to32withTriplets s, KxSystemInfo& info)
{
    // Even indices are straight and use the beat as above. Odd ones are triplets in whole notes: s
    // = 3 reads kSync1_4T + 1, which is 1/8T.
    if (s >= 0 && s <= 7 && s % 2 == 0)
        return spb(info) * KxSyncValues[s / 2 + 1];
    if (s >= 1 && s <= 7)
        return wholeNote(info) * KxSyncValues[kSync1_4T + s / 2];
    return 0.0;
}

KxSyncTypes getGlobalSync(Sync4to32withTriplets s)
{
    if (s >= 0 && s <= 7 && s % 2 == 0)
        return static_cast<KxSyncTypes>(s / 2 + 3);
    if (s >= 1 && s <= 7)
        return static_cast<KxSyncTypes>(kSync1_4T + s / 2);
    return kSyncOFF;
}

float getGenericSyncValue(SyncModi m, int i)
{
    switch (m) {
    case SyncModi::SyncStraight4to32:
        return static_cast<float>(i) * 0.25f;
    case SyncModi::Sync4to32withTriplets:
        return static_cast<float>(i) * 0.125f;
    case SyncModi::CompleteWithOff:
        return static_cast<float>(i) * 0.04f;
    }
    return 0.0f;
}

double getGenericSamplesForSync(KxSystemInfo& info, SyncModi m, int i)
{
    switch (m) {
    case SyncModi::SyncStraight4to32:
        return getSamplesForSync(static_cast<SyncStraight4to32>(i), info);
    case SyncModi::Sync4to32withTriplets:
        return getSamplesForSync(static_cast<Sync4to32withTriplets>(i), info);
    case SyncModi::CompleteWithOff:
        break;
    }
    return 0.0;
}

const char* getSyncName(SyncModi, int i)
{
    return getSyncName(static_cast<KxSyncTypes>(i));
}

std::uint32_t getSyncToNext(KxSyncTypes t, KxSystemInfo& info)
{
    // The note length in beats. For 1/8 it is 0.5, so position 1.25 gives q = 2.5 and half the
    // length, 0.25 beats, is left.
    const double L = 4.0 * getSyncValue(t);
    const double q = info.songPositionD / L;
    return kxTruncate<std::uint32_t>(spb(info) * L * (1.0 - q + std::trunc(q)));
}

std::uint32_t syncToNext(KxSyncTypes t, KxSystemInfo& info)
{
    const double p = info.songPositionD;
    const std::int64_t b = kxTruncate<std::int64_t>(p);
    // The beat within a bar, with bars taken as four beats long.
    const std::int64_t r = b - 4 * (b / 4);
    const double f = p - std::trunc(p);
    // The way to the next beat, to which extra adds the whole beats after it. For 1/1 at position
    // 5.25, toBeat is 0.75 and r is 1, so two more beats lead to 8.
    double toBeat = 1.0 - f;
    double extra = 0.0;
    // In the first half of a beat the next eighth is the middle of that beat; in the second half
    // it is the next beat.
    if (t == kSync1_8 && toBeat > 0.5)
        toBeat = 0.5 - f;
    else if (t == kSync1_2 && b % 2 == 0)
        extra = info.samplesPerBeatD;
    else if (t == kSync1_1)
        extra = static_cast<double>(3 - r) * info.samplesPerBeatD;
    return kxTruncate<std::uint32_t>(spb(info) * toBeat + extra);
}

std::int64_t getSamplesToNext32(const KxSystemInfo& info, double pos)
{
    // The steps are in beats, so 1/32 is 0.125 and a whole note is 4.0.
    return samplesToNext(info, pos, 0.125);
}

std::int64_t getSamplesToNext16(const KxSystemInfo& info, double pos)
{
    return samplesToNext(info, pos, 0.25);
}

std::int64_t getSamplesToNext8(const KxSystemInfo& info, double pos)
{
    return samplesToNext(info, pos, 0.5);
}

std::int64_t getSamplesToNext4(const KxSystemInfo& info, double pos)
{
    return samplesToNext(info, pos, 1.0);
}

std::int64_t getSamplesToNext2(const KxSystemInfo& info, double pos)
{
    return samplesToNext(info, pos, 2.0);
}

std::int64_t getSamplesToNext1(const KxSystemInfo& info, double pos)
{
    return samplesToNext(info, pos, 4.0);
}
