// Measures the period of a low monophonic signal sample by sample: it remembers the
// last 16 upward zero crossings and, for the lags they define, accumulates the mean
// absolute difference between the signal and itself one lag earlier (a YIN-style
// difference function evaluated only at crossing distances, with sub-sample
// correction from the crossing positions). At each new crossing it picks the best lag
// under a quality threshold, keeping the current period while a lag close to it still
// qualifies. Periods run from 201 samples to a twentieth of a second.
#pragma once

#include <cstdint>

class KxSystemInfo;

class KxYinPitchDetector {
public:
    static constexpr int kSlots = 16;
    // Periods shorter than this are not accepted.
    static constexpr uint32_t kShortestPeriod = 201;

    KxYinPitchDetector() = default;
    ~KxYinPitchDetector();
    KxYinPitchDetector(const KxYinPitchDetector&) = delete;
    KxYinPitchDetector& operator=(const KxYinPitchDetector&) = delete;

    // [main thread] Allocates. Keeps the context and, when there is one, allocates the
    // ring for its sample rate (the previous ring is released); then reset().
    void init(KxSystemInfo* context);
    // [main thread] Allocates. A fresh ring for the context's current rate (the previous
    // one released); nothing happens without a context. The other state stays.
    void alloc();
    // [any thread] Every slot empty, the period 0.
    void reset();
    // [audio thread] No allocation. Returns the period in samples (0 until one is found)
    // and writes it and its quality to the context; count 0 only returns it. Without a
    // ring nothing is processed.
    float process(const float* samples, unsigned int count);

    float* ring = nullptr;
    uint32_t N = 0;
    int32_t crossingPosition[kSlots] = {};
    float crossingFraction[kSlots] = {};
    float differenceSum[kSlots] = {};
    float level[kSlots] = {};
    uint32_t newestSlot = 0;
    uint32_t referenceSlot = 0;
    uint32_t writePosition = 0;
    uint32_t samplesSinceReference = 0;
    uint32_t samplesSinceNewest = 0;
    KxSystemInfo* context = nullptr;
    float previousSample = 0.0f;
    float period = 0.0f;

private:
    void release();
    uint32_t lagBetween(uint32_t a, uint32_t b) const;
};
