#include "KxLooperX.h"

#include "DefSyncListCreator.h"
#include "KxRing.h"
#include "KxStereoLanes.h"
#include "KxSystemInfo.h"
#include "KxValueText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <type_traits>

namespace {
// A new Size length replaces the pending one only from this distance on, so that
// small tempo drifts do not change the loop.
constexpr int kLengthHysteresis = 33;
constexpr float kRetriggerFade = 64.0f;

void clearArray(KxArray<float>& array) { std::fill_n(array.data, array.capacity, 0.0f); }
} // namespace

KxLooperX::KxLooperX(int id, KxSystemInfo& info, KxPowerSyncList* lists)
    : KxBufferEffect(id, kParameterCount, info, lists ? lists : getDefaultPowerSyncListOneBeatNoP(), 1e-8f,
                     SyncKnob::longestAtOne) {
    setName("Looper");
    describeParameter(kSize, "Size", 0.6f);
    describeParameter(kDirection, "Direction", 1.0f);
    describeParameter(kXFade, "XFade", 0.2f);
    describeParameter(kDecay, "Decay", 0.5f);
    describeParameter(kGate, "Gate", 0.5f);

    fourBeats = static_cast<int>(info.samplesPerBeat * 4.0f);
    const size_t l = static_cast<size_t>(std::max(fourBeats, 1));
    for (KxArray<float>* a : {&captureLeft, &captureRight, &ringLeft, &ringRight})
        prepareArray(*a, info.memoryManager, 3 * l);
    for (KxArray<float>* a : {&preRollLeft, &preRollRight})
        prepareArray(*a, info.memoryManager, static_cast<size_t>(1.5f * static_cast<float>(l)));
    onSRATEChange();
    reset();
    for (unsigned i : {kSize, kDirection, kXFade}) setParameter(i, defaults[i]);
}

KxLooperX::~KxLooperX() = default;

void KxLooperX::onBPMChange() {
    const int l = static_cast<int>(systemInfo->samplesPerBeat * 4.0f);
    if (l == fourBeats || l < 1) return;
    // The pre-roll still read from the ring is saved before the ring changes.
    preRoll.settle(ringLeft.data, ringRight.data, preRollLeft.data, preRollRight.data);
    fourBeats = l;
    if (loopLength >= l) loopLength = l - 1;
    // A loop cut shorter keeps playing from the same place within it.
    if (loopLength > 0 && readPosition >= static_cast<float>(loopLength))
        readPosition = std::fmod(readPosition, static_cast<float>(loopLength));
    if (ringPosition >= static_cast<size_t>(l)) ringPosition = 0;
    const size_t n = static_cast<size_t>(l);
    captureLeft.resize(2 * n);
    captureRight.resize(2 * n);
    for (KxArray<float>* a : {&ringLeft, &ringRight, &preRollLeft, &preRollRight}) a->resize(n);
    takeSize(boundedValue(kSize, values[kSize]));
    // A length kept from a slower tempo would outgrow the new four beats.
    if (pendingLoopLength > l) pendingLoopLength = l;
}

void KxLooperX::onSRATEChange() { onBPMChange(); }

void KxLooperX::takeSize(float v) {
    const int length = syncSamples(v);
    if (std::abs(length - loopLength) >= kLengthHysteresis) pendingLoopLength = length;
}

float KxLooperX::decayStep() const {
    if (decayFactor >= 0.99f) return 0.0f;
    return -0.00066666666f / (decayFactor * systemInfo->samplesPerMs);
}

void KxLooperX::takeDecay(float v) {
    decayFactor = 0.97f * v + 0.03f;
    levelStep = decayStep();
}

void KxLooperX::setParameter(unsigned index, float v) {
    if (index >= kParameterCount) return;
    values[index] = v;
    // A speed past 1 makes the loop filter unstable, a crossfade past 1 reaches before
    // the loop, a decay outside 0..1 turns the envelope round.
    const float u = boundedValue(index, v);
    switch (index) {
    case kSize: takeSize(u); break;
    case kDirection: speed = u; break;
    case kXFade: xFade = u; break;
    case kDecay: takeDecay(u); break;
    case kGate: takeGate(v); break;
    default: break;
    }
}

void KxLooperX::setAttribute(int, int) {}

int KxLooperX::internalprepare() {
    readPosition = 0.0f;
    capturing = 1;
    capturePosition = 0;
    const size_t l = static_cast<size_t>(fourBeats);
    preRoll.take(ringPosition, l, l);
    if (!playing) {
        loopLength = pendingLoopLength;
        seamLength = static_cast<float>(loopLength - 1) * xFade;
        filterLeft.clear();
        filterRight.clear();
        level = 1.0f;
        levelStep = decayStep();
        fadeCountdown = 0.0f;
    } else {
        fadeCountdown = kRetriggerFade;
    }
    playing = true;
    return 1;
}

bool KxLooperX::prepare() {
    internalprepare();
    return true;
}

void KxLooperX::unprepare() { playing = false; }

void KxLooperX::reset() {
    nullbuffer();
    ringPosition = 0;
    capturePosition = 0;
    seamLength = 0.0f;
    readPosition = 0.0f;
    wet = KxWetRamp{};
    filterLeft.clear();
    filterRight.clear();
    fadeCountdown = 1.0f;
    heldLeft = heldRight = 0.0f;
}

void KxLooperX::nullbuffer() {
    for (KxArray<float>* a : {&captureLeft, &captureRight, &ringLeft, &ringRight, &preRollLeft, &preRollRight})
        clearArray(*a);
    preRoll.drop();
}

void KxLooperX::blockcontinuescall(float* left, float* right, int frames) {
    if (frames < 1) return;
    if (capturing)
        capturing = kxCapture(captureLeft.data, captureRight.data, capturePosition, 2 * fourBeats - 2, left, right, frames);
    preRoll.beforeWrite(ringLeft.data, ringRight.data, preRollLeft.data, preRollRight.data,
                        static_cast<size_t>(frames));
    size_t position = ringPosition;
    kxWriteRing(ringLeft.data, static_cast<size_t>(fourBeats), position, left, frames);
    kxWriteRing(ringRight.data, static_cast<size_t>(fourBeats), ringPosition, right, frames);
}

void KxLooperX::blockprocess(float* left, float* right, int frames) {
    if (frames < 1) return;
    blockcontinuescall(left, right, frames);
    if (!playing && !fadingOut()) return;

    wet.sweep(frames, systemInfo->tickLengthInt);
    KxEqualPowerGains gains = wet.gains;
    // The block's settings and the loop's state as locals: the sample stores could alias
    // the members, which would then be reloaded every sample. Settings arriving during
    // the block take effect at the next one.
    const float v = speed;
    const float coefficient = 0.9f * v * v + 0.1f;
    const int pending = pendingLoopLength;
    const float fade = xFade;
    const float decay = levelStep;
    const int l = fourBeats;
    const float lf = static_cast<float>(l);
    const float* capL = captureLeft.data;
    const float* capR = captureRight.data;
    const float* ringL = ringLeft.data;
    const float* ringR = ringRight.data;
    const float* preL = preRollLeft.data;
    const float* preR = preRollRight.data;
    const KxRingSnapshot snapshot = preRoll;
    // Both channels side by side (lane 0 left, lane 1 right), KxDampedLowpass on lanes.
    KxLanes high = kxLanes(filterLeft.high, filterRight.high);
    KxLanes band = kxLanes(filterLeft.band, filterRight.band);
    KxLanes low = kxLanes(filterLeft.low, filterRight.low);
    float wetGain = gains.wet, dryGain = gains.dry;
    const float wetIncrement = gains.wetIncrement, dryIncrement = gains.dryIncrement;
    float position = readPosition, env = level, countdown = fadeCountdown;
    KxLanes hold = kxLanes(heldLeft, heldRight);
    float seam = seamLength;
    int length = loopLength;
    // Samples from .. from + n; Checked looks for the seam and the loop's end at every
    // sample, as the loop must wherever the stretch may reach either.
    auto run = [&](auto checkedTag, int from, int n) {
        constexpr bool kChecked = decltype(checkedTag)::value;
        for (int j = from; j < from + n; ++j) {
            wetGain += wetIncrement;
            dryGain += dryIncrement;
            const KxLanes x = kxLanes(left[j], right[j]);
            const int i = !kChecked || (position >= 0.0f && position <= lf) ? static_cast<int>(position) : 0;
            KxLanes y = kxLanes(capL[i], capR[i]);
            // Toward the loop's end, blend into the audio that preceded the capture's
            // first sample, so that the jump back to the start continues without a step.
            if (kChecked && v > 0.0f && seam >= 1.0f && static_cast<float>(i) >= static_cast<float>(length) - seam) {
                const int k = std::max(length - i, 0);
                const float g = (seam - static_cast<float>(k)) / seam;
                const int at = std::clamp(l - k, 0, l - 1);
                const size_t f = static_cast<size_t>(at);
                y = kxLanes(snapshot.at(ringL, preL, f), snapshot.at(ringR, preR, f)) * g + y * (1.0f - g);
            }
            high = y - low - 0.73f * band;
            band = band + coefficient * high;
            low = low + coefficient * band;
            y = low;
            if (countdown > 0.0f) {
                countdown -= 1.0f;
                const float t = 0.015625f * countdown;
                y = y * (1.0f - t) + hold * t;
                env = std::min(env + 0.015625f, 1.0f);
            } else {
                hold = y;
            }
            const KxLanes out = env * wetGain * y + x * dryGain;
            left[j] = out[0];
            right[j] = out[1];
            position += v;
            if (kChecked && position >= static_cast<float>(length)) {
                position -= static_cast<float>(length);
                length = pending;
                seam = static_cast<float>(pending - 1) * fade;
            }
            env = std::max(env + decay, 0.0f);
        }
    };
    // A stretch whose read position, moving forward, starts within the capture, ends
    // before the seam and before the loop's end, needs neither check: the position of
    // its last sample tells, as the position only grows.
    constexpr int kStretch = 64;
    for (int from = 0; from < frames;) {
        const int n = std::min(kStretch, frames - from);
        float last = position;
        for (int k = 1; k < n; ++k) last += v;
        const bool seamAhead = v > 0.0f && seam >= 1.0f;
        const bool plain = v >= 0.0f && position >= 0.0f && last <= lf && last + v < static_cast<float>(length) &&
                           !(seamAhead && static_cast<float>(static_cast<int>(last)) >= static_cast<float>(length) - seam);
        if (plain)
            run(std::false_type{}, from, n);
        else
            run(std::true_type{}, from, n);
        from += n;
    }
    filterLeft.high = high[0];
    filterRight.high = high[1];
    filterLeft.band = band[0];
    filterRight.band = band[1];
    filterLeft.low = low[0];
    filterRight.low = low[1];
    readPosition = position;
    level = env;
    fadeCountdown = countdown;
    heldLeft = hold[0];
    heldRight = hold[1];
    seamLength = seam;
    loopLength = length;
    gains.wet = wetGain;
    gains.dry = dryGain;
    wet.gains = gains;
}

void KxLooperX::getParameterValueString(unsigned index, float v, char* out) {
    switch (index) {
    case kSize: syncText(v, out); break;
    case kDirection: kxBipolarText(v, out, kTextSize); break;
    case kXFade: kxPercentText(v, out, kTextSize); break;
    default: break;
    }
}

bool KxLooperX::getBipolarDisplay(unsigned index) { return index == kDirection; }
