#include "KxFilterComb.h"

#include "KxRamp.h"

#include <algorithm>
#include <cstring>

void KxFilterComb::allocate(KxMemoryManager* manager, uint32_t n) {
    for (KxArray<float>& line : lines) {
        line.memoryManager = manager;
        line.registered = true;
        line.aligned = true;
        line.alloc(n);
    }
    length = lines[0].data && lines[1].data ? n : 0;
}

void KxFilterComb::resizeLines(uint32_t n) {
    for (KxArray<float>& line : lines) {
        line.resize(n);
        if (line.data) std::memset(line.data, 0, line.capacity * sizeof(float));
    }
    length = lines[0].data && lines[1].data ? n : 0;
    // A write position beyond a shorter line still lies inside the storage,
    // which never shrinks, and wraps after one sample; only storage lost to a
    // refused allocation can leave it outside.
    if (write >= std::min(lines[0].capacity, lines[1].capacity)) write = 0;
}

void KxFilterComb::setSampleRate(float sampleRate) {
    const float w = 3.14159f * std::min(sampleRate, 6000.0f) / sampleRate;
    const float w3 = w * w * w;
    const float w5 = w3 * w * w;
    k = w + 0.333333f * w3 + 1.333333f * w5;
    onePlusK = 1.0f + k;
    invOnePlusK = 1.0f / onePlusK;
    kMinusOne = k - 1.0f;
}

void KxFilterComb::glideDelay(float ticksPerMs) {
    kxramp::glide(delay, glideStep, lastTarget, ticksLeft, target, ticksPerMs * 24.0f);
}

void KxFilterComb::startFromRest() {
    delay = lastTarget = target;
    glideStep = 0.0f;
    ticksLeft = 0.0f;
    stateL = stateR = readL = readR = yL = yR = 0.0f;
    for (KxArray<float>& line : lines)
        if (line.data) std::memset(line.data, 0, line.capacity * sizeof(float));
}
