#include "KxReverb2.h"

#include "KxAligned.h"
#include "KxBsmallfilter.h"
#include "KxMemoryManager.h"
#include "KxMessageBox.h"
#include "KxRamp.h"
#include "KxSystemInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

const int KxReverb2::combsLsize[kCombs] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
const int KxReverb2::combsRsize[kCombs] = {1139, 1211, 1300, 1379, 1445, 1514, 1580, 1640};
const int KxReverb2::allPassLsize[kAllPasses] = {556, 441, 341, 225};
const int KxReverb2::allPassRsize[kAllPasses] = {579, 464, 364, 248};

namespace {

// The damping filter of the input gain is 0.89 as a float widened to double.
constexpr double kCutoffDamping = static_cast<double>(0.89f);

inline void advance(int& index, int length) {
    ++index;
    if (index == length) index = 0;
}

// The longest run of samples processed at once: its inputs and outputs sit in arrays on
// the stack.
constexpr int kRun = 64;

// One channel of the network over a run of samples in which no line wraps. Each line
// advances before it reads and writes, so a line's delay is its length; an index at
// the line's last cell counts as -1 here (the next advance lands on 0). The comb states
// live in registers for the run; the cells of a line are reached from one base pointer.
struct Network {
    float* const* comb;
    int* combIndex;
    float* combStore;
    float* const* allPass;
    int* allPassIndex;
    const int* combLength;
    const int* allPassLength;

    // Samples until the first line wraps (at least 1).
    int runLength() const {
        int n = kRun;
        for (int k = 0; k < KxReverb2::kCombs; ++k) n = std::min(n, lastCellDistance(combIndex[k], combLength[k]));
        for (int j = 0; j < KxReverb2::kAllPasses; ++j)
            n = std::min(n, lastCellDistance(allPassIndex[j], allPassLength[j]));
        return n;
    }
    static int lastCellDistance(int index, int length) { return index == length - 1 ? length : length - 1 - index; }
    static float* firstCell(float* line, int index, int length) { return line + (index == length - 1 ? 0 : index + 1); }
    static void moveOn(int& index, int length, int n) {
        if (index == length - 1) index = -1;
        index += n;
    }

    void run(const float* x, float* out, int n, float room, float damp1, float damp2) const {
        float* c[KxReverb2::kCombs];
        float st[KxReverb2::kCombs];
        for (int k = 0; k < KxReverb2::kCombs; ++k) {
            c[k] = firstCell(comb[k], combIndex[k], combLength[k]);
            st[k] = combStore[k];
        }
        float* a[KxReverb2::kAllPasses];
        for (int j = 0; j < KxReverb2::kAllPasses; ++j) a[j] = firstCell(allPass[j], allPassIndex[j], allPassLength[j]);
        for (int i = 0; i < n; ++i) {
            const float xi = x[i];
            float sum = 0.0f;
            for (int k = 0; k < KxReverb2::kCombs; ++k) {
                const float y = c[k][i];
                st[k] = y * damp2 + st[k] * damp1;
                c[k][i] = st[k] * room + xi;
                sum += y;
            }
            float s = sum;
            for (int j = 0; j < KxReverb2::kAllPasses; ++j) {
                const float b = a[j][i];
                a[j][i] = b * 0.5f + s;
                s = b - s;
            }
            out[i] = s;
        }
        for (int k = 0; k < KxReverb2::kCombs; ++k) {
            combStore[k] = st[k];
            moveOn(combIndex[k], combLength[k], n);
        }
        for (int j = 0; j < KxReverb2::kAllPasses; ++j) moveOn(allPassIndex[j], allPassLength[j], n);
    }
};

// A value whose exponent bits are all zero (zero or subnormal) counts as 0.
inline float flushTiny(float v) {
    unsigned bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits & 0x7F800000u) == 0 ? 0.0f : v;
}

} // namespace

KxReverb2::KxReverb2(int id_, KxSystemInfo& info) : KxEffect(id_, 6, info, nullptr) {
    setName("Reverb");
    describeParameter(0, "Size", 0.5f);
    describeParameter(1, "Strength", 0.5f);
    describeParameter(2, "Damp", 0.5f);
    describeParameter(3, "Width", 1.0f);
    describeParameter(4, "Cutoff", 0.0f);
    describeParameter(5, "Dry", 1.0f);
    for (int k = 0; k < kCombs; ++k) combL[k] = allocateLine(combsLsize[k]);
    for (int k = 0; k < kCombs; ++k) combR[k] = allocateLine(combsRsize[k]);
    for (int j = 0; j < kAllPasses; ++j) allPassL[j] = allocateLine(allPassLsize[j]);
    for (int j = 0; j < kAllPasses; ++j) allPassR[j] = allocateLine(allPassRsize[j]);
    leftFilter = new KxBsmallfilter(memoryManager, kCutoffDamping, KxBsmallfilter::highOutput);
    rightFilter = new KxBsmallfilter(memoryManager, kCutoffDamping, KxBsmallfilter::highOutput);
    setdrywet(0.0f);
    reset();
    clock();
}

KxReverb2::~KxReverb2() {
    delete leftFilter;
    delete rightFilter;
    for (auto& line : combL) releaseLine(line);
    for (auto& line : combR) releaseLine(line);
    for (auto& line : allPassL) releaseLine(line);
    for (auto& line : allPassR) releaseLine(line);
}

float* KxReverb2::allocateLine(int length) {
    float* line = KxAlocAlignedFloat(static_cast<size_t>(length));
    if (!line) {
        // Without every line the reverb stays out of the signal path.
        failed = 1;
        return nullptr;
    }
    std::memset(line, 0, sizeof(float) * static_cast<size_t>(length));
    if (memoryManager) memoryManager->addResetMemory(line, sizeof(float) * static_cast<size_t>(length));
    return line;
}

void KxReverb2::releaseLine(float*& line) {
    if (!line) return;
    if (memoryManager) memoryManager->removeResetMemory(line);
    KxDeAlocAligned(line);
    line = nullptr;
}

void KxReverb2::clearNetwork() {
    for (int k = 0; k < kCombs; ++k) {
        if (combL[k]) std::memset(combL[k], 0, sizeof(float) * combsLsize[k]);
        if (combR[k]) std::memset(combR[k], 0, sizeof(float) * combsRsize[k]);
        combIndexL[k] = combIndexR[k] = 0;
        combStoreL[k] = combStoreR[k] = 0.0f;
    }
    for (int j = 0; j < kAllPasses; ++j) {
        if (allPassL[j]) std::memset(allPassL[j], 0, sizeof(float) * allPassLsize[j]);
        if (allPassR[j]) std::memset(allPassR[j], 0, sizeof(float) * allPassRsize[j]);
        allPassIndexL[j] = allPassIndexR[j] = 0;
    }
}

void KxReverb2::mute() { clearNetwork(); }

void KxReverb2::reset() {
    leftFilter->clear();
    rightFilter->clear();
    clearNetwork();
}

bool KxReverb2::prepare() { return true; }
bool KxReverb2::needsClock() const { return true; }
void KxReverb2::setdrywet(float amount) { wetGain = amount; }
void KxReverb2::blockprocessWet(float*, float*, int) {}

void KxReverb2::setParameter(unsigned index, float value) {
    if (index > 5) {
        // The engine passes only 0..5; the notice does not wait.
        MBREAKT("unknown parameter called in KxBreverb");
        return;
    }
    values[index] = value;
    // Taken within 0..1, except the cutoff, which keeps its coefficient for a value
    // whose fourth power lies above 1.
    if (index != 4) value = boundedValue(index, value);
    switch (index) {
    case 0:
        room = 0.28f * value + 0.7f;
        break;
    case 1:
        wet = 3.0f * value;
        clock();
        break;
    case 2:
        damp1 = 0.4f * value;
        clock();
        break;
    case 3:
        widthTarget = value;
        clock();
        break;
    case 4: {
        const float f = value * value * value * value;
        if (f <= 1.0f) {
            leftFilter->f = static_cast<double>(f);
            rightFilter->f = static_cast<double>(f);
        }
        break;
    }
    default:
        dryGain = value;
        break;
    }
}

void KxReverb2::getParameterValueString(unsigned index, float value, char* out) {
    if (index <= 4) std::snprintf(out, kTextSize, "%3.2f %%", static_cast<double>(value * 100.0f));
}

void KxReverb2::clock() {
    wet1 = (widthTarget * 0.5f + 0.5f) * wet;
    wet2 = (0.5f - widthTarget * 0.5f) * wet;
    damp2 = 1.0f - damp1;
    const float r = systemInfo->tickRecip;
    kxramp::start(wetLevel, wetGain, wetStep, r);
    kxramp::start(width, widthTarget, widthStep, r);
    kxramp::start(dryLevel, dryGain, dryStep, r);
}

void KxReverb2::blockprocess(float* left, float* right, int frames) {
    if (failed) return;
    if (wetLevel == 0.0f && wetStep == 0.0f && dryLevel == 1.0f && dryStep == 0.0f) {
        if (cleared == 1) return;
        clearNetwork();
        cleared = 1;
        return;
    }
    cleared = 0;
    const Network netL{combL, combIndexL, combStoreL, allPassL, allPassIndexL, combsLsize, allPassLsize};
    const Network netR{combR, combIndexR, combStoreR, allPassR, allPassIndexR, combsRsize, allPassRsize};
    KxBsmallfilter& fl = *leftFilter;
    KxBsmallfilter& fr = *rightFilter;
    // Everything the loop reads once per block, and the filter states, as locals: the
    // stores into the lines and the samples cannot alias them.
    const float roomF = room, d1 = damp1, d2 = damp2, w = wet, gainIn = fixedGain;
    const float wetS = wetStep, widthS = widthStep, dryS = dryStep;
    float wl = wetLevel, wd = width, dl = dryLevel;
    float w1 = wet1, w2 = wet2;
    const double fL = fl.f, fR = fr.f, qL = fl.q, qR = fr.q;
    const bool highL = fl.output == &fl.high, highR = fr.output == &fr.high;
    double lowL = fl.low, bandL = fl.band, hiL = fl.high;
    double lowR = fr.low, bandR = fr.band, hiR = fr.high;
    float x[kRun], a[kRun], b[kRun];
    int done = 0;
    while (done < frames) {
        const int n = std::min({frames - done, netL.runLength(), netR.runLength()});
        float* l = left + done;
        float* r = right + done;
        float wlIn = wl;
        for (int i = 0; i < n; ++i) {
            wlIn += wetS;
            x[i] = (l[i] + r[i]) * (wlIn * gainIn) + 1e-10f;
        }
        netL.run(x, a, n, roomF, d1, d2);
        netR.run(x, b, n, roomF, d1, d2);
        for (int i = 0; i < n; ++i) {
            wl += wetS;
            wd += widthS;
            dl += dryS;
            w1 = (wd * 0.5f + 0.5f) * w;
            w2 = (0.5f - wd * 0.5f) * w;
            hiL = static_cast<double>(w1 * a[i] + w2 * b[i]) - (qL * bandL + lowL);
            bandL = bandL + fL * hiL;
            lowL = lowL + fL * bandL;
            l[i] = static_cast<float>(highL ? hiL : lowL) * wl + dl * l[i];
            hiR = static_cast<double>(w2 * a[i] + w1 * b[i]) - (qR * bandR + lowR);
            bandR = bandR + fR * hiR;
            lowR = lowR + fR * bandR;
            r[i] = static_cast<float>(highR ? hiR : lowR) * wl + dl * r[i];
        }
        done += n;
    }
    fl.low = lowL;
    fl.band = bandL;
    fl.high = hiL;
    fr.low = lowR;
    fr.band = bandR;
    fr.high = hiR;
    wetLevel = wl;
    width = wd;
    dryLevel = dl;
    wet1 = w1;
    wet2 = w2;
}

void KxReverb2::process(float* left, float* right) {
    if (failed) return;
    const float x = (*left + *right) * fixedGain;
    auto channel = [&](float* const* comb, int* combIndex, float* combStore, const int* combLength,
                       float* const* allPass, int* allPassIndex, const int* allPassLength) {
        float sum = 0.0f;
        for (int k = 0; k < kCombs; ++k) {
            float* cell = comb[k] + combIndex[k];
            const float y = flushTiny(*cell);
            combStore[k] = flushTiny(y * damp2 + combStore[k] * damp1);
            *cell = combStore[k] * room + x;
            advance(combIndex[k], combLength[k]);
            sum += y;
        }
        float s = sum;
        for (int j = 0; j < kAllPasses; ++j) {
            float* cell = allPass[j] + allPassIndex[j];
            const float b = flushTiny(*cell);
            *cell = b * 0.5f + s;
            advance(allPassIndex[j], allPassLength[j]);
            s = b - s;
        }
        return s;
    };
    const float a = channel(combL, combIndexL, combStoreL, combsLsize, allPassL, allPassIndexL, allPassLsize);
    const float b = channel(combR, combIndexR, combStoreR, combsRsize, allPassR, allPassIndexR, allPassRsize);
    *left += static_cast<float>(leftFilter->step(static_cast<double>(wet1 * a + wet2 * b))) * wetGain;
    *right += static_cast<float>(rightFilter->step(static_cast<double>(wet2 * a + wet1 * b))) * wetGain;
}
