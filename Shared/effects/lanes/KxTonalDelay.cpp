#include "KxTonalDelay.h"

#include "KxBPMChangeManager.h"
#include "KxBsmallfilter.h"
#include "KxFinite.h"
#include "KxNoteText.h"
#include "KxRamp.h"
#include "KxStereoLanes.h"
#include "KxSystemInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <type_traits>

namespace {

// Soft clip of the output: ±2 maps to ±1 with slope 1 at 0.
KxLanes softClip(KxLanes x) {
    const KxLanes v = kxLanesMin(kxLanesMax(x, -2.0f), 2.0f);
    return (1.0f - 0.25f * kxLanesAbs(v)) * v;
}

} // namespace

KxTonalDelay::KxTonalDelay(int id_, KxSystemInfo& info) : KxEffect(id_, 5, info, nullptr) {
    setName("Delay");
    try {
        leftFilter = new KxBsmallfilter(memoryManager, 0.89f, KxBsmallfilter::highOutput);
        rightFilter = new KxBsmallfilter(memoryManager, 0.89f, KxBsmallfilter::highOutput);
    } catch (const std::bad_alloc&) {
        failed = 1;
    }
    for (KxArray<float>* line : {&leftLine, &rightLine}) {
        line->memoryManager = memoryManager;
        line->registered = true;
        line->aligned = true;
        line->alloc(kLineLength);
        if (!line->data) failed = 1;
    }
    dryTarget = 1.0f;
    reset();
    wetLevel = wetStep = dryLevel = dryStep = 0.0f;
    if (info.bpmChangeManager) info.bpmChangeManager->addClient(this);
    const char* parameterNames[5] = {"Delay", "Feedback", "Width", "Cutoff", "Level"};
    for (unsigned i = 0; i < 5; ++i) describeParameter(i, parameterNames[i], 0.5f);
}

KxTonalDelay::~KxTonalDelay() {
    if (systemInfo->bpmChangeManager) systemInfo->bpmChangeManager->removeClient(this);
    delete leftFilter;
    delete rightFilter;
}

bool KxTonalDelay::ready() const { return leftFilter && rightFilter && leftLine.data && rightLine.data; }

void KxTonalDelay::clearLines() {
    for (KxArray<float>* line : {&leftLine, &rightLine}) {
        if (line->data) std::memset(line->data, 0, line->capacity * sizeof(float));
    }
}

int KxTonalDelay::delayForNote(int note) const {
    const float hz = systemInfo->noteTable[note + 36].frequency;
    const float samples = systemInfo->sampleRate / hz;
    // Above 176.4 kHz the lowest notes' periods exceed the line.
    const float longest = static_cast<float>(lineLength - 2);
    return samples < longest ? static_cast<int>(samples) : lineLength - 2;
}

void KxTonalDelay::setParameter(unsigned index, float given) {
    if (index > 4) return;
    values[index] = given;
    // A feedback past 1 would grow the line for good, a width outside 0..1 would
    // amplify, and a note outside the table has no period.
    // The cutoff keeps its coefficient for a value whose fourth power lies above 1.
    const float value = index == 3 ? given : boundedValue(index, given);
    switch (index) {
    case 0: {
        targetDelay = delayForNote(kxNoteOfValue(value));
        const float length = static_cast<float>(lineLength);
        if (gliding) {
            float d = static_cast<float>(writeIndex) - readPosition;
            for (int n = 0; d < 0.0f && n < 4; ++n) d += length;
            const KxSystemInfo& info = *systemInfo;
            readSpeed = (d + info.tickLength) / static_cast<float>(targetDelay + info.tickLengthInt);
        } else {
            float p = static_cast<float>(writeIndex - targetDelay);
            if (p < 0.0f) p += length;
            readPosition = p;
            readSpeed = 1.0f;
        }
        break;
    }
    case 1:
        feedback = 0.97f * value;
        break;
    case 2:
        width = value;
        oneMinusWidth = 1.0f - value;
        break;
    case 3: {
        const float f = value * value * value * value;
        if (f <= 1.0f && leftFilter && rightFilter) {
            leftFilter->f = f;
            rightFilter->f = f;
        }
        break;
    }
    default:
        dryTarget = value;
        break;
    }
}

void KxTonalDelay::setAttribute(int attribute, int value) {
    if (attribute == -1) gliding = value;
}

void KxTonalDelay::reset() {
    width = 0.0f;
    oneMinusWidth = 1.0f;
    targetDelay = 0;
    feedback = 0.5f;
    readSpeed = 1.0f;
    wetLevel = wetStep = dryLevel = dryStep = 0.0f;
    if (leftFilter) leftFilter->clear();
    if (rightFilter) rightFilter->clear();
    clearLines();
}

void KxTonalDelay::onSRATEChange() { reset(); }

bool KxTonalDelay::prepare() {
    clearLines();
    readPosition = 0.0f;
    readSpeed = 1.0f;
    writeIndex = targetDelay;
    return true;
}

void KxTonalDelay::clock() {
    const KxSystemInfo& info = *systemInfo;
    kxramp::start(wetLevel, wetGain, wetStep, info.tickRecip);
    kxramp::start(dryLevel, dryTarget, dryStep, info.tickRecip);
    const int d = lineDistance();
    if (d != targetDelay) readSpeed = readSpeedFor(d);
}

bool KxTonalDelay::needsClock() const { return true; }

void KxTonalDelay::setdrywet(float amount) { wetGain = amount; }

void KxTonalDelay::getParameterValueString(unsigned index, float value, char* out) {
    if (index == 0) {
        kxNoteText(kxNoteOfValue(value), out, kTextSize);
    } else if (index <= 3) {
        std::snprintf(out, kTextSize, "%3.2f %%", static_cast<double>(value * 100.0f));
    }
}

float KxTonalDelay::getNumSteps(unsigned index, int) const { return index == 0 ? static_cast<float>(kNotes) : 0.0f; }

void KxTonalDelay::blockprocess(float* left, float* right, int frames) {
    if (frames <= 0 || !ready()) return;
    if (rampsIdle()) return;
    float* lineL = leftLine.data;
    float* lineR = rightLine.data;
    KxBsmallfilter& filterL = *leftFilter;
    KxBsmallfilter& filterR = *rightFilter;
    const int length = lineLength;
    const float lengthF = static_cast<float>(length);
    // The block's settings, ramps, heads and filter states as locals: the stores into
    // the lines and the samples could alias the members, which would then be reloaded
    // every sample. Settings arriving during the block take effect at the next one.
    // Both channels go through the same operations side by side, lane 0 left, lane 1
    // right: each lane computes exactly what the channel's own arithmetic would.
    const float fb = feedback, wd = width, oneMinusWd = oneMinusWidth, speed = readSpeed;
    const float wetS = wetStep, dryS = dryStep;
    float wet = wetLevel, dry = dryLevel;
    const KxLanesDouble f = {filterL.f, filterR.f}, q = {filterL.q, filterR.q};
    KxLanesDouble low = {filterL.low, filterR.low}, band = {filterL.band, filterR.band};
    KxLanesDouble high = {filterL.high, filterR.high};
    float rp = readPosition;
    int w = writeIndex;
    // Samples from .. from + n; Checked wraps the heads at every sample, as the loop
    // must wherever a head may reach the line's end within the stretch.
    auto run = [&](auto highTag, auto checkedTag, int from, int n) {
        constexpr bool kHigh = decltype(highTag)::value;
        constexpr bool kChecked = decltype(checkedTag)::value;
        for (int i = from; i < from + n; ++i) {
            const KxLanes in = kxLanesFiniteOrZero(kxLanes(left[i], right[i]));
            wet += wetS;
            dry += dryS;
            if (kChecked) {
                if (rp >= lengthF) rp -= lengthF;
                if (!(rp >= 0.0f && rp < lengthF)) rp = 0.0f;   // a speed beyond the line cannot arise
                if (w >= length) w -= length;
            }
            const int i0 = static_cast<int>(rp);
            int i1 = i0 + 1;
            if (kChecked && i1 >= length) i1 -= length;
            const float a = rp - static_cast<float>(i0);
            const KxLanes d = kxLanes(lineL[i0], lineR[i0]) * (1.0f - a) + kxLanes(lineL[i1], lineR[i1]) * a;
            const KxLanes written = (d * fb + in) * wet;
            lineL[w] = written[0];
            lineR[w] = written[1];
            // KxBsmallfilter::step
            high = kxLanesToDouble(d) - (q * band + low);
            band = band + f * high;
            low = low + f * band;
            const KxLanes y = kxLanesFromDouble(kHigh ? high : low) * wet;
            const KxLanes out = softClip(in * dry + wd * kxLanesSwapped(y) + oneMinusWd * y);
            left[i] = out[0];
            right[i] = out[1];
            rp += speed;
            w += 1;
        }
    };
    // Stretches in which neither head can wrap run without the checks: the read head
    // starts inside the line and, moving on by at most n × speed plus its rounding,
    // stays two cells short of its end; the write head stays short of the line's end.
    constexpr int kStretch = 64;
    auto runAll = [&](auto highTag) {
        for (int from = 0; from < frames;) {
            const int n = std::min(kStretch, frames - from);
            const bool inside = speed >= 0.0f && rp >= 0.0f && rp + static_cast<float>(n) * speed + 2.0f < lengthF &&
                                w >= 0 && w <= length - n;
            if (inside) {
                run(highTag, std::false_type{}, from, n);
                from += n;
            } else {
                run(highTag, std::true_type{}, from, 1);
                from += 1;
            }
        }
    };
    // Both filters tap the same output.
    if (filterL.output == &filterL.high)
        runAll(std::true_type{});
    else
        runAll(std::false_type{});
    filterL.low = low[0];
    filterR.low = low[1];
    filterL.band = band[0];
    filterR.band = band[1];
    filterL.high = high[0];
    filterR.high = high[1];
    wetLevel = wet;
    dryLevel = dry;
    readPosition = rp;
    writeIndex = w;
}
