#include "KxPitcher.h"

#include "KxMemoryManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr float kHalfPi = 1.5707964f;

} // namespace

KxPitcher::KxPitcher(int id_, KxSystemInfo& info) : KxEffect(id_, 1, info, nullptr) {
    describeParameter(0, "Pitch", 0.5f);
    if (memoryManager) {
        memoryManager->addResetMemory(ringL, sizeof ringL);
        memoryManager->addResetMemory(ringR, sizeof ringR);
    }
}

KxPitcher::~KxPitcher() {
    if (memoryManager) {
        memoryManager->removeResetMemory(ringL);
        memoryManager->removeResetMemory(ringR);
    }
}

void KxPitcher::setParameter(unsigned index, float raw) {
    if (index != 0) return;
    values[0] = raw;
    const float v = boundedValue(0, raw);
    rate = v > 0.5f ? 2.0f * v - 1.0f : v - 0.5f;
}

void KxPitcher::setAttribute(int, int) {}

void KxPitcher::reset() {
    std::fill(std::begin(ringL), std::end(ringL), 0.0f);
    std::fill(std::begin(ringR), std::end(ringR), 0.0f);
    window = kWindow;
    offset = 0.0f;
    writeIndex = kWindow;
}

void KxPitcher::clock() {}

void KxPitcher::blockprocess(float* left, float* right, int frames) {
    constexpr int kMask = kRingSize - 1;
    const int w0 = window;
    const float wf = static_cast<float>(w0);
    const float invWindow = 1.0f / wf;
    const float r = rate;
    const float wet = wetGain;
    const float dry = dryGain;
    float o = offset;
    int w = writeIndex;
    for (int i = 0; i < frames; ++i) {
        o += r;
        while (o >= wf) o -= wf;
        while (o < 0.0f) o += wf;
        // A rate that is no number would hold the offset outside the window for good.
        if (!(o >= 0.0f && o < wf)) o = 0.0f;
        const float inL = left[i], inR = right[i];
        ringL[w] = inL;
        ringR[w] = inR;
        if (w == 0) {
            ringL[kRingSize] = inL;
            ringR[kRingSize] = inR;
        }
        w = (w + 1) & kMask;

        const float whole = std::trunc(o);
        const float frac = o - whole;
        const int k = static_cast<int>(whole) - w0 + w;
        // Tap A, the younger one, window - offset behind the write; tap B a window further.
        const int a0 = k & kMask;
        const int a1 = (k + 1) & kMask;
        const int b0 = (k - w0) & kMask;
        // Equal power on a quarter sine: at the switch the incoming tap's gain rises
        // from 0 with a finite slope (a square-root law would already stand at
        // sqrt(rate / window) one sample in, a step at every switch).
        const float x = kHalfPi * o * invWindow;
        const float gA = std::cos(x);
        const float gB = std::sin(x);
        const float aL = ringL[a0] + (ringL[a1] - ringL[a0]) * frac;
        const float bL = ringL[b0] + (ringL[b0 + 1] - ringL[b0]) * frac;
        const float aR = ringR[a0] + (ringR[a1] - ringR[a0]) * frac;
        const float bR = ringR[b0] + (ringR[b0 + 1] - ringR[b0]) * frac;
        left[i] = (aL * gA + bL * gB) * wet + dry * inL;
        right[i] = (aR * gA + bR * gB) * wet + dry * inR;
    }
    offset = o;
    writeIndex = w;
}

void KxPitcher::getParameterValueString(unsigned index, float value, char* out) {
    if (index == 0) std::snprintf(out, kTextSize, "%2.2f", 24.0f * value - 12.0f);
}

bool KxPitcher::getBipolarDisplay(unsigned index) { return index == 0; }
