#include "KxChorusQuorm2.h"

#include "KxBPMChangeManager.h"
#include "KxRamp.h"
#include "KxStereoLanes.h"
#include "KxSystemInfo.h"
#include "KxWaveTables.h"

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
// lengths. The delay is held inside the line so that neither a rate drop nor the
// longest sweep at a low rate reads outside it; a caller that has proved every delay
// of its run inside already leaves the clamps out (Clamp false), which changes nothing.
template <bool Clamp>
inline KxStereoFloats readLines(const float* lineL, const float* lineR, KxStereoFloats position0,
                                KxStereoFloats delay, KxStereoFloats lengthF, KxStereoFloats lengthLess2,
                                KxStereoMask length) {
    if constexpr (Clamp) {
        const KxStereoFloats zero = {0.0f, 0.0f};
        delay = delay >= 0.0f ? delay : zero;
        delay = delay > lengthLess2 ? lengthLess2 : delay;
    }
    KxStereoFloats position = position0 - delay;
    position = position > -1.0f ? position : position + lengthF;
    const KxStereoMask i = __builtin_convertvector(position, KxStereoMask);
    const KxStereoFloats fraction = position - __builtin_convertvector(i, KxStereoFloats);
    const KxStereoMask next = i + 1;
    const KxStereoMask j = next >= length ? KxStereoMask{0, 0} : next;
    const KxStereoFloats at = {lineL[i[0]], lineR[i[1]]};
    const KxStereoFloats after = {lineL[j[0]], lineR[j[1]]};
    return at + fraction * (after - at);
}

// True when every value that `start` takes stepping `run` times by `increment` (each
// step one float addition) lies within [0, upper], so that readLines' clamps leave it
// as it is. The steps are monotone, so the extremes are the first and the last value;
// each is bounded by the exact line start + k × increment and the rounding of k steps,
// each under half an ulp of a value no larger than upper + |increment| (counted twice).
inline bool stepsStayInside(float start, float increment, int run, float upper) {
    const double perStep = (static_cast<double>(upper) + std::fabs(static_cast<double>(increment))) * 0x1p-23 + 1e-30;
    for (const int k : {1, run}) {
        const double exact = static_cast<double>(start) + k * static_cast<double>(increment);
        const double margin = k * perStep + 1e-9;
        if (!(exact - margin >= 0.0) || !(exact + margin <= static_cast<double>(upper))) return false;
    }
    return true;
}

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

        // The sample loop works on copies so that the line writes cannot alias the
        // state, left and right side by side, each lane computing what the channel's
        // scalar code computes in its order. The mix and the feedback ride in both
        // lanes, the same scalar sums in each.
        const KxStereoFloats mixInc = {mixStep, mixStep}, fbInc = {feedbackStep, feedbackStep};
        const KxStereoFloats inc1 = {leftDelay1Step, rightDelay1Step};
        const KxStereoFloats inc2 = {leftDelay2Step, rightDelay2Step};
        const KxStereoFloats length1 = {lineLength, lineLengthC};
        const KxStereoFloats length2 = {lineLength, lineLengthD};
        const KxStereoFloats length1Less2 = length1 - 2.0f;
        const KxStereoFloats length2Less2 = length2 - 2.0f;
        const KxStereoMask lengthInts = {length, length};
        KxStereoFloats mix = {mixLevel, mixLevel}, fb = {feedback, feedback};
        KxStereoFloats delay1 = {leftDelay1, rightDelay1}, delay2 = {leftDelay2, rightDelay2};
        KxStereoFloats out1 = {leftLine1Out, rightLine1Out}, out2 = {leftLine2Out, rightLine2Out};
        KxStereoFloats x = {leftX, rightX}, z1 = {leftZ1, rightZ1}, z2 = {leftZ2, rightZ2};
        KxStereoFloats in = {inputLeft, inputRight}, sum = {leftSum, rightSum};
        int w = writeIndex;
        // The write index as a float in both lanes, exact at these lengths.
        KxStereoFloats at = {static_cast<float>(w), static_cast<float>(w)};
        const KxStereoFloats oneStep = {1.0f, 1.0f};
        auto runFrames = [&](auto clamp) {
            constexpr bool kClamp = decltype(clamp)::value;
            for (; i < end; ++i) {
                // Each delay moves by its step before its line is read.
                mix += mixInc;
                fb += fbInc;
                delay1 += inc1;
                delay2 += inc2;
                in = KxStereoFloats{left[i], right[i]};
                x = in * mix - (z1 + z2);
                z1 = x * 0.03f + z1;
                z2 = z1 * 0.03f + z2;
                const KxStereoFloats write1 = fb * out1 + x;
                a[w] = write1[0];
                c[w] = write1[1];
                out1 = readLines<kClamp>(a, c, at, delay1, length1, length1Less2, lengthInts);
                const KxStereoFloats write2 = fb * out2 + out1;
                b[w] = write2[0];
                d[w] = write2[1];
                out2 = readLines<kClamp>(b, d, at, delay2, length2, length2Less2, lengthInts);
                sum = out2 + out1;
                const KxStereoFloats out = in + (sum - in) * mix;
                left[i] = out[0];
                right[i] = out[1];
                at += oneStep;
                if (++w >= length) {
                    w = 0;
                    at = KxStereoFloats{0.0f, 0.0f};
                }
            }
        };
        if (stepsStayInside(delay1[0], inc1[0], run, length1Less2[0]) &&
            stepsStayInside(delay1[1], inc1[1], run, length1Less2[1]) &&
            stepsStayInside(delay2[0], inc2[0], run, length2Less2[0]) &&
            stepsStayInside(delay2[1], inc2[1], run, length2Less2[1]))
            runFrames(std::false_type{});
        else
            runFrames(std::true_type{});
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
