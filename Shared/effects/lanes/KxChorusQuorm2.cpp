#include "KxChorusQuorm2.h"

#include "KxBPMChangeManager.h"
#include "KxRamp.h"
#include "KxRest.h"
#include "KxStereoLanes.h"
#include "KxSystemInfo.h"
#include "KxWaveTables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <type_traits>

namespace {

constexpr float kBeatTable[KxChorusQuorm2::kBeatCount] = {
    16.0f, 12.0f, 8.0f, 6.0f, 4.0f, 3.0f, 2.666664f, 2.0f, 1.5f, 1.333333f, 1.0f, 0.75f, 0.666667f, 0.5f,
    0.375f, 0.333333f, 0.25f, 0.1875f, 0.166667f, 0.125f, 0.09375f, 0.083333f, 0.0625f, 0.046875f,
    0.041667f, 0.03125f, 0.020833f};

constexpr float kGlideMs = 36.0f;

// A line read with linear interpolation, each channel from its own line with its own
// lengths (lanes 0 and 1; lanes 2 and 3 are carried along unused). The delay is held
// inside the line so that neither a rate drop nor the longest sweep at a low rate
// reads outside it; a caller that has proved every delay of its run inside already
// leaves the clamps out (Clamp false), which changes nothing.
template <bool Clamp>
inline KxLanes readLines(const float* lineL, const float* lineR, KxLanes position0, KxLanes delay, KxLanes lengthF,
                         KxLanes lengthLess2, int length) {
    if constexpr (Clamp) {
        const KxLanes zero = {};
        delay = delay >= 0.0f ? delay : zero;
        delay = delay > lengthLess2 ? lengthLess2 : delay;
    }
    KxLanes position = position0 - delay;
    position = position > -1.0f ? position : position + lengthF;
    const KxLanesInt i = __builtin_convertvector(position, KxLanesInt);
    const KxLanes fraction = position - __builtin_convertvector(i, KxLanes);
    const KxLanesInt next = i + 1;
    const KxLanesInt j = next >= length ? KxLanesInt{} : next;
    const KxLanes at = {lineL[i[0]], lineR[i[1]], 0.0f, 0.0f};
    const KxLanes after = {lineL[j[0]], lineR[j[1]], 0.0f, 0.0f};
    return at + fraction * (after - at);
}

// Where the delays of one line and channel lie over a run: every value that `start`
// takes stepping `run` times by `increment` (each step one float addition) lies within
// [lo, hi]. The steps are monotone, so the extremes are the first and the last value;
// each is bounded by the exact line start + k × increment and the rounding of k ≤ run
// steps, each under half an ulp of a value no larger than upper + |increment| (counted
// twice), while the values stay within [0, upper] (inside()).
struct DelaySpan {
    double lo, hi;

    DelaySpan(float start, float increment, int run, float upper) {
        const double perStep = (static_cast<double>(upper) + std::fabs(static_cast<double>(increment))) * 0x1p-23 + 1e-30;
        const double first = static_cast<double>(start) + static_cast<double>(increment);
        const double last = static_cast<double>(start) + run * static_cast<double>(increment);
        const double margin = run * perStep + 1e-9;
        lo = std::min(first, last) - margin;
        hi = std::max(first, last) + margin;
    }

    bool inside(float upper) const { return lo >= 0.0 && hi <= static_cast<double>(upper); }
};

// How the reads of one line and channel fall from a write position on, for a run whose
// delays lie within a span inside the line (length samples, lengthF as a float). At a
// write position p ≥ hi every position p - delay is at least 0 (the rounding keeps it
// there), so no read wraps; up to p ≤ length - 2 + lo it is at most length - 2, so the
// following sample is inside. At p ≤ lo + gap, with gap the whole number at or below
// length - 2 - lengthF (-2 or -3), every position is -1 or less and wraps, and the
// wrapped one is at most length - 2. Between, a read may fall either way. The span is
// at least 0, so truncation rounds its ends down.
struct ReadSides {
    enum Side { kStraight, kWrapped, kEither };
    int wrappedLast, straightFirst, straightLast, length;

    ReadSides(const DelaySpan& span, int length_, float lengthF) : length(length_) {
        const double excess = static_cast<double>(length) - 2.0 - static_cast<double>(lengthF);
        int gap = static_cast<int>(excess);
        if (static_cast<double>(gap) > excess) --gap;
        const int below = static_cast<int>(span.lo);
        const int above = static_cast<int>(span.hi);
        wrappedLast = below + gap;
        straightFirst = static_cast<double>(above) < span.hi ? above + 1 : above;
        straightLast = length - 2 + below;
    }

    // The side at write position p, and for how many frames from p it holds.
    Side at(int p, int& frames) const {
        if (p <= wrappedLast) {
            frames = wrappedLast - p + 1;
            return kWrapped;
        }
        if (p >= straightFirst && p <= straightLast) {
            frames = straightLast - p + 1;
            return kStraight;
        }
        frames = p < straightFirst ? straightFirst - p : length - p;
        return kEither;
    }
};

// The sample loop of one tick on copies of the state, so that the line writes cannot
// alias it, left and right side by side, each lane computing what the channel's scalar
// code computes in its order. The mix and the feedback ride in both lanes, the same
// scalar sums in each. Each stretch runs to the end of the line at most (the write
// position wraps between stretches).
struct ChorusTick {
    float* const lines[4];  // a, b (left), c, d (right)
    const int length;
    const KxLanes mixInc, fbInc, inc1, inc2, length1, length2, length1Less2, length2Less2;
    KxLanes mix, fb, delay1, delay2, out1, out2, x, z1, z2, in, sum;

    // Every frame's reads checked, the delays clamped (Clamp) or proved inside.
    template <bool Clamp>
    void checked(float* left, float* right, int w, int n) {
        float* const a = lines[0];
        float* const b = lines[1];
        float* const c = lines[2];
        float* const d = lines[3];
        KxLanes m = mix, f = fb, d1 = delay1, d2 = delay2, o1 = out1, o2 = out2, xs = x, y1 = z1, y2 = z2;
        KxLanes input = in, s = sum;
        KxLanes at = {static_cast<float>(w), static_cast<float>(w), 0.0f, 0.0f};
        const KxLanes oneStep = {1.0f, 1.0f, 0.0f, 0.0f};
        for (int k = 0; k < n; ++k, ++w) {
            // Each delay moves by its step before its line is read.
            m += mixInc;
            f += fbInc;
            d1 += inc1;
            d2 += inc2;
            input = kxLanesLoadFrame(left + k, right + k);
            xs = input * m - (y1 + y2);
            y1 = xs * 0.03f + y1;
            y2 = y1 * 0.03f + y2;
            const KxLanes write1 = f * o1 + xs;
            a[w] = write1[0];
            c[w] = write1[1];
            o1 = readLines<Clamp>(a, c, at, d1, length1, length1Less2, length);
            const KxLanes write2 = f * o2 + o1;
            b[w] = write2[0];
            d[w] = write2[1];
            o2 = readLines<Clamp>(b, d, at, d2, length2, length2Less2, length);
            s = o2 + o1;
            const KxLanes out = input + (s - input) * m;
            left[k] = out[0];
            right[k] = out[1];
            at += oneStep;
        }
        mix = m, fb = f, delay1 = d1, delay2 = d2, out1 = o1, out2 = o2, x = xs, z1 = y1, z2 = y2, in = input, sum = s;
    }

    // Every read on a proved side, the mix and the feedback left where their ramps add
    // nothing (Ramps false), and every delay 3 or more: then no read touches what its own frame or the frame before
    // writes (a read falls at least two samples behind its frame's write, or, wrapped,
    // ahead of it), so both lines are read at once ahead of their writes, line 1 in lanes
    // 0 and 1 and line 2 in lanes 2 and 3, and a pair of frames' writes goes out
    // together. `wrap` holds the line length in the lanes whose reads fall behind the
    // line's start (the position -1 or less) and 0 in the others, whose position (never
    // -0: the write position and the delay are at least 0) adding +0 leaves as it is.
    template <bool Wrap, bool Ramps>
    void apart(float* left, float* right, int w, int n, KxLanes wrap) {
        float* const a = lines[0] + w;
        float* const b = lines[1] + w;
        float* const c = lines[2] + w;
        float* const d = lines[3] + w;
        const float* const a0 = lines[0];
        const float* const b0 = lines[1];
        const float* const c0 = lines[2];
        const float* const d0 = lines[3];
        // Both lines' delays, steps and outputs in one vector each; the mix and the
        // feedback in every lane.
        const KxLanes inc = __builtin_shufflevector(inc1, inc2, 0, 1, 4, 5);
        const KxLanes mixStep = __builtin_shufflevector(mixInc, mixInc, 0, 0, 0, 0);
        const KxLanes fbStep = __builtin_shufflevector(fbInc, fbInc, 0, 0, 0, 0);
        KxLanes m = __builtin_shufflevector(mix, mix, 0, 0, 0, 0), f = __builtin_shufflevector(fb, fb, 0, 0, 0, 0);
        KxLanes delays = __builtin_shufflevector(delay1, delay2, 0, 1, 4, 5);
        KxLanes outs = __builtin_shufflevector(out1, out2, 0, 1, 4, 5);
        KxLanes xs = x, y1 = z1, y2 = z2, input = in, s = sum;
        const float start = static_cast<float>(w);
        KxLanes at = {start, start, start, start};
        const KxLanes oneStep = {1.0f, 1.0f, 1.0f, 1.0f};
        // One frame; its line writes (a, c, b, d) land in `writes`.
        auto frame = [&](KxLanes frameInput, KxLanes& writes) {
            if constexpr (Ramps) {
                m += mixStep;
                f += fbStep;
            }
            delays += inc;
            KxLanes position = at - delays;
            if constexpr (Wrap) position = position + wrap;
            const KxLanesInt i = __builtin_convertvector(position, KxLanesInt);
            const KxLanes fraction = position - __builtin_convertvector(i, KxLanes);
            const KxLanes ac = __builtin_shufflevector(kxLanesLoadNeighbours(a0 + static_cast<unsigned>(i[0])),
                                                       kxLanesLoadNeighbours(c0 + static_cast<unsigned>(i[1])), 0, 4, 1, 5);
            const KxLanes bd = __builtin_shufflevector(kxLanesLoadNeighbours(b0 + static_cast<unsigned>(i[2])),
                                                       kxLanesLoadNeighbours(d0 + static_cast<unsigned>(i[3])), 0, 4, 1, 5);
            const KxLanes here = __builtin_shufflevector(ac, bd, 0, 1, 4, 5);
            const KxLanes after = __builtin_shufflevector(ac, bd, 2, 3, 6, 7);
            const KxLanes read = here + fraction * (after - here);
            input = frameInput;
            xs = input * m - (y1 + y2);
            y1 = xs * 0.03f + y1;
            y2 = y1 * 0.03f + y2;
            // line 1: feedback × its last output + xs; line 2: × its own + line 1's new
            writes = f * outs + __builtin_shufflevector(xs, read, 0, 1, 4, 5);
            outs = read;
            s = __builtin_shufflevector(read, read, 2, 3, 2, 3) + read;
            at += oneStep;
            return input + (s - input) * m;
        };
        int k = 0;
        for (; k + 2 <= n; k += 2) {
            const KxLanes two = kxLanesLoadTwoFrames(left + k, right + k);
            KxLanes firstWrites, secondWrites;
            const KxLanes first = frame(two, firstWrites);
            const KxLanes second = frame(kxLanesSecondFrame(two), secondWrites);
            kxLanesStoreTwoFrames(a + k, c + k, firstWrites, secondWrites);
            kxLanesStoreTwoFrames(b + k, d + k, __builtin_shufflevector(firstWrites, firstWrites, 2, 3, 2, 3),
                                  __builtin_shufflevector(secondWrites, secondWrites, 2, 3, 2, 3));
            kxLanesStoreTwoFrames(left + k, right + k, first, second);
        }
        if (k < n) {
            KxLanes writes;
            const KxLanes out = frame(kxLanesLoadFrame(left + k, right + k), writes);
            a[k] = writes[0];
            c[k] = writes[1];
            b[k] = writes[2];
            d[k] = writes[3];
            left[k] = out[0];
            right[k] = out[1];
        }
        mix = m, fb = f, x = xs, z1 = y1, z2 = y2, in = input, sum = s;
        delay1 = delays;
        delay2 = __builtin_shufflevector(delays, delays, 2, 3, 2, 3);
        out1 = outs;
        out2 = __builtin_shufflevector(outs, outs, 2, 3, 2, 3);
    }
};

void prepareLine(KxArray<float>& line, KxMemoryManager* manager) {
    line.memoryManager = manager;
    line.registered = true;
    line.aligned = true;
}

} // namespace

KxChorusQuorm2::KxChorusQuorm2(int id_, KxSystemInfo& info, KxPowerSyncList* lists)
    : KxEffect(id_, 4, info, lists),
      inputLeftRef(&inputLeft),
      inputRightRef(&inputRight),
      sumLeftRef(&leftSum),
      sumRightRef(&rightSum),
      lfoChoices{&lfo, &negatedLfo, &negatedLfo},
      sineTable(getSineTable()),
      sineStep(getSineStep()) {
    setName("kx_cr2");
    tickCounter = info.tickLengthInt;
    std::memcpy(beats, kBeatTable, sizeof beats);
    for (KxArray<float>* line : {&lineA, &lineB, &lineC, &lineD}) prepareLine(*line, memoryManager);
    lineLength = 2200.0f * info.rateFactor;
    lineLengthInt = static_cast<int>(lineLength);
    lineLengthC = lineLength;
    lineLengthD = lineLength;
    for (KxArray<float>* line : {&lineA, &lineB, &lineC, &lineD}) line->alloc(static_cast<size_t>(lineLengthInt));
    writeIndex = 0;
    onSRATEChange();
    const char* parameterNames[4] = {"rate", "depth", "feed", "width"};
    const float parameterDefaults[4] = {0.2899f, 0.0499f, 0.0f, 0.07f};
    for (unsigned i = 0; i < 4; ++i) {
        describeParameter(i, parameterNames[i], parameterDefaults[i]);
        setParameter(i, parameterDefaults[i]);
    }
    setdrywet(0.0f);
    if (systemInfo->bpmChangeManager) systemInfo->bpmChangeManager->addClient(this);
}

KxChorusQuorm2::~KxChorusQuorm2() {
    if (systemInfo->bpmChangeManager) systemInfo->bpmChangeManager->removeClient(this);
}

void KxChorusQuorm2::setdrywet(float amount) { mixTarget = 0.99f * amount; }

void KxChorusQuorm2::getParameterValueString(unsigned, float, char* out) {
    std::snprintf(out, kTextSize, "%s", "todo");
}

void KxChorusQuorm2::onBPMChange() { setParameter(0, raw[0]); }

void KxChorusQuorm2::onSRATEChange() {
    const KxSystemInfo& info = *systemInfo;
    ratio = info.sampleRate * 2.2675737e-5f;
    lineLength = 2200.0f * info.rateFactor;
    lineLengthInt = static_cast<int>(lineLength);
    for (KxArray<float>* line : {&lineA, &lineB, &lineC, &lineD}) line->resize(static_cast<size_t>(lineLengthInt));
    if (writeIndex >= lineLengthInt) writeIndex = 0;
    lineLengthC = lineLength;
    lineLengthD = lineLength;
    onBPMChange();
}

void KxChorusQuorm2::setParameter(unsigned index, float given) {
    if (index > 3) return;
    values[index] = given;
    const float value = boundedValue(index, given);
    raw[index] = value;
    const KxSystemInfo& info = *systemInfo;
    switch (index) {
    case 0: {
        const float k = 26.0f * value + 0.5f;
        // Values outside 0..1 (or NaN) stay inside the beat table.
        const int entry = !(k >= 0.0f) ? 0 : (k >= 26.0f ? 26 : static_cast<int>(k));
        lfoRate = info.sampleRate / (info.samplesPerBeat * beats[entry]);
        break;
    }
    case 1:
        depth = 512.0f * value * value * ratio;
        depthTarget = depth + 32.0f;
        break;
    case 2:
        feedbackTarget = 0.8f * value;
        break;
    default:
        break;  // the width glides toward the raw value
    }
}

void KxChorusQuorm2::recoverFromNonFinite() {
    const float probe = leftZ1 + leftZ2 + rightZ1 + rightZ2 + leftLine1Out + leftLine2Out + rightLine1Out +
                        rightLine2Out;
    if (std::isfinite(probe)) return;
    // A non-finite sample would otherwise circulate in the lines and filters
    // for as long as the lane plays.
    leftX = leftZ1 = leftZ2 = leftLine1Out = leftLine2Out = 0.0f;
    rightX = rightZ1 = rightZ2 = rightLine1Out = rightLine2Out = 0.0f;
    silenceLines();
}

void KxChorusQuorm2::silenceLines() {
    for (KxArray<float>* line : {&lineA, &lineB, &lineC, &lineD})
        if (line->data) std::memset(line->data, 0, sizeof(float) * line->size);
}

void KxChorusQuorm2::internalclock() {
    const KxSystemInfo& info = *systemInfo;
    const float r = info.tickRecip;
    const float glideTicks = info.ticksPerMs * kGlideMs;
    recoverFromNonFinite();
    kxramp::start(mixLevel, mixTarget, mixStep, r);
    kxramp::glide(depthGlide, depthGlideStep, depthGlideLastTarget, depthGlideCounter, depthTarget, glideTicks);

    lfoPhase += info.tickTime * lfoRate;
    while (lfoPhase > 1.0f) lfoPhase -= 1.0f;
    const float t = lfoPhase * 1024.0f;
    const int whole = static_cast<int>(t);
    const int i = whole & 1023;
    lfo = sineTable[i] + (t - static_cast<float>(whole)) * sineStep[i];

    leftDelay1Target = (2.0f + lfo) * depthGlide;
    kxramp::start(leftDelay1, leftDelay1Target, leftDelay1Step, r);
    kxramp::start(feedback, feedbackTarget, feedbackStep, r);
    leftDelay2Target = leftDelay1Target + depthGlide;
    kxramp::start(leftDelay2, leftDelay2Target, leftDelay2Step, r);

    if (kxramp::glide(widthGlide, widthGlideStep, widthGlideLastTarget, widthGlideCounter, raw[3], glideTicks))
        widthOffset = 16.0f * widthGlide;

    // Width 0 keeps the right LFO in phase, 0.5 stills it, 1 inverts it.
    negatedLfo = -lfo;
    float w = widthGlide;
    if (!(w >= 0.0f)) w = 0.0f;
    if (w > 1.0f) w = 1.0f;
    const int c = static_cast<int>(w);
    rightLfo = *lfoChoices[c] + (w - static_cast<float>(c)) * (*lfoChoices[c + 1] - *lfoChoices[c]);

    rightDelay1Base = (rightLfo + 2.0f) * depthGlide;
    rightDelay1Target = rightDelay1Base + widthOffset;
    rightDelay2Target = rightDelay1Base + depthGlide;
    kxramp::start(rightDelay1, rightDelay1Target, rightDelay1Step, r, -kxramp::kSnapFine, kxramp::kSnapFine);
    kxramp::start(rightDelay2, rightDelay2Target, rightDelay2Step, r, -kxramp::kSnapFine, kxramp::kSnapFine);
}

void KxChorusQuorm2::restart() {
    lfoPhase = 0.0f;
    leftLine2Out = rightLine2Out = 0.0f;
    leftX = leftZ1 = leftZ2 = leftLine1Out = 0.0f;
    rightX = rightZ1 = rightZ2 = rightLine1Out = 0.0f;
    // While the mix fell to 0 the feedback kept the last zone's sound going round the
    // lines, and it stopped there mid-wave. Left in, it would play again as the mix rises
    // and break off where the reads reach the new sound: a click a few ticks in.
    silenceLines();
}

void KxChorusQuorm2::blockprocess(float* left, float* right, int frames) {
    const int length = lineLengthInt;
    if (length < 2 || !lineA.data || !lineB.data || !lineC.data || !lineD.data ||
        lineA.size < static_cast<size_t>(length) || lineB.size < static_cast<size_t>(length) ||
        lineC.size < static_cast<size_t>(length) || lineD.size < static_cast<size_t>(length))
        return;
    const int tick = systemInfo->tickLengthInt > 0 ? systemInfo->tickLengthInt : 1;
    float* const a = lineA.data;
    float* const b = lineB.data;
    float* const c = lineC.data;
    float* const d = lineD.data;

    int i = 0;
    while (i < frames) {
        // The frame that brings the counter to the tick length runs the clock
        // before it is processed.
        int run;
        if (tickCounter + 1 >= tick) {
            // Stopping and starting are decided where a tick begins, never inside
            // one: a tick that the host's block cuts in two runs to its end as a
            // whole one does, and the line position and the LFO phase at the next
            // start do not depend on where the host's blocks ended.
            if (mixLevel == 0.0f) {
                if (mixTarget == 0.0f) return;
                restart();
            }
            tickCounter = 0;
            internalclock();
            run = tick;
        } else {
            run = tick - 1 - tickCounter;
            tickCounter += 1;
        }
        if (run > frames - i) run = frames - i;
        const int end = i + run;
        tickCounter += run - 1;

        ChorusTick t{{a, b, c, d},
                     length,
                     kxLanes(mixStep, mixStep),
                     kxLanes(feedbackStep, feedbackStep),
                     kxLanes(leftDelay1Step, rightDelay1Step),
                     kxLanes(leftDelay2Step, rightDelay2Step),
                     kxLanes(lineLength, lineLengthC),
                     kxLanes(lineLength, lineLengthD),
                     kxLanes(lineLength - 2.0f, lineLengthC - 2.0f),
                     kxLanes(lineLength - 2.0f, lineLengthD - 2.0f),
                     kxLanes(mixLevel, mixLevel),
                     kxLanes(feedback, feedback),
                     kxLanes(leftDelay1, rightDelay1),
                     kxLanes(leftDelay2, rightDelay2),
                     kxLanes(leftLine1Out, rightLine1Out),
                     kxLanes(leftLine2Out, rightLine2Out),
                     kxLanes(leftX, rightX),
                     kxLanes(leftZ1, rightZ1),
                     kxLanes(leftZ2, rightZ2),
                     kxLanes(inputLeft, inputRight),
                     kxLanes(leftSum, rightSum)};
        // The delays of line 1 left and right, then of line 2, over this run.
        const float lengths[4] = {lineLength, lineLengthC, lineLength, lineLengthD};
        const DelaySpan spans[4] = {DelaySpan(leftDelay1, leftDelay1Step, run, lengths[0] - 2.0f),
                                    DelaySpan(rightDelay1, rightDelay1Step, run, lengths[1] - 2.0f),
                                    DelaySpan(leftDelay2, leftDelay2Step, run, lengths[2] - 2.0f),
                                    DelaySpan(rightDelay2, rightDelay2Step, run, lengths[3] - 2.0f)};
        // Clear: every delay 3 or more, as ChorusTick::apart needs.
        bool inside = true, clear = true;
        for (int k = 0; k < 4; ++k) {
            inside = inside && spans[k].inside(lengths[k] - 2.0f);
            clear = clear && spans[k].lo >= 3.0;
        }
        const ReadSides sides[4] = {ReadSides(spans[0], length, lengths[0]), ReadSides(spans[1], length, lengths[1]),
                                    ReadSides(spans[2], length, lengths[2]), ReadSides(spans[3], length, lengths[3])};
        const bool ramps = !kxramp::addsNothing(mixLevel, mixStep) || !kxramp::addsNothing(feedback, feedbackStep);
        int w = writeIndex < length ? writeIndex : 0;
        while (i < end) {
            int n = std::min(end - i, length - w);
            if (!inside) {
                t.checked<true>(left + i, right + i, w, n);
            } else {
                bool either = false, wrapped = false;
                KxLanes wraps = {};
                for (int k = 0; k < 4; ++k) {
                    int frames;
                    const ReadSides::Side side = sides[k].at(w, frames);
                    n = std::min(n, frames);
                    either = either || side == ReadSides::kEither;
                    if (side == ReadSides::kWrapped) {
                        wraps[k] = lengths[k];
                        wrapped = true;
                    }
                }
                if (either || !clear)
                    t.checked<false>(left + i, right + i, w, n);
                else if (wrapped)
                    ramps ? t.apart<true, true>(left + i, right + i, w, n, wraps)
                          : t.apart<true, false>(left + i, right + i, w, n, wraps);
                else
                    ramps ? t.apart<false, true>(left + i, right + i, w, n, wraps)
                          : t.apart<false, false>(left + i, right + i, w, n, wraps);
            }
            i += n;
            w += n;
            if (w >= length) w = 0;
        }
        const KxLanes x = t.x, z1 = t.z1, z2 = t.z2, in = t.in, sum = t.sum;
        const KxLanes mix = t.mix, fb = t.fb, delay1 = t.delay1, delay2 = t.delay2, out1 = t.out1, out2 = t.out2;
        leftX = x[0];
        rightX = x[1];
        leftZ1 = z1[0];
        rightZ1 = z1[1];
        leftZ2 = z2[0];
        rightZ2 = z2[1];
        inputLeft = in[0];
        inputRight = in[1];
        leftSum = sum[0];
        rightSum = sum[1];
        mixLevel = mix[0];
        feedback = fb[0];
        leftDelay1 = delay1[0];
        rightDelay1 = delay1[1];
        leftDelay2 = delay2[0];
        rightDelay2 = delay2[1];
        leftLine1Out = out1[0];
        rightLine1Out = out1[1];
        leftLine2Out = out2[0];
        rightLine2Out = out2[1];
        writeIndex = w;
    }
}
