// The grain reader of the Stretch effect: reads grains of a set length from a
// captured region and starts each next grain only a share (the amount) of a grain
// later, so the audio is stretched in time at its own pitch; the end of each grain
// fades linearly into the audio that leads up to the next grain's start.
// The owner writes the fields directly and the reader takes the owner's amount,
// grain length and fade share anew at every grain start.
#pragma once

#include "KxShared.h"

#include <cstdint>

class KxGrainRead {
public:
    // [audio thread] Starts a grain at the region start.
    void start();
    // [audio thread] Writes n grain samples into the outputs (replacing them);
    // nothing for n < 1. Never allocates.
    void blockProcess(float* outL, float* outR, int n);
    // [audio thread] Moves on by n samples exactly as blockProcess would, grain starts,
    // wraps and the owner's values taken at each grain start included, without reading
    // or writing a sample: for a stretch whose grains nobody hears.
    void skip(int n);

    uint32_t regionStart = 0;          // S: first source index of the captured audio
    float* sourceLeft = nullptr;       // the owner's capture buffers, which hold at
    float* sourceRight = nullptr;      // least regionStart + regionLength samples
    int32_t regionLength = 0;          // the reader wraps when its index reaches S + length
    uint32_t grainStart = 0;           // P
    uint32_t nextGrainStart = 0;       // Q = P + trunc(G x amount)
    uint32_t position = 0;             // k: samples read of the current grain
    // The owner's values, which its parameter intake writes on any thread.
    const KxShared<float>* amountSource = nullptr;
    const KxShared<uint32_t>* lengthSource = nullptr;
    const KxShared<float>* fadeSource = nullptr;
    float amountInUse = 0.0f;
    uint32_t grainLength = 0;          // G in use
    int32_t fadeLength = 0;            // X in use: trunc((G - 4) x fade share + 3)

private:
    void beginGrain(uint32_t start);
};
