/*
 * Records the input of each block into two rings and, while playing, mixes it back in as reversed
 * segments with a fade window and a falling level. blockprocess records through startBlock, reads
 * the rings backwards and calls endSegment at each boundary, where a new length, a retrigger and a
 * new crossfade are taken up. Size and XFade therefore leave the segment in progress its length;
 * internalprepare takes them up at once only when nothing is playing.
 */
#include "KxReverserX.h"

#include "DefSyncListCreator.h"
#include "KxMessageBox.h"
#include "KxRing.h"
#include "KxSystemInfo.h"

#include <algorithm>
#include <cstdio>

KxReverserX::KxReverserX(int id, KxSystemInfo& info, KxPowerSyncList* lists)
    : KxBufferEffect(id, kParameterCount, info, lists ? lists : getDefaultPowerSyncListOneBeatNoP(), 1e-7f,
                     SyncKnob::longestAtOne) {
    setName("Reverser");
    describeParameter(kSize, "Size", 0.5f);
    describeParameter(kXFade, "XFade", 0.5f);
    describeParameter(kDecay, "dec", 0.5f);
    describeParameter(kTrigger, "trig", 0.5f);
    // The beat is cut to whole samples before the multiplication, so 22050.5 samples per beat give
    // a ring of 88200.
    ringLength = static_cast<uint32_t>(static_cast<int>(info.samplesPerBeat)) * 4;
    ringLeft.alloc(static_cast<size_t>(ringLength) + 1);
    ringRight.alloc(static_cast<size_t>(ringLength) + 1);
    setParameter(kSize, 0.0f);
}

KxReverserX::~KxReverserX() = default;

void KxReverserX::onBPMChange() {
    ringLength = static_cast<uint32_t>(static_cast<int>(systemInfo->samplesPerBeat)) * 4;
    ringLeft.resize(static_cast<size_t>(ringLength) + 1);
    ringRight.resize(static_cast<size_t>(ringLength) + 1);
    // A shorter ring can leave a position past its end, so such a position starts over at 0.
    if (writePosition >= ringLength) writePosition = 0;
    if (readPosition >= ringLength) readPosition = 0;
    setParameter(kSize, values[kSize]);
}

void KxReverserX::onSRATEChange() {
    // The resize comes first, so that the clearing covers the rings at their new capacity.
    onBPMChange();
    nullbuffer();
}

void KxReverserX::nullbuffer() {
    std::fill_n(ringLeft.data, ringLeft.capacity, 0.0f);
    std::fill_n(ringRight.data, ringRight.capacity, 0.0f);
}

void KxReverserX::reset() {
    nullbuffer();
    writePosition = 0;
    readPosition = 0;
    wet = KxWetRamp{};
}

// Level change per sample, for a fall from 1 to 0 in 1500 ms times decayFactor: 45 ms at the
// lowest factor 0.03, 772.5 ms at 0.515. From 0.99 up the level holds. The 0.03 floor set in
// setParameter keeps the divisor above zero.
float KxReverserX::decayStep() const {
    if (decayFactor >= 0.99f) return 0.0f;
    return -0.00066666666f / (decayFactor * systemInfo->samplesPerMs);
}

void KxReverserX::setParameter(unsigned index, float v) {
    if (index >= kParameterCount) {
        MBREAKT("unknown parameter called in KxReverserX");
        return;
    }
    values[index] = v;
    // A crossfade past 1 outgrows the segment, a decay outside 0..1 turns the level round.
    const float u = index == kTrigger ? v : boundedValue(index, v);
    switch (index) {
    case kSize: {
        const int32_t length = syncSamples(u);
        // A length already pending stays pending when Size returns to the length in use.
        if (length != segmentLength) {
            pendingLength = length;
            lengthChange = true;
        }
        break;
    }
    case kXFade: xFade = u; break;
    case kDecay:
        decayFactor = 0.97f * u + 0.03f;
        levelStep = decayStep();
        break;
    case kTrigger: takeGate(v); break;
    default: break;
    }
}

int KxReverserX::internalprepare() {
    // A trigger during playback only leaves a flag; endSegment puts the level back to 1 at the
    // next boundary, so the running segment is not cut.
    if (playing) {
        retrigger = true;
        return 1;
    }
    lengthChange = false;
    // One cell behind the write position; at 0 that is the ring's last cell, as the unsigned
    // subtraction would otherwise wrap.
    readPosition = static_cast<uint32_t>(writePosition == 0 ? ringLength : writePosition) - 1;
    segmentCounter = 0;
    playing = true;
    fadeShareInUse = xFade;
    level = 1.0f;
    levelStep = decayStep();
    retrigger = false;
    segmentLength = std::max<int32_t>(pendingLength, 1);
    return 1;
}

// Playback may go on after this: startBlock lets blocks through until fadingOut() ends.
void KxReverserX::unprepare() { playing = false; }

void KxReverserX::recordAlwaysBuffer(float* left, float* right, int frames) {
    // The left channel writes through a copy of the position, so both channels start at the same
    // cell.
    size_t position = writePosition;
    kxWriteRing(ringLeft.data, ringLength, position, left, frames);
    kxWriteRing(ringRight.data, ringLength, writePosition, right, frames);
}

// At a segment boundary the next segment plays, backwards, the audio recorded
// during the segment just played; a new length starts from the sample at hand.
void KxReverserX::endSegment(int frames, int j) {
    const int64_t n = ringLength;
    if (lengthChange) {
        segmentLength = std::max<int32_t>(pendingLength, 1);
        // The whole block is already recorded, so the write position less frames plus j is the
        // cell of input sample j. It can be negative: 10 - 64 + 5 = -49 becomes 88151 in a ring of
        // 88200.
        const int64_t recorded = static_cast<int64_t>(writePosition) - frames + j;
        readPosition = static_cast<uint32_t>(((recorded % n) + n) % n);
        lengthChange = false;
    } else {
        // Reading went back one segment length, so two lengths forward land one past the start.
        // With length 100 from 1000, cells 999 to 900 were played; 900 + 200 = 1100 makes the next
        // segment play 1099 to 1000.
        readPosition = static_cast<uint32_t>((readPosition + 2 * static_cast<int64_t>(segmentLength)) % n);
    }
    if (retrigger) {
        level = 1.0f;
        retrigger = false;
    }
    fadeShareInUse = xFade;
    segmentCounter = 0;
}

// The fade window of the segment in use where the tick begins; it holds for the whole
// tick, also when the host's block ends inside it.
void KxReverserX::takeWindow() {
    // Half the span lies at each end: length 1000 and share 0.5 give a span of 500, a fade-in up
    // to 250, a fade-out from 750 and a slope of 0.004. A span of 0 gives slope 0 instead of a
    // division by zero.
    const float span = fadeShareInUse * static_cast<float>(segmentLength);
    window.slope = span > 0.0f ? 2.0f / span : 0.0f;
    window.fadeInEnd = static_cast<int32_t>(span / 2.0f);
    window.fadeOutStart = static_cast<int32_t>(static_cast<float>(segmentLength) - span / 2.0f);
}

bool KxReverserX::startBlock(float* left, float* right, int frames, KxEqualPowerGains& gains) {
    if (frames < 1) return false;
    // Recording comes before the playing check, so a trigger finds earlier audio in the rings, and
    // before the dry gain, so the rings hold the input as it arrived.
    recordAlwaysBuffer(left, right, frames);
    if ((!playing && !fadingOut()) || ringLength == 0) return false;
    if (wet.sweep(frames, systemInfo->tickLengthInt)) takeWindow();
    gains = wet.gains;
    kxApplyDryGain(gains, left, right, frames);
    return true;
}

void KxReverserX::blockprocess(float* left, float* right, int frames) {
    KxEqualPowerGains gains;
    if (!startBlock(left, right, frames, gains)) return;
    const KxReverseWindow shape = window;
    // The playback state as locals, written back around a segment boundary (rare): the
    // sample stores could alias the members, which would then be reloaded every sample.
    // A decay arriving during the block takes effect at the next one.
    const float* ringL = ringLeft.data;
    const float* ringR = ringRight.data;
    const uint32_t n = ringLength;
    const float decay = levelStep;
    const float wetIncrement = gains.wetIncrement;
    float wetGain = gains.wet;
    uint32_t read = readPosition, counter = segmentCounter;
    uint32_t segment = static_cast<uint32_t>(segmentLength.load());
    float env = level;
    for (int j = 0; j < frames; ++j) {
        wetGain += wetIncrement;
        // The position moves before it is read, so it always names the last cell played;
        // endSegment counts on this.
        read = read == 0 ? n - 1 : read - 1;
        const float g = wetGain * shape.at(counter) * env;
        left[j] += ringL[read] * g;
        right[j] += ringR[read] * g;
        if (++counter >= segment) {
            readPosition = read;
            level = env;
            endSegment(frames, j);
            read = readPosition;
            counter = segmentCounter;
            segment = static_cast<uint32_t>(segmentLength.load());
            env = level;
        }
        // The floor at 0 keeps a fully decayed level from turning negative and bringing the sound
        // back inverted.
        env = std::max(env + decay, 0.0f);
    }
    readPosition = read;
    segmentCounter = counter;
    level = env;
    // The wet gain reached here is where the next block's ramp goes on.
    gains.wet = wetGain;
    wet.gains = gains;
}

void KxReverserX::getParameterValueString(unsigned index, float v, char* out) {
    if (index == kSize) {
        syncText(v, out);
    } else if (index == kXFade) {
        std::snprintf(out, kTextSize, "%3.2f %%", static_cast<double>(100.0f * v));
    }
}
