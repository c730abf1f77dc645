// Musical note values for tempo-synchronised effects: the 25 sync types with their
// lengths in whole notes and names, the knob mappings of three knob layouts, and
// the samples from the host position to the next note-value boundary.
// Every operation: [any thread], no allocation.
#pragma once

#include <cstdint>

class KxSystemInfo;

enum KxSyncTypes : int {
    kSyncOFF = 0,
    kSync1_1, kSync1_2, kSync1_4, kSync1_8, kSync1_16, kSync1_32, kSync1_64, kSync1_128,
    kSync1_1T, kSync1_2T, kSync1_4T, kSync1_8T, kSync1_16T, kSync1_32T, kSync1_64T, kSync1_128T,
    kSync1_1P, kSync1_2P, kSync1_4P, kSync1_8P, kSync1_16P, kSync1_32P, kSync1_64P, kSync1_128P,
    kNumSyncTypes
};

// Knob layouts.
enum class SyncModi : int { SyncStraight4to32 = 0, Sync4to32withTriplets = 1, CompleteWithOff = 2 };

// Layout 0: 1/4, 1/8, 1/16, 1/32.
enum SyncStraight4to32 : int { kStraight1_4 = 0, kStraight1_8, kStraight1_16, kStraight1_32 };
// Layout 1: 1/4, 1/4T, 1/8, 1/8T, 1/16, 1/16T, 1/32, 1/32T.
enum Sync4to32withTriplets : int {
    kTriplets1_4 = 0, kTriplets1_4T, kTriplets1_8, kTriplets1_8T,
    kTriplets1_16, kTriplets1_16T, kTriplets1_32, kTriplets1_32T
};

// Lengths in whole notes; the triplet values are truncated decimals, used as stored.
// A 26th value 0.0 follows the 25 types.
extern const double KxSyncValues[kNumSyncTypes + 1];
extern const char KxSyncStrings[kNumSyncTypes][8];

double getSyncValue(KxSyncTypes t);
const char* getSyncName(KxSyncTypes t);
const double* getSyncValues();

KxSyncTypes getCompleteWithOff(float v);
double getGenericCompleteWithOff(KxSyncTypes t);
double getSamplesForSync(KxSyncTypes t, KxSystemInfo& info);

SyncStraight4to32 getSyncStraight4to32(float v);
float getGenericSyncStraight4to32(SyncStraight4to32 s);
double getSamplesForSync(SyncStraight4to32 s, KxSystemInfo& info);
KxSyncTypes getGlobalSync(SyncStraight4to32 s);

Sync4to32withTriplets getSync4to32withTriplets(float v);
float getGenericSync4to32withTriplets(Sync4to32withTriplets s);
double getSamplesForSync(Sync4to32withTriplets s, KxSystemInfo& info);
KxSyncTypes getGlobalSync(Sync4to32withTriplets s);

float getGenericSyncValue(SyncModi m, int i);
double getGenericSamplesForSync(KxSystemInfo& info, SyncModi m, int i);
// The name of sync type i whatever the layout: map layout indices with getGlobalSync first.
const char* getSyncName(SyncModi m, int i);

// Samples from the context's song position to the next multiple of the note value;
// a whole note value when the position lies exactly on one.
std::uint32_t getSyncToNext(KxSyncTypes t, KxSystemInfo& info);
// Samples to the next beat, or to the next eighth, half note or bar for 1/8, 1/2, 1/1.
std::uint32_t syncToNext(KxSyncTypes t, KxSystemInfo& info);

// Samples from pos (beats) to the next 1/32 .. 1/1 boundary; 0 exactly on one.
std::int64_t getSamplesToNext32(const KxSystemInfo& info, double pos);
std::int64_t getSamplesToNext16(const KxSystemInfo& info, double pos);
std::int64_t getSamplesToNext8(const KxSystemInfo& info, double pos);
std::int64_t getSamplesToNext4(const KxSystemInfo& info, double pos);
std::int64_t getSamplesToNext2(const KxSystemInfo& info, double pos);
std::int64_t getSamplesToNext1(const KxSystemInfo& info, double pos);
