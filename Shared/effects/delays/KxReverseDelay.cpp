/*
 * Size, tempo and sample rate all lead to applySize, which turns them into the segment length, its
 * whole sample count and the start of the dip. blockprocess copies these once per block and
 * derives everything else from two counters: counterA is the place within the segment, counterB
 * the buffer set being recorded. Smoothed, counterB also fades between the two backward reads. The
 * buffers must have their size before applySize runs, since it limits the segment to what they
 * hold.
 */
#include "KxReverseDelay.h"

#include "KxBPMChangeManager.h"
#include "KxMessageBox.h"
#include "KxRing.h"
#include "KxSystemInfo.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.1415927f;

// An interpolated read of one buffer: 0 outside it and while it is being rebuilt.
float readBuffer(const KxTable& table, float position) {
    const unsigned flags = table.flags.load(std::memory_order_relaxed);
    if ((flags & KxTable::kBusy) || !table.values) return 0.0f;
    // Written as negated comparisons so that a NaN position also reads 0.
    if (!(position >= 0.0f) || !(position < static_cast<float>(table.size))) return 0.0f;
    if (!(flags & KxTable::kInterpolate)) return const_cast<KxTable&>(table).getValue(static_cast<unsigned long>(position));
    // The guard step after the last one makes index size a valid neighbour.
    return kxReadBetween(table.values, position);
}

void writeBuffer(KxTable& table, float position, float value) {
    // The position must not be negative, since it is converted before the range test; its fraction
    // is dropped.
    const auto index = static_cast<unsigned long>(position);
    if ((table.flags.load(std::memory_order_relaxed) & KxTable::kBusy) || !table.values || index >= table.size) return;
    table.values[index] = value;
}

} // namespace

KxReverseDelay::KxReverseDelay(int id_, KxSystemInfo& info) : KxEffect(id_, 1, info, nullptr) {
    for (auto& table : tables) table = std::make_unique<KxTable>(info, kInitialSteps);
    // Must precede onSRATEChange: it zeroes the smoothers' coefficients, which onSRATEChange then
    // computes.
    reset();
    onSRATEChange();
    // Registered last, because onBPMChange reads the size of tables[0].
    if (info.bpmChangeManager) info.bpmChangeManager->addClient(this);
}

KxReverseDelay::~KxReverseDelay() {
    if (systemInfo->bpmChangeManager) systemInfo->bpmChangeManager->removeClient(this);
}

// The stored Size is a share of four beats, so a new tempo needs the sample counts derived again.
void KxReverseDelay::onBPMChange() { setParameter(0, sizeValue); }

void KxReverseDelay::onSRATEChange() {
    const float rate = systemInfo->sampleRate;
    float cutoff = rate / cutoffRatioLow;
    // At 44100 Hz the first quotient is about 20455, above the floor of 24, and the second about
    // 1.8, so the cutoff becomes 24.
    if (!(cutoff < cutoffFloor)) cutoff = std::max(rate / cutoffRatioHigh, cutoffFloor);
    const float w = kPi * cutoff / rate;
    const float w3 = w * w * w;
    const float t = w + 0.333333f * w3 + 1.333333f * w3 * w * w;
    // a + 2b is 1, so a steady input comes out of the smoother at its own level.
    const float a = (1.0f - t) / (1.0f + t);
    const float b = t / (1.0f + t);
    for (Smoother* s : {&segmentFade, &outputSwitch}) {
        s->a = a;
        s->b = b;
    }
    const auto steps = static_cast<unsigned long>(kBufferSeconds * rate);
    for (auto& table : tables) table->setSize(steps, kxTableReset);
    // Runs after the resize so that the segment is limited by the new buffer size.
    setParameter(0, sizeValue);
}

void KxReverseDelay::reset() {
    sizeValue = 1.0f;
    inputL = inputR = 0.0f;
    segmentFade = Smoother{};
    outputSwitch = Smoother{};
    switchControl = 0.0f;
    counterA = counterB = smoothedB = 0.0f;
    dipCounter = dipMemory = 0.0f;
    for (auto& table : tables) {
        table->min = -1.0f;
        table->max = 1.0f;
        table->flags.store(0x60088);
        table->defaultize();
    }
    // A triangle 0, 1, .. 16, .. 1: entry 0 leaves the gain at 1 and the peak of 16 out of 32
    // halves it.
    for (int k = 0; k < kDipLength; ++k) dipTable[k] = static_cast<float>(k <= kDipLength / 2 ? k : kDipLength - k);
}

void KxReverseDelay::applySize(float value) {
    sizeValue = value;
    const float s = boundedValue(0, value);
    float length = s * 4.0f * systemInfo->samplesPerBeat;
    // Slow tempos would make a segment longer than the buffers hold.
    const unsigned long steps = tables[0]->size;
    // One below the size, because a segment's first backward read is at index length itself, which
    // readBuffer accepts only below the size.
    const float longest = steps > 0 ? static_cast<float>(steps - 1) : 0.0f;
    if (length > longest) length = longest;
    segmentLength = length;
    segmentSamples = static_cast<int>(length);
    // With 22050 samples per beat and a bounded Size of 1, the length is 88200 and the dip starts
    // at 88168. A segment under 32 samples gives a negative start, which counterA never meets, so
    // it has no dip.
    dipStart = static_cast<int>(length) - kDipLength;
}

void KxReverseDelay::setParameter(unsigned index, float value) {
    if (index > 4) {
        KxMSGBOX("unknown parameter called in %s", name);
        return;
    }
    KxEffect::setParameter(index, value);
    if (index == 0) applySize(value);
}

void KxReverseDelay::blockprocess(float* left, float* right, int frames) {
    const float wet = wetGain;
    // Nothing is recorded and no counter moves while the wet gain is 0.
    if (wet == 0.0f || frames < 1) return;
    const float dry = dryGain;
    const float length = segmentLength;
    const float samples = static_cast<float>(segmentSamples.load());
    const float dipAt = static_cast<float>(dipStart.load());
    KxTable& left0 = *tables[0];
    KxTable& left1 = *tables[1];
    KxTable& right0 = *tables[2];
    KxTable& right1 = *tables[3];
    for (int j = 0; j < frames; ++j) {
        inputL = left[j];
        inputR = right[j];
        switchControl = outputSwitch.step(1.0f);

        counterA += 1.0f;
        if (counterA >= samples) counterA = 0.0f;
        // B flips on the very sample at which A wraps, so the buffers swap exactly at the
        // boundary.
        if (counterA == 0.0f) counterB += 1.0f;
        if (counterB >= 2.0f) counterB = 0.0f;
        smoothedB = segmentFade.step(counterB);

        // Everything goes to the buffer set that B names.
        const float to1 = std::sqrt(counterB);
        // B is 0 or 1, so one factor is 1 and the other 0. With B = 1, A = 10 and length 100,
        // left0 records at 10 while left1 is read at 90; left0 is read at the fixed index 100 and
        // left1 gets a 0 in cell 0.
        const float to0 = std::sqrt(1.0f - counterB);
        const float write0 = counterA * to0;
        const float write1 = counterA * to1;
        const float read0 = length - write0;
        const float read1 = length - write1;

        // While one buffer of a channel records forwards, the other plays backwards.
        const float l0 = readBuffer(left0, read0);
        const float l1 = readBuffer(left1, read1);
        writeBuffer(left0, write1, inputL * to1);
        writeBuffer(left1, write0, inputL * to0);
        const float r0 = readBuffer(right0, read0);
        const float r1 = readBuffer(right1, read1);
        writeBuffer(right0, write1, inputR * to1);
        writeBuffer(right1, write0, inputR * to0);

        // The gain dip over the segment's last samples, one state for both channels.
        const float trigger = counterA == dipAt ? 1.0f : 0.0f;
        // The trigger lasts one sample; the counter then runs on its own from 1 to 31 and returns
        // to 0 on the next step. The lowest gain, 0.5, falls at count 16, 15 samples after the
        // start.
        if (dipCounter == 0.0f) {
            if (trigger != dipMemory) dipCounter = 1.0f;
        } else {
            dipCounter += 1.0f;
            if (dipCounter >= static_cast<float>(kDipLength)) {
                dipMemory = trigger;
                dipCounter = 0.0f;
            }
        }
        const float dip = 1.0f - dipTable[static_cast<int>(dipCounter) % kDipLength] / static_cast<float>(kDipLength);

        const float reversedL = (l0 + (l1 - l0) * smoothedB) * dip;
        const float reversedR = (r0 + (r1 - r0) * smoothedB) * dip;
        const float outL = inputL + (reversedL - inputL) * switchControl;
        const float outR = inputR + (reversedR - inputR) * switchControl;
        left[j] = dry * inputL + wet * outL;
        right[j] = dry * inputR + wet * outR;
    }
}

void KxReverseDelay::blockprocessWet(float*, float*, int) {}

void KxReverseDelay::clock() {}

bool KxReverseDelay::prepare() { return true; }
