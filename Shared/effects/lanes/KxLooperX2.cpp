/*
 * Records the input into a stereo loop of up to four beats and adds faded, repeated reads of it to
 * the dry signal. internalprepare() decides by the current phase whether a gate starts the loop at
 * once or waits for a fade-out. blockprocess() then captures the block and steps each sample
 * through the phases, and newRepetition() derives the next rate and length when a gap ends.
 * Changes of Size, Env, S.Chng and P.Chng are only stored; they count when the next capture,
 * re-trigger or repetition reads them.
 */
#include "KxLooperX2.h"

#include "DefSyncListCreator.h"
#include "KxRing.h"
#include "KxSystemInfo.h"
#include "KxValueText.h"

#include <algorithm>
#include <cmath>

namespace {
// One fortieth per sample: a fade lasts about kFadeLength samples, and the counter arithmetic
// relies on the two agreeing.
constexpr float kFadeStep = 0.025f;
constexpr float kFadeOutStart = 0.999f;
constexpr float kFadeOutEnd = 0.0001f;
constexpr float kSlowestRate = 0.1f;
constexpr float kFastestRate = 4.0f;
// Below this length a shrinking S.Chng shrinks more gently.
constexpr uint32_t kGentleShrinkBelow = 1931;
} // namespace

KxLooperX2::KxLooperX2(int id, KxSystemInfo& info, KxPowerSyncList* lists)
    : KxBufferEffect(id, kParameterCount, info, lists ? lists : getDefaultPowerSyncListOneBeatNoP(), 1e-8f,
                     SyncKnob::longestAtOne) {
    setName("Looper");
    describeParameter(kSize, "Size", 0.6f);
    describeParameter(kEnv, "Env", 1.0f);
    describeParameter(kSizeChange, "S.Chng", 0.5f);
    describeParameter(kPitchChange, "P.Chng", 0.5f);
    describeParameter(kGate, "Gate", 0.5f);
    fourBeats = static_cast<uint32_t>(info.samplesPerBeat * 4.0f);
    rate = 1.0f;
    const size_t n = 2 * static_cast<size_t>(std::max<uint32_t>(fourBeats, 1));
    prepareArray(loopLeft, info.memoryManager, n);
    prepareArray(loopRight, info.memoryManager, n);
    onSRATEChange();
    reset();
    // onBPMChange() returned early above because fourBeats was already current, so requestedLength
    // is first set here, before internalprepare() reads it.
    for (unsigned i : {kSize, kEnv, kSizeChange, kPitchChange}) setParameter(i, defaults[i]);
    internalprepare();
}

KxLooperX2::~KxLooperX2() = default;

void KxLooperX2::clearBuffers() {
    const size_t n = std::min<size_t>(static_cast<size_t>(fourBeats) + 1, loopLeft.capacity);
    std::fill_n(loopLeft.data, n, 0.0f);
    std::fill_n(loopRight.data, std::min(n, loopRight.capacity), 0.0f);
}

void KxLooperX2::nullbuffer() { clearBuffers(); }

void KxLooperX2::onBPMChange() {
    const uint32_t l = static_cast<uint32_t>(systemInfo->samplesPerBeat * 4.0f);
    if (l == fourBeats || l < 1) return;
    fourBeats = l;
    // Keeps the running loop below the new L: at 44100 Hz, going from 120 to 140 BPM takes L from
    // 88200 to 75600, and a loopLength of 88200 becomes 75599.
    if (l <= loopLength) loopLength = l - 1;
    if (static_cast<float>(loopLength) <= playPosition) playPosition = 0.0f;
    loopLeft.resize(static_cast<size_t>(l) + 1);
    loopRight.resize(static_cast<size_t>(l) + 1);
    takeSize(boundedValue(kSize, values[kSize]));
}

void KxLooperX2::onSRATEChange() {
    onBPMChange();
    clearBuffers();
}

// A negative count would wrap to a huge unsigned one and come out of limitLength() as a full four
// beats.
void KxLooperX2::takeSize(float v) { requestedLength = static_cast<uint32_t>(std::max(syncSamples(v), 0)); }

void KxLooperX2::setParameter(unsigned index, float raw) {
    if (index >= kParameterCount) return;
    values[index] = raw;
    // Size, pitch and envelope changes per repetition stay within what 0..1 gives, so
    // that lengths and positions stay inside the loop.
    const float v = index == kGate ? raw : boundedValue(index, raw);
    switch (index) {
    case kSize: takeSize(v); break;
    case kEnv: envFactor = 0.899999f * v + 0.1f; break;
    // newRepetition() tests for exactly 1. Without the snap, v = 0.505 would give 1.005 and the
    // length would creep from one repetition to the next.
    case kSizeChange: sizeChange = std::fabs(v - 0.5f) < 0.01f ? 1.0f : v + 0.5f; break;
    case kPitchChange: pitchChange = 0.3f * v + 0.85f; break;
    case kGate: takeGate(v); break;
    default: break;
    }
}

void KxLooperX2::setAttribute(int, int) {}

uint32_t KxLooperX2::limitLength(uint32_t length) const {
    return std::max(kShortestLength, std::min(fourBeats, length));
}

// Env scales all but the closing fade. With loopLength 1000 and envFactor 0.5 the result is 960 *
// 0.5 + 40 = 520, so the body gives way to the fade-out at counter 480.
int32_t KxLooperX2::firstSoundLength() const {
    return static_cast<int32_t>(static_cast<float>(static_cast<int32_t>(loopLength) - kFadeLength) * envFactor) +
           kFadeLength;
}

// Recording restarts from the gate moment; the repetition starts over at rate 1.
void KxLooperX2::startCapture() {
    recording = 1;
    // Playback and recording both start at 0. As blockprocess() captures before it reads, the
    // first pass at rate 1 plays the sample just recorded.
    recordPosition = 0;
    counter = 0;
    playPosition = 0.0f;
    rate = 1.0f;
    loopLength = limitLength(requestedLength);
    soundLength = firstSoundLength();
}

int KxLooperX2::internalprepare() {
    if (!playing) {
        startCapture();
        // No fade-in: the wet ramp of the lane's envelope opens the sound.
        phase = Phase::body;
        playing = true;
        retriggerPending = false;
    } else if (phase == Phase::gap) {
        startCapture();
        phase = Phase::fadeIn;
        fadeInLevel = 0.0f;
    } else {
        // Still sounding: fade the old loop out first; the new one starts after it.
        recording = 1;
        // Recording restarts now, while the old loop still fades out of the same buffers;
        // triggerCounter lets serveRetrigger() catch up with it.
        recordPosition = 0;
        // A fade-out already under way keeps its level instead of jumping back up.
        if (phase != Phase::fadeOut) fadeOutLevel = kFadeOutStart;
        phase = Phase::fadeOut;
        triggerCounter = counter;
        retriggerPending = true;
    }
    return 1;
}

bool KxLooperX2::prepare() {
    internalprepare();
    return true;
}

// Playback isn't cut here: blockprocess() doesn't look at this flag. It makes the next
// internalprepare() start afresh, whatever the phase.
void KxLooperX2::unprepare() { playing = false; }

void KxLooperX2::reset() {
    clearBuffers();
    playPosition = 0.0f;
    wet = KxWetRamp{};
}

void KxLooperX2::serveRetrigger() {
    retriggerPending = false;
    rate = 1.0f;
    // Continue in the new recording at the point that matches the time since the trigger.
    counter -= triggerCounter;
    // With the trigger at counter 500 and a fade-out of 40 samples, counter goes from 540 to 40,
    // which is where the new recording has got to.
    playPosition = static_cast<float>(counter);
    loopLength = limitLength(requestedLength);
    soundLength = firstSoundLength();
    phase = Phase::fadeIn;
    fadeInLevel = 0.0f;
}

void KxLooperX2::newRepetition() {
    playPosition = 0.0f;
    phase = Phase::fadeIn;
    fadeInLevel = 0.0f;
    // The drift compounds: P = 0.85 gives 0.85, then 0.7225, until the clamp holds it.
    rate = std::clamp(rate * pitchChange, kSlowestRate, kFastestRate);
    const float previous = static_cast<float>(loopLength);
    uint32_t length;
    if (sizeChange == 1.0f) {
        length = requestedLength;
    } else if (sizeChange >= 1.0f || loopLength > kGentleShrinkBelow) {
        length = static_cast<uint32_t>(sizeChange * previous);
    } else {
        const float shrink = 1.0f - sizeChange;
        // For S = 0.5 a length of 1000 becomes 1000 * (1 - 0.25) = 750 rather than 500.
        length = static_cast<uint32_t>(previous * (1.0f - shrink * shrink));
    }
    loopLength = limitLength(length);
    const int32_t n = static_cast<int32_t>(static_cast<float>(loopLength) / rate) - 1;
    // n is the loop's duration in output samples; the second kFadeLength is the fade-in. A loop of
    // 1000 at rate 2 gives n = 499, and with envFactor 0.5 the sound ends at 229 + 80 = 309. The
    // gap still lasts until counter 1000, so the rate alters the start-to-start distance only when
    // the sound outlasts loopLength.
    soundLength = static_cast<int32_t>(static_cast<float>(n - kFadeLength) * envFactor) + 2 * kFadeLength;
    counter = 0;
}

void KxLooperX2::blockprocess(float* left, float* right, int frames) {
    if (frames < 1 || wet.silent()) return;

    // Comes before the dry gain, which scales left and right in place. A return of 0 stops the
    // recording until the next gate.
    if (recording) recording = kxCapture(loopLeft.data, loopRight.data, recordPosition, fourBeats, left, right, frames);

    if (wet.sweep(frames, systemInfo->tickLengthInt)) lastReadLeft = lastReadRight = 0.0f;
    KxEqualPowerGains gains = wet.gains;
    kxApplyDryGain(gains, left, right, frames);

    const float end = static_cast<float>(fourBeats);
    float lastLeft = lastReadLeft, lastRight = lastReadRight;
    auto read = [&](float& yL, float& yR) {
        if (playPosition >= 0.0f && playPosition < end) {
            lastLeft = kxReadBetween(loopLeft.data, playPosition);
            lastRight = kxReadBetween(loopRight.data, playPosition);
        }
        yL = lastLeft;
        yR = lastRight;
        playPosition += rate;
    };
    for (int j = 0; j < frames; ++j) {
        // Stands before the gap's continue, so that the wet ramp moves on through silent samples
        // too.
        gains.advanceWet();
        float yL, yR;
        if (phase == Phase::gap) {
            if (++counter < loopLength) continue;
            newRepetition();  // the new repetition starts at this same sample
        }
        switch (phase) {
        case Phase::fadeIn: {
            read(yL, yR);
            const float g = fadeInLevel * gains.wet;
            left[j] += g * yL;
            right[j] += g * yR;
            fadeInLevel += kFadeStep;
            if (fadeInLevel >= 1.0f) {
                phase = Phase::body;
                // The fade-in isn't counted sample by sample; its whole length is added here.
                counter += kFadeLength;
            }
            break;
        }
        case Phase::body:
            read(yL, yR);
            left[j] += gains.wet * yL;
            right[j] += gains.wet * yR;
            // Signed 64-bit, because a soundLength below kFadeLength would become a huge limit in
            // unsigned arithmetic and the body wouldn't end.
            if (static_cast<int64_t>(++counter) >= static_cast<int64_t>(soundLength) - kFadeLength) {
                phase = Phase::fadeOut;
                fadeOutLevel = kFadeOutStart;
            }
            break;
        case Phase::fadeOut: {
            read(yL, yR);
            const float g = fadeOutLevel * gains.wet;
            left[j] += g * yL;
            right[j] += g * yR;
            ++counter;
            fadeOutLevel -= kFadeStep;
            if (fadeOutLevel <= kFadeOutEnd) {
                if (retriggerPending)
                    serveRetrigger();
                else
                    phase = Phase::gap;
            }
            break;
        }
        case Phase::gap: break;
        }
    }
    lastReadLeft = lastLeft;
    lastReadRight = lastRight;
    wet.gains = gains;
}

void KxLooperX2::getParameterValueString(unsigned index, float v, char* out) {
    switch (index) {
    case kSize: syncText(v, out); break;
    case kEnv: kxPercentText(v, out, kTextSize); break;
    case kSizeChange:
    case kPitchChange: kxBipolarText(v, out, kTextSize); break;
    default: break;
    }
}

bool KxLooperX2::getBipolarDisplay(unsigned index) { return index == kSizeChange || index == kPitchChange; }
