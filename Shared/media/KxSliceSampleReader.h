// One voice of the slice sampler: reads a slice of a slot's audio at a speed and
// pitch, with an attack, hold and release envelope and short fades at both ends.
#pragma once

#include <cstdint>

class KxSliceSampleReader {
public:
    const float* left = nullptr;
    const float* right = nullptr;
    double position = 0.0;
    float increment = 1.0f;
    float attackStep = 0.0f;
    float releaseStep = 0.0f;
    float gain = 1.0f;
    float level = 0.0f;
    uint32_t state = 3;
    uint64_t holdCount = 0;
    uint64_t remaining = 0;
    uint64_t length = 0;
    uint64_t sliceIndex = 0;
    bool active = false;
};
