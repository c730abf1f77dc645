#include "KxReverb2.h"

#include "KxBsmallfilter.h"
#include "KxMessageBox.h"
#include "KxRamp.h"
#include "KxStereoLanes.h"
#include "KxSystemInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The damping filter of the input gain is 0.89 as a float widened to double.
constexpr double kCutoffDamping = static_cast<double>(0.89f);

using kxreverb::kAllPasses;
using kxreverb::kCombs;
using kxreverb::kRun;

// Four consecutive samples of a line, or four combs' states side by side.
inline KxLanes load4(const float* p) {
    KxLanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void store4(float* p, KxLanes v) { std::memcpy(p, &v, sizeof v); }
inline KxLanes splat(float v) { return KxLanes{v, v, v, v}; }

// Rows become columns: four samples of four combs turn into four combs of each sample.
inline void transpose(KxLanes& a, KxLanes& b, KxLanes& c, KxLanes& d) {
    const KxLanes ab0 = __builtin_shufflevector(a, b, 0, 4, 1, 5);
    const KxLanes ab1 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
    const KxLanes cd0 = __builtin_shufflevector(c, d, 0, 4, 1, 5);
    const KxLanes cd1 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
    a = __builtin_shufflevector(ab0, cd0, 0, 1, 4, 5);
    b = __builtin_shufflevector(ab0, cd0, 2, 3, 6, 7);
    c = __builtin_shufflevector(ab1, cd1, 0, 1, 4, 5);
    d = __builtin_shufflevector(ab1, cd1, 2, 3, 6, 7);
}

// A run's cells of one line, starting at the cell after the line's index: in the line
// itself, or, when the run (rounded up to whole fours) passes the line's end, in a copy
// that is written back afterwards. The index moves on by the run.
struct RunCells {
    float* line;
    int first;
    int toEnd;

    void start(float* line_, int& index, int length, int n) {
        line = line_;
        first = index == length - 1 ? 0 : index + 1;
        toEnd = length - first;
        index = index + n >= length ? index + n - length : index + n;
    }
    bool straight(int padded) const { return toEnd >= padded; }
    float* take(float* copy, int padded) const {
        if (straight(padded)) return line + first;
        std::memcpy(copy, line + first, sizeof(float) * static_cast<size_t>(toEnd));
        std::memcpy(copy + toEnd, line, sizeof(float) * static_cast<size_t>(padded - toEnd));
        return copy;
    }
    void giveBack(const float* copy, int padded) const {
        if (straight(padded)) return;
        std::memcpy(line + first, copy, sizeof(float) * static_cast<size_t>(toEnd));
        std::memcpy(line, copy + toEnd, sizeof(float) * static_cast<size_t>(padded - toEnd));
    }
};

constexpr int kLines = 2 * (kCombs + kAllPasses);

// Both channels' networks over a run of samples (up to kRun): the sixteen combs (left
// 0..7, right 8..15) and the eight all-passes (left 0..3, right 4..7). Every line is
// longer than a run, so none of its cells is read after being written within the run,
// and four samples of a line are taken at once. The comb sums, the all-passes and the
// writes run along the samples; the comb feedback states run four combs to a vector, one
// sample after the other. Every lane does its line's own scalar operations in their
// order, each channel's sum adds its combs in order 0..7 starting from 0, and the
// all-passes follow each other per sample. A run's last four may hold samples past
// its end: those lanes compute, but the lines keep their cells there.
struct Bank {
    float* comb[2 * kCombs];
    float* pass[2 * kAllPasses];
    KxLanes state[4];
    KxLanes room, damp1, damp2;

    // Samples i..i+3, of which the first r (1..4) are the run's.
    template <bool kLast>
    void block(const float* x, float* outL, float* outR, int i, int r) {
        const KxLanesInt keep = KxLanesInt{0, 1, 2, 3} < r;
        const auto put = [&](float* p, KxLanes v, KxLanes was) {
            if constexpr (kLast) v = keep ? v : was;
            store4(p, v);
        };
        KxLanes y[2 * kCombs];
        for (int k = 0; k < 2 * kCombs; ++k) y[k] = load4(comb[k] + i);
        KxLanes sum[2];
        for (int c = 0; c < 2; ++c) {
            KxLanes s = splat(0.0f);
            for (int k = 0; k < kCombs; ++k) s = s + y[c * kCombs + k];
            for (int j = 0; j < kAllPasses; ++j) {
                float* a = pass[c * kAllPasses + j] + i;
                const KxLanes b = load4(a);
                put(a, b * 0.5f + s, b);
                s = b - s;
            }
            sum[c] = s;
        }
        store4(outL + i, sum[0]);
        store4(outR + i, sum[1]);
        const KxLanes xv = load4(x + i);
        for (int g = 0; g < 4; ++g) {
            KxLanes p[4];
            for (int k = 0; k < 4; ++k) p[k] = y[4 * g + k] * damp2;
            transpose(p[0], p[1], p[2], p[3]);
            KxLanes s = state[g];
            for (int j = 0; j < (kLast ? r : 4); ++j) {
                s = p[j] + s * damp1;
                p[j] = s;
            }
            state[g] = s;
            transpose(p[0], p[1], p[2], p[3]);
            for (int k = 0; k < 4; ++k) put(comb[4 * g + k] + i, p[k] * room + xv, y[4 * g + k]);
        }
    }
};

// [audio thread] n (1..kRun) samples of both channels from the inputs x (room for n
// rounded up to four) into outL and outR (the same room).
void runBoth(const kxreverb::Network& netL, const kxreverb::Network& netR, float* x, float* __restrict outL,
             float* __restrict outR, int n, float room, float damp1, float damp2) {
    const int padded = (n + 3) & ~3;
    for (int i = n; i < padded; ++i) x[i] = 0.0f;
    const kxreverb::Network* nets[2] = {&netL, &netR};
    // The lines in the bank's order: combs, then all-passes, each left before right.
    RunCells cells[kLines];
    float copies[kLines][kRun];
    for (int c = 0; c < 2; ++c) {
        const kxreverb::Network& net = *nets[c];
        for (int k = 0; k < kCombs; ++k)
            cells[c * kCombs + k].start(net.comb[k], net.combIndex[k], net.combLength[k], n);
        for (int j = 0; j < kAllPasses; ++j)
            cells[2 * kCombs + c * kAllPasses + j].start(net.allPass[j], net.allPassIndex[j], net.allPassLength[j], n);
    }
    Bank bank;
    for (int k = 0; k < 2 * kCombs; ++k) bank.comb[k] = cells[k].take(copies[k], padded);
    for (int j = 0; j < 2 * kAllPasses; ++j)
        bank.pass[j] = cells[2 * kCombs + j].take(copies[2 * kCombs + j], padded);
    bank.state[0] = load4(netL.combStore);
    bank.state[1] = load4(netL.combStore + 4);
    bank.state[2] = load4(netR.combStore);
    bank.state[3] = load4(netR.combStore + 4);
    bank.room = splat(room);
    bank.damp1 = splat(damp1);
    bank.damp2 = splat(damp2);
    int i = 0;
    for (; i + 4 <= n; i += 4) bank.block<false>(x, outL, outR, i, 4);
    if (i < n) bank.block<true>(x, outL, outR, i, n - i);
    store4(netL.combStore, bank.state[0]);
    store4(netL.combStore + 4, bank.state[1]);
    store4(netR.combStore, bank.state[2]);
    store4(netR.combStore + 4, bank.state[3]);
    for (int m = 0; m < kLines; ++m) cells[m].giveBack(copies[m], padded);
}

// Lanes 2 and 3 to the front, where kxLanesToDouble takes its pair.
inline KxLanes upperPairFirst(KxLanes x) { return __builtin_shufflevector(x, x, 2, 3, 0, 1); }

// The first r (1..3) of four samples, the lanes after them 0; and back.
inline KxLanes loadFirst(const float* p, int r) {
    KxLanes v = splat(0.0f);
    switch (r) {
    case 3: v[2] = p[2]; [[fallthrough]];
    case 2: v[1] = p[1]; [[fallthrough]];
    default: v[0] = p[0];
    }
    return v;
}
inline void storeFirst(float* p, KxLanes v, int r) {
    switch (r) {
    case 3: p[2] = v[2]; [[fallthrough]];
    case 2: p[1] = v[1]; [[fallthrough]];
    default: p[0] = v[0];
    }
}

// The wet scales and levels of four samples.
struct Levels {
    KxLanes wet1, wet2, wet, dry;
};

using DoubleMask = long long __attribute__((vector_size(16)));

// Both channels' cutoff filters side by side (lane 0 left, lane 1 right), in doubles,
// and the output each channel hands on (all bits set: the high-pass, else the low-pass).
struct CutoffPair {
    KxLanesDouble f, q, low, band, high;
    DoubleMask takeHigh;

    void advance(KxLanesDouble in) {
        high = in - (q * band + low);
        band = band + f * high;
        low = low + f * band;
    }
    KxLanesDouble output() const {
        const DoubleMask h = reinterpret_cast<DoubleMask>(high), l = reinterpret_cast<DoubleMask>(low);
        return reinterpret_cast<KxLanesDouble>((h & takeHigh) | (l & ~takeHigh));
    }
};

// [audio thread] Samples i..i+3 (the first r of them the run's) of the networks' outputs
// a and b through the wet scales, the cutoff filters and the levels into l and r, each
// channel as its scalar form: (wet1 * a + wet2 * b) widened, filtered, narrowed, times
// the wet level, plus the dry level times the sample.
template <bool kLast, bool kBothHigh>
inline void mixBlock(float* l, float* r, const float* a, const float* b, int i, int count, const Levels& v,
                     CutoffPair& cut) {
    const KxLanes av = load4(a + i), bv = load4(b + i);
    const KxLanes inL = v.wet1 * av + v.wet2 * bv;
    const KxLanes inR = v.wet2 * av + v.wet1 * bv;
    const KxLanes pairs01 = __builtin_shufflevector(inL, inR, 0, 4, 1, 5);
    const KxLanes pairs23 = __builtin_shufflevector(inL, inR, 2, 6, 3, 7);
    const KxLanesDouble in[4] = {kxLanesToDouble(pairs01), kxLanesToDouble(upperPairFirst(pairs01)),
                                 kxLanesToDouble(pairs23), kxLanesToDouble(upperPairFirst(pairs23))};
    KxLanesPair out[4] = {};
    for (int j = 0; j < (kLast ? count : 4); ++j) {
        cut.advance(in[j]);
        out[j] = __builtin_convertvector(kBothHigh ? cut.high : cut.output(), KxLanesPair);
    }
    const KxLanes out01 = __builtin_shufflevector(out[0], out[1], 0, 1, 2, 3);
    const KxLanes out23 = __builtin_shufflevector(out[2], out[3], 0, 1, 2, 3);
    const KxLanes wetL = __builtin_shufflevector(out01, out23, 0, 2, 4, 6);
    const KxLanes wetR = __builtin_shufflevector(out01, out23, 1, 3, 5, 7);
    if constexpr (kLast) {
        storeFirst(l + i, wetL * v.wet + v.dry * loadFirst(l + i, count), count);
        storeFirst(r + i, wetR * v.wet + v.dry * loadFirst(r + i, count), count);
    } else {
        store4(l + i, wetL * v.wet + v.dry * load4(l + i));
        store4(r + i, wetR * v.wet + v.dry * load4(r + i));
    }
}

// [audio thread] A run of n samples through mixBlock, the levels of samples i..i+3 from
// levelsAt(i).
template <bool kBothHigh, typename LevelsAt>
inline void mixRun(float* l, float* r, const float* a, const float* b, int n, CutoffPair& cut, LevelsAt levelsAt) {
    int i = 0;
    for (; i + 4 <= n; i += 4) mixBlock<false, kBothHigh>(l, r, a, b, i, 4, levelsAt(i), cut);
    if (i < n) mixBlock<true, kBothHigh>(l, r, a, b, i, n - i, levelsAt(i), cut);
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
    // Without every line the reverb stays out of the signal path.
    if (!kxreverb::allocateLines(leftNetwork(), rightNetwork(), memoryManager)) failed = 1;
    leftFilter = new KxBsmallfilter(memoryManager, kCutoffDamping, KxBsmallfilter::highOutput);
    rightFilter = new KxBsmallfilter(memoryManager, kCutoffDamping, KxBsmallfilter::highOutput);
    setdrywet(0.0f);
    reset();
    clock();
}

KxReverb2::~KxReverb2() {
    delete leftFilter;
    delete rightFilter;
    kxreverb::releaseLines(leftNetwork(), rightNetwork(), memoryManager);
}

void KxReverb2::clearNetwork() {
    leftNetwork().clear();
    rightNetwork().clear();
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
    if (index <= 3) {
        if (kxreverb::applyControl(index, value, room, wet, damp1, widthTarget)) clock();
    } else if (index == 4) {
        const float f = value * value * value * value;
        if (f <= 1.0f) {
            leftFilter->f = static_cast<double>(f);
            rightFilter->f = static_cast<double>(f);
        }
    } else {
        dryGain = value;
    }
}

void KxReverb2::getParameterValueString(unsigned index, float value, char* out) {
    if (index <= 4) std::snprintf(out, kTextSize, "%3.2f %%", static_cast<double>(value * 100.0f));
}

void KxReverb2::clock() {
    wet1 = leftWet();
    wet2 = rightWet();
    damp2 = 1.0f - damp1;
    const float r = systemInfo->tickRecip;
    kxramp::start(wetLevel, wetGain, wetStep, r);
    kxramp::start(width, widthTarget, widthStep, r);
    kxramp::start(dryLevel, dryGain, dryStep, r);
}

void KxReverb2::blockprocess(float* left, float* right, int frames) {
    if (failed) return;
    if (rampsIdle()) {
        if (cleared == 1) return;
        clearNetwork();
        cleared = 1;
        return;
    }
    cleared = 0;
    const kxreverb::Network netL = leftNetwork();
    const kxreverb::Network netR = rightNetwork();
    KxBsmallfilter& fl = *leftFilter;
    KxBsmallfilter& fr = *rightFilter;
    // Everything the loop reads once per block, and the filter states, as locals: the
    // stores into the lines and the samples cannot alias them.
    const float roomF = room, d1 = damp1, d2 = damp2, w = wet, gainIn = fixedGain;
    const float wetS = wetStep, widthS = widthStep, dryS = dryStep;
    float wl = wetLevel, wd = width, dl = dryLevel;
    float w1 = wet1, w2 = wet2;
    CutoffPair cut;
    cut.f = KxLanesDouble{fl.f, fr.f};
    cut.q = KxLanesDouble{fl.q, fr.q};
    cut.low = KxLanesDouble{fl.low, fr.low};
    cut.band = KxLanesDouble{fl.band, fr.band};
    cut.high = KxLanesDouble{fl.high, fr.high};
    const bool highL = fl.output == &fl.high, highR = fr.output == &fr.high;
    cut.takeHigh = DoubleMask{highL ? -1LL : 0LL, highR ? -1LL : 0LL};
    const bool bothHigh = highL && highR;
    // Room for a run rounded up to whole fours.
    float x[kRun], a[kRun], b[kRun];
    // No ramp moves in this block.
    const bool steady = wetS == 0.0f && widthS == 0.0f && dryS == 0.0f;
    int done = 0;
    while (done < frames) {
        const int n = std::min(frames - done, kRun);
        float* l = left + done;
        float* r = right + done;
        if (steady) {
            // Adding a zero step once more leaves each level where the first addition
            // left it: the levels and wet scales are the same for every sample.
            wl += wetS;
            wd += widthS;
            dl += dryS;
            w1 = (wd * 0.5f + 0.5f) * w;
            w2 = (0.5f - wd * 0.5f) * w;
            const float gain = wl * gainIn;
            for (int i = 0; i < n; ++i) x[i] = (l[i] + r[i]) * gain + 1e-10f;
            runBoth(netL, netR, x, a, b, n, roomF, d1, d2);
            const Levels levels{splat(w1), splat(w2), splat(wl), splat(dl)};
            const auto same = [&levels](int) -> const Levels& { return levels; };
            if (bothHigh)
                mixRun<true>(l, r, a, b, n, cut, same);
            else
                mixRun<false>(l, r, a, b, n, cut, same);
            done += n;
            continue;
        }
        float wlIn = wl;
        for (int i = 0; i < n; ++i) {
            wlIn += wetS;
            x[i] = (l[i] + r[i]) * (wlIn * gainIn) + 1e-10f;
        }
        runBoth(netL, netR, x, a, b, n, roomF, d1, d2);
        // The ramps sample by sample, then the mix along them.
        float s1[kRun], s2[kRun], sw[kRun], sd[kRun];
        for (int i = 0; i < n; ++i) {
            wl += wetS;
            wd += widthS;
            dl += dryS;
            w1 = (wd * 0.5f + 0.5f) * w;
            w2 = (0.5f - wd * 0.5f) * w;
            s1[i] = w1;
            s2[i] = w2;
            sw[i] = wl;
            sd[i] = dl;
        }
        for (int i = n; i < ((n + 3) & ~3); ++i) s1[i] = s2[i] = sw[i] = sd[i] = 0.0f;
        const auto ramped = [&](int i) { return Levels{load4(s1 + i), load4(s2 + i), load4(sw + i), load4(sd + i)}; };
        if (bothHigh)
            mixRun<true>(l, r, a, b, n, cut, ramped);
        else
            mixRun<false>(l, r, a, b, n, cut, ramped);
        done += n;
    }
    fl.low = cut.low[0];
    fl.band = cut.band[0];
    fl.high = cut.high[0];
    fr.low = cut.low[1];
    fr.band = cut.band[1];
    fr.high = cut.high[1];
    wetLevel = wl;
    width = wd;
    dryLevel = dl;
    wet1 = w1;
    wet2 = w2;
}

void KxReverb2::process(float* left, float* right) {
    if (failed) return;
    const float x = (*left + *right) * fixedGain;
    const float a = leftNetwork().stepUsedFirst(x, room, damp1, damp2);
    const float b = rightNetwork().stepUsedFirst(x, room, damp1, damp2);
    *left += static_cast<float>(leftFilter->step(static_cast<double>(wet1 * a + wet2 * b))) * wetGain;
    *right += static_cast<float>(rightFilter->step(static_cast<double>(wet2 * a + wet1 * b))) * wetGain;
}
