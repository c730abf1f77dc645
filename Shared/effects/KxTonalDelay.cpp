/*
 * A stereo delay tuned by note: the delay is one period of the chosen note, read from two ring
 * buffers at a fractional position. setParameter turns knob values into a target distance,
 * feedback, width and filter coefficients. clock then sets the level steps and the read speed once
 * per tick, and blockprocess runs the lines, filters and mix sample by sample. The read and write
 * positions carry over between blocks, and their distance is the current delay. prepare places
 * them from targetDelay, so the note has to be set before it.
 */
#include "KxTonalDelay.h"

#include "KxBPMChangeManager.h"
#include "KxBsmallfilter.h"
#include "KxFinite.h"
#include "KxNoteText.h"
#include "KxRamp.h"
#include "KxSystemInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Soft clip of the whole output: ±2 maps to ±1 with slope 1 at 0.
void softClip(float* x, int frames) {
    for (int i = 0; i < frames; ++i) {
        // The slope 1 - 0.5|v| reaches 0 at ±2, so the clamp meets the curve without a corner. An
        // input of 1 gives 0.75.
        const float v = std::min(std::max(x[i], -2.0f), 2.0f);
        x[i] = (1.0f - 0.25f * std::fabs(v)) * v;
    }
}

} // namespace

KxTonalDelay::KxTonalDelay(int id_, KxSystemInfo& info) : KxEffect(id_, 5, info, nullptr) {
    setName("Delay");
    try {
        leftFilter = new KxBsmallfilter(memoryManager, 0.89f, KxBsmallfilter::highOutput);
        rightFilter = new KxBsmallfilter(memoryManager, 0.89f, KxBsmallfilter::highOutput);
    } catch (const std::bad_alloc&) {
        // The object stays constructed after a failed allocation; ready() then keeps blockprocess
        // from touching the audio.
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
    // Note 0 is entry 36 of the table. At 48 kHz a note of 440 Hz has a period of 109.09 samples,
    // truncated to 109.
    const float hz = systemInfo->noteTable[note + 36].frequency;
    const float samples = systemInfo->sampleRate / hz;
    // Above 176.4 kHz the lowest notes' periods exceed the line.
    const float longest = static_cast<float>(lineLength - 2);
    // At this limit the read position lies two samples past the write position around the ring, so
    // neither interpolated sample is the one being written.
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
            // The difference is negative when the write index has wrapped and the read position
            // has not.
            for (int n = 0; d < 0.0f && n < 4; ++n) d += length;
            const KxSystemInfo& info = *systemInfo;
            // A speed above 1 shortens the delay, one below 1 lengthens it. With a distance of
            // 200, a target of 100 and a tick of 100 samples, the speed is 300 / 200 = 1.5; after
            // one tick the distance is 200 + 100 - 150 = 150. clock sets a new speed each tick
            // while a difference remains.
            readSpeed = (d + info.tickLength) / static_cast<float>(targetDelay + info.tickLengthInt);
        } else {
            // Without gliding the read position jumps straight to its place behind the write
            // index.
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
        // The fourth power gives fine control at the low end: 0.5 becomes 0.0625. A NaN fails this
        // test too and leaves the filters as they are.
        if (f <= 1.0f && leftFilter && rightFilter) {
            leftFilter->f = f;
            rightFilter->f = f;
        }
        break;
    }
    default:
        // This is the level of the dry signal; the wet level comes from setdrywet. Both take
        // effect at the next clock.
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

// A delay counted in samples holds for one rate only, so the target is dropped with the line
// contents until parameter 0 is set again.
void KxTonalDelay::onSRATEChange() { reset(); }

bool KxTonalDelay::prepare() {
    clearLines();
    readPosition = 0.0f;
    readSpeed = 1.0f;
    // With the read position at 0, this makes the distance exactly the target.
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
    // With no wet signal and a dry level of exactly 1, the block passes through unchanged, without
    // the soft clip, and the lines and positions stand still.
    if (wetLevel == 0.0f && wetStep == 0.0f && dryLevel == 1.0f && dryStep == 0.0f) return;
    float* lineL = leftLine.data;
    float* lineR = rightLine.data;
    KxBsmallfilter& filterL = *leftFilter;
    KxBsmallfilter& filterR = *rightFilter;
    const int length = lineLength;
    const float lengthF = static_cast<float>(length);
    float rp = readPosition;
    int w = writeIndex;
    for (int i = 0; i < frames; ++i) {
        // A NaN or infinity written to a line would come round again through the feedback, so it
        // is replaced here.
        const float inL = kxFiniteOrZero(left[i]);
        const float inR = kxFiniteOrZero(right[i]);
        wetLevel += wetStep;
        dryLevel += dryStep;
        if (rp >= lengthF) rp -= lengthF;
        if (!(rp >= 0.0f && rp < lengthF)) rp = 0.0f;   // a speed beyond the line cannot arise
        if (w >= length) w -= length;
        const int i0 = static_cast<int>(rp);
        int i1 = i0 + 1;
        if (i1 >= length) i1 -= length;
        const float a = rp - static_cast<float>(i0);
        const float dL = lineL[i0] * (1.0f - a) + lineL[i1] * a;
        const float dR = lineR[i0] * (1.0f - a) + lineR[i1] * a;
        // The old sample is read before this write. The feedback takes the unfiltered signal, so
        // the filter shapes only what is heard. wetLevel scales the line's input as well as its
        // output, so lowering it also shortens the repeats.
        lineL[w] = (dL * feedback + inL) * wetLevel;
        lineR[w] = (dR * feedback + inR) * wetLevel;
        const float yL = static_cast<float>(filterL.step(dL)) * wetLevel;
        const float yR = static_cast<float>(filterR.step(dR)) * wetLevel;
        // Width 0 keeps each echo on its own side, 1 exchanges the sides and 0.5 gives both the
        // same mix.
        left[i] = inL * dryLevel + width * yR + oneMinusWidth * yL;
        right[i] = inR * dryLevel + width * yL + oneMinusWidth * yR;
        rp += readSpeed;
        w += 1;
    }
    // Either value may be stored at or past the line's end; the next block wraps it before use.
    readPosition = rp;
    writeIndex = w;
    softClip(left, frames);
    softClip(right, frames);
}
