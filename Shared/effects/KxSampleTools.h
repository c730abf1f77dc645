// Tools that work in place on, or measure, one channel of float samples: sine fades,
// peak normalisation, DC removal, peak and magnitude measures, the self-similarity
// searches that find where a sound repeats its beginning (a loop point), and the
// capture of single wave cycles for wave tables. No state between calls, no locks;
// only the two capture functions allocate.
#pragma once

#include <cstdint>
#include <vector>

class KxSystemInfo;

// One captured wave cycle: `length` samples and a guard entry repeating the last one.
// A plain record: whoever takes it from a capture frees both, `delete[] data` and then
// the record itself.
struct KxWaveCycle {
    float level = 0.0f;      // mean magnitude; 1 for pitched captures
    int32_t length = 0;
    float polarity = 1.0f;   // +1 when the next half-wave is positive
    float* data = nullptr;   // length + 1 entries
};

// [any thread] Multiplies sample i by sin(start + i (pi/2) / n): from 0 rising (fadeIn)
// or from exactly 1 falling.
void sinefade(float* buffer, uint64_t n, bool fadeIn);
// [any thread] Scales to the target peak; a peak of 1e-6 or less is left untouched.
void normalize(float* buffer, uint64_t n, float target);
// [any thread] Subtracts the mean.
void removeDC(float* buffer, uint64_t n);
// [any thread] Largest magnitude; 0 for n = 0.
float getMaxPeak(const float* buffer, uint32_t n);
// [any thread] Sum of magnitudes, four lanes at a time from a 16-byte aligned start.
float getIntegralAlignedBuffer(const float* buffer, uint32_t n);
// [any thread] output[b] = sum of magnitudes of whole block b (n / block entries); a
// partial tail is ignored. Nothing happens for n < 1 or block < 1.
void getBlockedIntegral(const float* input, int n, float* output, int block);
// [any thread] Mean absolute difference between the first n samples and the n that
// follow; 0 for n = 0.
float compareBuffer(const float* buffer, uint32_t n, float unused);

// The repeat searches: the position p in [from, to) whose window of `to` samples best
// matches the beginning (sum of |buffer[j] - buffer[p + j]|); the buffer holds at least
// 2 to - 1 samples and the scratch `to` floats. Ties keep the earlier position.
// [any thread] Only positions within 0.1 of the first sample compete; -1 when none.
int getRepeatposition(const float* buffer, float* scratch, int from, int to);
// [any thread] Every second position over every second sample, a position abandoned
// once its cost passes 200, then refined within three samples; -1 when from >= to.
int getRepeatpositionFast(const float* buffer, float* scratch, int from, int to);
// [any thread] Only positions whose sample is at most 0.05 below the first compete;
// four lanes at a time; 0 when none.
unsigned getRepeatPositionSSE(const float* buffer, unsigned from, unsigned to);

// [main thread] Allocates. Appends every half-wave of 5 samples or more that starts at
// a sign change and ends before the buffer does. Always true.
bool doWaveTableCatch(const float* buffer, uint64_t n, std::vector<KxWaveCycle*>& cycles);
// [main thread] Allocates. Drops long silences, follows the pitch with a resonator bank
// from note 12 and takes about 16 evenly spread cycles of the detected period; nothing
// from 12,789 kept samples or fewer. Always true.
bool doWaveTableCatchPitched(const float* buffer, uint64_t n, KxSystemInfo& context,
                             std::vector<KxWaveCycle*>& cycles);
