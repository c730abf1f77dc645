// One voice of the granular sample player. It plays the shared analysed sample by
// starting a short windowed grain at regular intervals, each from the start of the
// pitch period at the current position and at its own speed, so pitch and position
// move independently. Each voice owns a band of 16 grain records in the data. The
// owner moves position; grainCount, grainLength and grainSpacing are plain fields.
#pragma once

#include "KxArray.h"
#include "KxSamplerPlusData.h"

#include <cstdint>

class KxSystemInfo;

class KxSamplerPlus {
public:
    KxSamplerPlus() = default;
    ~KxSamplerPlus() = default;
    KxSamplerPlus(const KxSamplerPlus&) = delete;
    KxSamplerPlus& operator=(const KxSamplerPlus&) = delete;

    // [main thread] Allocates the mixing buffers (the context's control-tick length).
    void init(int voice, KxSystemInfo* system, KxSamplerPlusData* data);
    // [main thread] At least 0.1; scaled by the sample's rate over the context's when
    // they differ.
    void setPitch(double p);
    // [audio thread] No allocation, no lock. Replaces n samples of both outputs, every
    // one a finite number; leaves them untouched while the data are not ready.
    void process(float* left, float* right, int n);
    // [audio thread] No allocation, no lock. One finite sample, without the ready check:
    // only for an owner that knows the data stay loaded meanwhile.
    void processSampleNoReadyCheck(float* left, float* right);

    int32_t voice = 0;
    uint64_t firstGrain = 0;
    KxSystemInfo* system = nullptr;
    uint64_t position = 0;
    uint64_t grainCount = 16;
    uint64_t grainLength = 3528;
    float grainSpacing = 882.0f;
    double pitch = 1.0;
    KxSamplerPlusData* data = nullptr;
    KxArray<float> scratchLeft;
    KxArray<float> scratchRight;
    uint64_t nextGrain = 0;

private:
    // Lowers this voice's countdown by n and starts the grains that are due.
    void startGrains(int n);
    void startOneGrain();
    // The band of records this voice may use, within the data's records.
    uint64_t usableGrains() const;
    bool bandValid() const;
};
