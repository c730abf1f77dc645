/*
 * Filters audio blocks in place with one of five recursive structures, each channel keeping its
 * own state. onSRATEChange first turns the sample rate into scale factors and a comb length;
 * calcFinalCoeff then turns the stored cutoff and resonance into targets for one mode, and
 * startRamps copies those into the running values valueA and valueB. prepare does this from
 * cleared states, while blockprocessWet starts at the old targets and glides to the new ones. The
 * mono call works on the left channel's state and the shared comb write position, so it continues
 * whatever the stereo call left there.
 */
#include "KxDirectFilter.h"

#include "KxSystemInfo.h"
#include "KxTruncate.h"

#include <algorithm>
#include <cmath>

namespace {

// The comb's soft saturation. The loop input is held to ±2 first, where the curve
// turns, so that a loop filter ringing past full scale at low rates cannot run away.
inline float saturate(float s) {
    s = std::clamp(s, -2.0f, 2.0f);
    // The slope is 1 at zero and 0 at ±2, where the output reaches ±1; an input of 1 gives 0.75.
    // What is stored in the comb therefore stays within ±1.
    return (1.0f - 0.25f * std::fabs(s)) * s;
}

// The comb's input limit: anything not at most 1 (NaN too) becomes 1.
inline float limitInput(float x) {
    if (!(x <= 1.0f)) return 1.0f;
    return x < -1.0f ? -1.0f : x;
}

inline void clearLadder(KxDirectLadderState& s) { s = KxDirectLadderState{}; }

// sqrt(2): the top of y - y^3 / 6.
constexpr float kLadderTurn = 1.4142135f;

} // namespace

KxDirectFilter::KxDirectFilter() { contructorInit(); }

KxDirectFilter::KxDirectFilter(KxSystemInfo& info) {
    context = &info;
    cachedSampleRate = 0.0f;
    allocateCombs();
    // Must come before onSRATEChange: it zeroes the loop coefficients and puts bufferLength back
    // to the base length, and both are then derived for the real rate.
    contructorInit();
    onSRATEChange();
    // The bottom of the knob range, where mapFrequency puts a knob value of 0.
    frequency = 20.000002f;
    resonance = 0.0f;
    calcFinalCoeff(kHighPass);
    startRamps(kHighPass);
    clearStates();
    mode = kHighPass;
}

KxDirectFilter::~KxDirectFilter() = default;  // the arrays unregister and free themselves, right first

// Needs context to be set, since it is dereferenced without a check.
void KxDirectFilter::allocateCombs() {
    for (KxArray<float>* comb : {&leftComb, &rightComb}) {
        comb->memoryManager = context->memoryManager;
        comb->registered = true;
        comb->aligned = true;
        comb->alloc(kBaseCombLength);
    }
}

void KxDirectFilter::setSysinfo(KxSystemInfo* info) {
    if (!info) return;
    context = info;
    allocateCombs();
    // The fresh buffers hold 1600 floats: the rate-dependent values are derived again
    // even for the rate they were last computed for.
    cachedSampleRate = 0.0f;
    onSRATEChange();
}

void KxDirectFilter::contructorInit() {
    dampingTable = get121Filter2();
    frequencyTable = get121Filter1();
    mode = kHighPass;
    ladderR = ladderP = ladderK = 0.0f;
    valueA = stepA = valueB = stepB = 0.0f;
    highPassF = highPassQ = lowPassF = lowPassQ = 0.0f;
    b0 = b1 = a1 = a2 = 0.0f;
    leftX1 = leftY1 = leftY2 = rightX1 = rightY1 = rightY2 = 0.0f;
    combFeedback = combDelay = 0.0f;
    loopG = loopM = loopK = 0.0f;
    clearStates();
    writeIndex = 0;
    bufferLength = kBaseCombLength;
    frequency = -1.0f;
    // scaleResonance never returns a negative value, so this makes the first blockprocessWet see a
    // change and compute coefficients even if prepare was not called.
    resonance = -1.0f;
}

void KxDirectFilter::onSRATEChange() {
    if (!context) return;
    const float sr = context->sampleRate;
    // A zero, negative or NaN rate keeps the previous values, as does an unchanged one; the comb
    // contents survive in these cases.
    if (sr == cachedSampleRate || !(sr > 0.0f)) return;
    cachedSampleRate = sr;
    // Puts grid column 10 at half the sample rate: at 48 kHz, 6000 Hz lands on column 2.5.
    indexScale = 20.0f / sr;
    highestFrequency = 0.47058824f * sr;
    lowestFrequency = 4.0690105e-5f * sr;
    angleScale = 6.28319f / sr;
    quarterTurn = 1.5707964f;
    samplesPerMs = 0.001f * sr;
    // Room for the comb's two guard slots at any rate the context accepts.
    bufferLength = std::max<uint32_t>(kxTruncate<uint32_t>(context->rateFactor * 1600.0f), 4u);
    leftComb.resize(bufferLength);
    // The fill is capped by the capacity in case the array is smaller than asked for; combsReady
    // then keeps the comb from running on it.
    if (leftComb.data) std::fill_n(leftComb.data, std::min<std::size_t>(bufferLength, leftComb.capacity), 0.0f);
    float w = 3.14159f * 6000.0f / sr;
    if (sr < 6000.0f) w = 3.14159f;
    // The three loop values belong together: whatever positive loopK results, loopStep has a gain
    // of 1 at DC, a zero at half the sample rate and a pole at (1 - loopK) / (1 + loopK), inside
    // the unit circle.
    loopK = w + w * w * w * (0.333333f + 1.333333f * w * w);
    loopG = 1.0f / (loopK + 1.0f);
    loopM = loopK - 1.0f;
    rightComb.resize(bufferLength);
    if (rightComb.data) std::fill_n(rightComb.data, std::min<std::size_t>(bufferLength, rightComb.capacity), 0.0f);
    // A shorter buffer could leave the write position past its end.
    if (writeIndex >= bufferLength) writeIndex = 0;
}

float KxDirectFilter::mapFrequency(float v) {
    if (v > 1.0f) return v;
    if (!(v == v)) v = 0.0f;
    // Cubic, so the low frequencies get more of the knob's travel: 0.5 gives k = 0.55 and 3327.5
    // Hz, 1 gives 20 kHz.
    const float k = 0.9f * v + 0.1f;
    return k * k * k * 20000.0f;
}

float KxDirectFilter::scaleResonance(int m, float res) {
    const float r = res > 0.0f ? std::min(res, 1.0f) : 0.0f;
    if (m == kHighPass) return r * 0.9f;
    if (m == kLowPass4) return r * 0.75f;
    return r;
}

// Bilinear interpolation over a grid stored row by row, 11 cells to a row, with resonance choosing
// the row and cutoff the column. For z = 2.7, column 4 and u = 0.7, i is 2 and t is 0.7: cells 26,
// 27, 37 and 38 get weights 0.09, 0.21, 0.21 and 0.49.
void KxDirectFilter::gridTargets(float z, float column, float u, int farLimit, float& f, float& q) const {
    const int i = kxTruncateIndex(z - 0.5f, 0, 9);
    const float t = z - static_cast<float>(i);
    const int base = static_cast<int>(column) + 11 * i;
    const int near0 = base, near1 = base + 1;
    // Row 9 with column 10 would reach index 121; farLimit sets the last cell that may be read.
    const int far0 = std::min(base + 11, farLimit), far1 = std::min(base + 12, farLimit);
    const float w00 = (1.0f - t) * (1.0f - u), w01 = (1.0f - t) * u, w10 = t * (1.0f - u), w11 = t * u;
    f = gridValue(frequencyTable, near0) * w00 + gridValue(frequencyTable, near1) * w01 +
        gridValue(frequencyTable, far0) * w10 + gridValue(frequencyTable, far1) * w11;
    q = gridValue(dampingTable, near0) * w00 + gridValue(dampingTable, near1) * w01 +
        gridValue(dampingTable, far0) * w10 + gridValue(dampingTable, far1) * w11;
}

// Writes only the targets of mode m, plus the comb delay and feedback, which are refreshed for
// every mode. The band-pass and ladder coefficients are used directly by the sample loops, so they
// change at once instead of gliding. The rate-dependent scales must already be set.
void KxDirectFilter::calcFinalCoeff(int m) {
    const float F = frequency;
    const float R = resonance;
    // Grid column and its fraction.
    const float x = F * indexScale;
    const int c = kxTruncateIndex(x - 0.5f, -1000000, 1000000);
    const float column = static_cast<float>(std::clamp(c, 0, 10));
    // At the last column the fraction is zero, because the cell after it is the first of the next
    // row and must carry no weight.
    const float u = c < 10 ? x - static_cast<float>(c) : 0.0f;
    const float clamped = std::clamp(F, lowestFrequency, highestFrequency);
    const float w = clamped * angleScale;
    const float s = std::sin(w);
    // Half a period in milliseconds, since the feedback is negative and an inverting loop
    // resonates when its delay is half a period. At 48 kHz, 100 Hz gives 5 ms, or 240 samples.
    // Below 1 Hz a fixed delay avoids dividing by zero.
    const float D = F >= 1.0f ? 500.0f / F : 11.111111f;
    combDelay = D * samplesPerMs;
    const float rp = R > 0.0f ? std::pow(R, 0.9f) : 0.0f;
    switch (m) {
    case kHighPass:
        gridTargets(std::min(std::max(rp, 0.0f), 0.96f) * 10.0f, column, u, kFilterGridCells, highPassF, highPassQ);
        break;
    case kLowPass4:
        gridTargets(std::min(std::max(rp, 0.0f), 0.9f) * 10.0f, column, u, kFilterGridCells - 1, lowPassF, lowPassQ);
        break;
    case kBandPass: {
        // The cosine of w, taken as a sine a quarter turn ahead.
        const float c1 = std::sin(w + quarterTurn);
        // Full resonance still leaves 3% of the damping, so a stays above zero and the poles
        // inside the unit circle. At a quarter of the sample rate s is 1: no resonance gives a = 1
        // and a2 = 0, full resonance gives a = 0.03 and a2 of about -0.94.
        const float a = (1.0f - 0.97f * rp) * s;
        const float n = 1.0f / (a + 1.0f);
        b0 = 0.5f * s * n;
        b1 = -0.5f * s * n;
        a1 = 2.0f * n * c1;
        a2 = (a - 1.0f) * n;
        break;
    }
    case kLadder: {
        // Held below the highest frequency as the angle is: above it the pole coefficient
        // turns negative and the ladder diverges (at rates under 42.5 kHz a 20 kHz cutoff).
        const float f = cachedSampleRate > 0.0f ? 2.0f * clamped / cachedSampleRate : 0.0f;
        ladderP = (1.8f - 0.8f * f) * f;
        // With this value each ladder stage has a DC gain of 2p / (1 + k) = 1 at any cutoff.
        ladderK = 2.0f * ladderP - 1.0f;
        const float t = 1.386249f * (1.0f - ladderP);
        const float t2 = t * t + 12.0f;
        // The fraction approximates e^t, so the feedback gain runs from about 4 R at low cutoffs
        // down towards R at high ones. At 48 kHz, 12 kHz gives f = 0.5, ladderP = 0.7, ladderK =
        // 0.4 and about 1.52 R. The denominator has no real root, so it cannot reach zero.
        ladderR = R * (t2 + 6.0f * t) / (t2 - 6.0f * t);
        break;
    }
    default:
        break;
    }
    combFeedback = -rp;
}

// Modes without a glide get zeros. Called before calcFinalCoeff it yields the old targets, called
// after it the new ones; blockprocessWet relies on the first, prepare on the second.
void KxDirectFilter::startRamps(int m) {
    valueA = stepA = valueB = stepB = 0.0f;
    if (m == kHighPass) {
        valueA = highPassF;
        valueB = highPassQ;
    } else if (m == kLowPass4) {
        valueA = lowPassF;
        valueB = lowPassQ;
    } else if (m == kComb) {
        valueA = combDelay;
        valueB = combFeedback;
    }
}

void KxDirectFilter::clearStates() {
    leftLoop = rightLoop = KxDirectLoopState{};
    clearLadder(ladder[0]);
    clearLadder(ladder[1]);
    highPass[0] = highPass[1] = KxDirectSvfState{};
    for (auto& channel : lowPass) channel[0] = channel[1] = KxDirectSvfState{};
}

void KxDirectFilter::clearCombs() {
    for (KxArray<float>* comb : {&leftComb, &rightComb})
        if (comb->data) std::fill_n(comb->data, std::min<std::size_t>(bufferLength, comb->capacity), 0.0f);
}

bool KxDirectFilter::combsReady() const {
    return leftComb.data && rightComb.data && leftComb.capacity >= bufferLength && rightComb.capacity >= bufferLength;
}

float KxDirectFilter::combReadDelay(float d) const {
    // Two slots short of the buffer because the right channel's delay is one sample longer: at
    // bufferLength - 1 the right read would land on the slot it has just written.
    const float longest = static_cast<float>(bufferLength - 2);
    // NaN ends here as well, so readSlot never converts one to an integer.
    if (!(d > 0.0f)) return 0.0f;
    return d < longest ? d : longest;
}

void KxDirectFilter::prepare(int m, float freq, float res) {
    frequency = mapFrequency(freq);
    resonance = scaleResonance(m, res);
    calcFinalCoeff(m);
    startRamps(m);
    // Old buffer contents would otherwise sound as an echo. This costs a pass over both buffers,
    // so it is done for the comb alone.
    if (m == kComb) clearCombs();
    // The band-pass keeps its history.
    leftLoop = rightLoop = KxDirectLoopState{};
    clearLadder(ladder[0]);
    clearLadder(ladder[1]);
    highPass[0] = highPass[1] = KxDirectSvfState{};
    for (auto& channel : lowPass) channel[0] = channel[1] = KxDirectSvfState{};
    mode = m;
}

void KxDirectFilter::resetMode(int m) {
    if (m == kHighPass) highPass[0] = highPass[1] = KxDirectSvfState{};
}

namespace {

inline float highPassStep(KxDirectSvfState& s, float x, float f, float q) {
    // The order matters: band and low advance on the previous sample's high, and only then is the
    // new high formed from them.
    s.band += f * s.high;
    s.low += f * s.band;
    s.high = x - (q * s.band + s.low);
    return s.high;
}

inline float lowPass4Step(KxDirectSvfState* stage, float x, float f, float q) {
    KxDirectSvfState& a = stage[0];
    KxDirectSvfState& b = stage[1];
    a.band += f * a.high;
    a.low += f * a.band;
    a.high = x - q * a.band - a.low;
    b.band += f * b.high;
    b.low += f * b.band;
    // The second stage takes the first one's low output of the same sample. Its own low is already
    // updated by then, so an impulse first reaches the output two samples later.
    b.high = a.low - (q * b.band + b.low);
    return b.low;
}

inline float ladderStep(KxDirectLadderState& s, float x, float r, float p, float k) {
    // The feedback uses the shaped output of the previous sample, which breaks the delay-free
    // loop.
    const float in = x - r * s.y4;
    s.y1 = (in + s.x) * p - k * s.y1;
    s.y2 = (s.y1 + s.previousY1) * p - k * s.y2;
    s.y3 = (s.y2 + s.previousY2) * p - k * s.y3;
    // Held to where the cubic turns: beyond it the curve grows again and a resonant
    // ladder whose cutoff or resonance jumps runs away.
    const float y = std::clamp((s.y3 + s.previousY3) * p - k * s.y4, -kLadderTurn, kLadderTurn);
    // At the clamp limit this gives about 0.943, the largest output the ladder can produce.
    s.y4 = y - y * y * y * 0.16666667f;
    s.x = in;
    s.previousY1 = s.y1;
    s.previousY2 = s.y2;
    s.previousY3 = s.y3;
    return s.y4;
}

inline float loopStep(KxDirectLoopState& s, float r, float g, float m, float K) {
    s.v = (r - m * s.previousV) * g;
    s.y = K * (s.v + s.previousV);
    s.previousV = s.v;
    return s.y;
}

// The band-pass's coefficients, taken into locals for a block.
struct BandPassCoefficients {
    float b0, b1, a1, a2;
};

inline float bandPass(const BandPassCoefficients& c, float x, float& x1, float& y1, float& y2) {
    const float y = c.b0 * x + c.b1 * x1 + c.a1 * y1 + c.a2 * y2;
    x1 = x;
    // Shifted before y1 is overwritten, or both memories would hold the new output.
    y2 = y1;
    y1 = y;
    return y;
}

inline uint32_t readSlot(uint32_t w, float d, uint32_t length) {
    // Truncated to a whole slot, without interpolation: w = 10 and d = 3.5 read slot 6. With d at
    // most length - 2, adding the length once is enough to bring a negative result into range.
    int rd = static_cast<int>(static_cast<float>(w) - d);
    if (rd < 0) rd += static_cast<int>(length);
    return static_cast<uint32_t>(rd);
}

} // namespace

float KxDirectFilter::bandPassStep(float x, float& x1, float& y1, float& y2) const {
    return bandPass({b0, b1, a1, a2}, x, x1, y1, y2);
}

float KxDirectFilter::combStep(float* buffer, uint32_t slot, uint32_t rd, float x, float fb, KxDirectLoopState& loop) const {
    // loop.y is still the previous sample's output here. Writing before the read lets a delay of
    // zero pick up the current input.
    buffer[slot] = saturate(fb * loop.y + x);
    return loopStep(loop, buffer[rd], loopG, loopM, loopK);
}

void KxDirectFilter::blockprocessWet(float* left, float* right, int n, int m, float freq, float res) {
    if (n < 1 || !context) return;
    const float mapped = mapFrequency(freq);
    const float scaled = scaleResonance(m, res);
    // Starts from the targets the stored cutoff and resonance gave, before calcFinalCoeff replaces
    // them.
    startRamps(m);
    bool ramping = false;
    // The mode is not part of this comparison; prepare computes the coefficients of a newly chosen
    // mode unconditionally.
    if (mapped != frequency || scaled != resonance) {
        frequency = mapped;
        resonance = scaled;
        calcFinalCoeff(m);
        float targetA = valueA, targetB = valueB;
        if (m == kHighPass) {
            targetA = highPassF;
            targetB = highPassQ;
        } else if (m == kLowPass4) {
            targetA = lowPassF;
            targetB = lowPassQ;
        } else if (m == kComb) {
            targetA = combDelay;
            targetB = combFeedback;
        }
        if (m == kHighPass || m == kLowPass4 || m == kComb) {
            const double per = 1.0 / static_cast<double>(n);
            // At 48 kHz a comb going from 100 to 200 Hz has its delay fall from 240 to 120
            // samples; over a block of 4 the step is -30 and the samples use 210, 180, 150 and
            // 120.
            stepA = static_cast<float>(static_cast<double>(targetA - valueA) * per);
            stepB = static_cast<float>(static_cast<double>(targetB - valueB) * per);
            ramping = true;
        }
    }
    mode = m;
    // An unknown mode is stored all the same, so a following mono call leaves its buffer untouched
    // too.
    if (m < 0 || m > kLadder) return;
    if (m == kComb && !combsReady()) return;

    // The ramps advance before each sample; the last sample takes the targets exactly.
    const float endA = m == kHighPass ? highPassF : m == kLowPass4 ? lowPassF : combDelay;
    const float endB = m == kHighPass ? highPassQ : m == kLowPass4 ? lowPassQ : combFeedback;
    auto advance = [&](int i) {
        // Assigned, not added, so that rounding in the accumulated steps cannot leave the values
        // beside the target.
        if (ramping && i == n - 1) {
            valueA = endA;
            valueB = endB;
        } else {
            valueA += stepA;
            valueB += stepB;
        }
    };

    switch (m) {
    case kHighPass:
        for (int i = 0; i < n; ++i) {
            advance(i);
            left[i] = highPassStep(highPass[0], left[i], valueA, valueB);
            right[i] = highPassStep(highPass[1], right[i], valueA, valueB);
        }
        break;
    case kBandPass: {
        // The memories and coefficients as locals: the stores into the channels could
        // alias the members, which would then be reloaded and stored at every sample.
        float lX1 = leftX1, lY1 = leftY1, lY2 = leftY2, rX1 = rightX1, rY1 = rightY1, rY2 = rightY2;
        const BandPassCoefficients c{b0, b1, a1, a2};
        for (int i = 0; i < n; ++i) {
            left[i] = bandPass(c, left[i], lX1, lY1, lY2);
            right[i] = bandPass(c, right[i], rX1, rY1, rY2);
        }
        leftX1 = lX1;
        leftY1 = lY1;
        leftY2 = lY2;
        rightX1 = rX1;
        rightY1 = rY1;
        rightY2 = rY2;
        break;
    }
    case kLowPass4:
        for (int i = 0; i < n; ++i) {
            advance(i);
            left[i] = lowPass4Step(lowPass[0], left[i], valueA, valueB);
            right[i] = lowPass4Step(lowPass[1], right[i], valueA, valueB);
        }
        break;
    case kComb: {
        const uint32_t length = bufferLength;
        float* bufL = leftComb.data;
        float* bufR = rightComb.data;
        // Done before the loop because a NaN written to the buffer would keep circulating through
        // the feedback.
        for (int i = 0; i < n; ++i) {
            left[i] = limitInput(left[i]);
            right[i] = limitInput(right[i]);
        }
        for (int i = 0; i < n; ++i) {
            // Only the delay glides; the feedback is the target at once.
            if (ramping && i == n - 1)
                valueA = endA;
            else
                valueA += stepA;
            const float fb = combFeedback;
            // Computed once from the left write position and used by both channels.
            const uint32_t rd = readSlot(writeIndex, combReadDelay(valueA), length);
            left[i] = combStep(bufL, writeIndex, rd, left[i], fb, leftLoop);
            if (++writeIndex >= length) writeIndex = 0;
            // One slot further on than the left: the right delay is a sample longer.
            right[i] = combStep(bufR, writeIndex, rd, right[i], fb, rightLoop);
        }
        break;
    }
    case kLadder:
        for (int i = 0; i < n; ++i) {
            left[i] = ladderStep(ladder[0], left[i], ladderR, ladderP, ladderK);
            right[i] = ladderStep(ladder[1], right[i], ladderR, ladderP, ladderK);
        }
        break;
    default:
        break;
    }
}

// The running values move on by the steps the last call left. Those are zero after prepare, or
// after a stereo block with unchanged cutoff and resonance, and the coefficients then stand still.
void KxDirectFilter::blockprocessRealMono(float* buffer, int n) {
    if (n < 1 || !context) return;
    switch (mode) {
    case kHighPass:
        for (int i = 0; i < n; ++i) {
            valueA += stepA;
            valueB += stepB;
            buffer[i] = highPassStep(highPass[0], buffer[i], valueA, valueB);
        }
        break;
    case kBandPass:
        for (int i = 0; i < n; ++i) buffer[i] = bandPassStep(buffer[i], leftX1, leftY1, leftY2);
        break;
    case kLowPass4:
        for (int i = 0; i < n; ++i) {
            valueA += stepA;
            valueB += stepB;
            buffer[i] = lowPass4Step(lowPass[0], buffer[i], valueA, valueB);
        }
        break;
    case kComb: {
        // Both buffers are required, although only the left one is used here.
        if (!combsReady()) return;
        const uint32_t length = bufferLength;
        float* bufL = leftComb.data;
        for (int i = 0; i < n; ++i) {
            valueA += stepA;
            const uint32_t rd = readSlot(writeIndex, combReadDelay(valueA), length);
            // The input goes in without limitInput; the ±2 hold in saturate bounds large values.
            buffer[i] = combStep(bufL, writeIndex, rd, buffer[i], combFeedback, leftLoop);
            if (++writeIndex >= length) writeIndex = 0;
        }
        break;
    }
    case kLadder:
        for (int i = 0; i < n; ++i) buffer[i] = ladderStep(ladder[0], buffer[i], ladderR, ladderP, ladderK);
        break;
    default:
        break;
    }
}
