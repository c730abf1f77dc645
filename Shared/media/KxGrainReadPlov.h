// One grain of the granular sample player: reads the shared sample from its start
// position at its own speed under a window, interpolating linearly between frames.
// The grain ends at the output sample whose advanced phase reaches its length (or
// falls below 0); that sample and the rest of its block are silent.
#pragma once

#include "KxDSPWindow.h"

#include <cstdint>

class KxGrainReadPlov {
public:
    KxGrainReadPlov() : window(32) {}

    // [audio thread] No allocation. Renders n samples of this grain into the outputs,
    // replacing them; nothing for n < 1.
    void blockProcess(float* left, float* right, int n);

    KxDSPWindow window;
    int32_t sampleLength = 0;
    float* left = nullptr;
    float* right = nullptr;
    int32_t sampleLength2 = 0;
    double start = 0.0;
    double phase = 0.0;
    double increment = 0.0;
    int32_t length = 0;
    bool active = false;

private:
    void renderOne(float* l, float* r, int k);
};
