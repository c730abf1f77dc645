#include "KxBeatStretcher.h"

#include "DefSyncListCreator.h"
#include "KxMessageBox.h"
#include "KxRing.h"
#include "KxSystemInfo.h"
#include "KxValueText.h"

#include <algorithm>
#include <cstring>

namespace {
void clearArray(KxArray<float>& array) { std::fill_n(array.data, array.capacity, 0.0f); }

uint32_t bitsOf(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// What a silent pass needs to know of a block. `big` gets its top bit from a sample of
// magnitude 2^126 or more, infinite or NaN (adding the magnitude's bits to
// 2^32 - 0x7E800000 carries into the top bit exactly for those); below that, a grain
// sample (two such samples crossfaded, then crossfaded once more with the last grain
// sample) stays finite. `zero` is set by a -0.0, to which a grain times a zero wet gain
// may add +0.0. Plain ORs over the block keep the loop vectorised.
struct Marks {
    uint32_t big = 0;
    uint32_t zero = 0;
};

uint32_t bigMark(uint32_t bits) { return (bits & 0x7FFFFFFFu) + 0x01800000u; }
uint32_t zeroMark(uint32_t bits) { return bits == 0x80000000u ? ~0u : 0u; }

template <bool kZeros>
Marks mark(const float* left, const float* right, int n) {
    uint32_t big = 0, zero = 0;
    for (int i = 0; i < n; ++i) {
        const uint32_t l = bitsOf(left[i]), r = bitsOf(right[i]);
        big |= bigMark(l) | bigMark(r);
        if constexpr (kZeros) zero |= zeroMark(l) | zeroMark(r);
    }
    return {big, zero};
}

// The gains of a sweep that leaves the dry signal as it is (times 1) and adds every
// grain sample times +0.0.
bool dryOnly(const KxEqualPowerGains& g) {
    return bitsOf(g.wet) == 0 && g.wetIncrement == 0.0f && g.dry == 1.0f && g.dryIncrement == 0.0f;
}
} // namespace

KxBeatStretcher::KxBeatStretcher(int id, KxSystemInfo& info, KxPowerSyncList* lists)
    : KxBufferEffect(id, kParameterCount, info, lists ? lists : getDefaultPowerSyncList(), 1e-7f, SyncKnob::none) {
    setName("Stretcher");
    grainMax = static_cast<uint64_t>(5512.0f * info.rateFactor);
    captureLength = static_cast<int32_t>(8.0f * info.samplesPerBeat);
    describeParameter(kAmount, "Amount", 0.6f);
    describeParameter(kGrainsize, "Grainsize", 1.0f);
    describeParameter(kXFade, "XFade", 0.2f);
    describeParameter(kGate, "Gate", 0.5f);
    for (unsigned i : {kAmount, kGrainsize, kXFade}) setParameter(i, defaults[i]);

    const size_t m = static_cast<size_t>(std::max<uint64_t>(grainMax, 1));
    prepareArray(captureLeft, info.memoryManager, static_cast<size_t>(12.0f * info.samplesPerBeat) + m);
    prepareArray(captureRight, info.memoryManager, static_cast<size_t>(12.0f * info.samplesPerBeat) + m);
    prepareArray(historyLeft, info.memoryManager, m);
    prepareArray(historyRight, info.memoryManager, m);
    const size_t block = static_cast<size_t>(std::max(info.tickLengthInt, 1));
    prepareArray(scratchLeft, nullptr, block);
    prepareArray(scratchRight, nullptr, block);
    reader.amountSource = &amount;
    reader.lengthSource = &grainLength;
    reader.fadeSource = &xFadeShare;
    pointReader();
    reset();
}

KxBeatStretcher::~KxBeatStretcher() = default;

void KxBeatStretcher::pointReader() {
    reader.regionStart = static_cast<uint32_t>(grainMax);
    reader.sourceLeft = captureLeft.data;
    reader.sourceRight = captureRight.data;
    reader.regionLength = captureLength;
}

void KxBeatStretcher::onBPMChange() {
    const int32_t lr = static_cast<int32_t>(8.0f * systemInfo->samplesPerBeat);
    if (lr == captureLength || lr < 1) return;
    captureLength = lr;
    grainMax = static_cast<uint64_t>(5512.0f * systemInfo->rateFactor);
    const size_t m = static_cast<size_t>(std::max<uint64_t>(grainMax, 1));
    if (historyPosition >= m) historyPosition = 0;
    captureLeft.resize(static_cast<size_t>(lr) + m);
    captureRight.resize(static_cast<size_t>(lr) + m);
    historyLeft.resize(m);
    historyRight.resize(m);
    pointReader();
}

void KxBeatStretcher::onSRATEChange() {
    onBPMChange();
    nullbuffer();
}

void KxBeatStretcher::nullbuffer() {
    for (KxArray<float>* a : {&captureLeft, &captureRight, &historyLeft, &historyRight}) clearArray(*a);
}

void KxBeatStretcher::reset() {
    historyPosition = 0;
    capturePosition = 0;
    wet = KxWetRamp{};
    retriggerFade = 0;
    lastGrainLeft = lastGrainRight = 0.0f;
}

void KxBeatStretcher::setParameter(unsigned index, float raw) {
    if (index >= kParameterCount) {
        MBREAKT("unknown parameter called in KxBeatStretcher");
        return;
    }
    values[index] = raw;
    // Far out of range the grain size has no integer length at all.
    const float v = index == kGate ? raw : boundedValue(index, raw);
    switch (index) {
    case kAmount: amount = v; break;
    case kGrainsize: {
        // Below about 14 kHz the grain maximum falls under the shortest grain;
        // the maximum then wins, so that grain fades stay within the pre-roll.
        const float span = static_cast<float>(static_cast<int64_t>(grainMax) - kShortestGrain) * v;
        const int64_t g = static_cast<int64_t>(span) + kShortestGrain;
        grainLength = static_cast<uint32_t>(std::clamp<int64_t>(g, 1, static_cast<int64_t>(grainMax)));
        break;
    }
    case kXFade: xFadeShare = 0.9f * v + 0.1f; break;
    case kGate: takeGate(v); break;
    default: break;
    }
}

int KxBeatStretcher::internalprepare() {
    capturing = 1;
    capturePosition = static_cast<int32_t>(grainMax);
    reader.start();
    const size_t m = static_cast<size_t>(grainMax);
    kxUnrollRing(historyLeft.data, m, historyPosition, captureLeft.data);
    kxUnrollRing(historyRight.data, m, historyPosition, captureRight.data);
    retriggerFade = gateOpen ? kRetriggerFade : 0;
    gateOpen = true;
    return 1;
}

bool KxBeatStretcher::prepare() {
    internalprepare();
    return true;
}

void KxBeatStretcher::unprepare() { gateOpen = false; }

void KxBeatStretcher::blockcontinuescall(float* left, float* right, int frames) {
    if (frames < 1) return;
    noteInput(left, right, frames);
    record(left, right, frames);
}

bool KxBeatStretcher::noteInput(const float* left, const float* right, int frames) {
    if (outsizedSeen) return false;
    // Negative zeros matter only where the grains may pass silently: a sweep opened
    // from a silent ramp is silent throughout.
    const bool mayPass = gateOpen && wet.silent();
    const Marks m = mayPass ? mark<true>(left, right, frames) : mark<false>(left, right, frames);
    outsizedSeen = (m.big & 0x80000000u) != 0;
    return mayPass && !outsizedSeen && m.zero == 0;
}

void KxBeatStretcher::record(const float* left, const float* right, int frames) {
    // The capture runs up to the last index the reader reads before it wraps: as
    // kxCapture, in one copy per channel.
    if (capturing) {
        const long long end = static_cast<long long>(captureLength) + static_cast<long long>(grainMax);
        const long long room = end - capturePosition;
        if (room > 0) {
            const size_t k = static_cast<size_t>(std::min<long long>(frames, room));
            std::memcpy(captureLeft.data + capturePosition, left, k * sizeof(float));
            std::memcpy(captureRight.data + capturePosition, right, k * sizeof(float));
            capturePosition += static_cast<int32_t>(k);
        }
        capturing = capturePosition < end ? 1 : 0;
    }
    size_t position = historyPosition;
    kxWriteRing(historyLeft.data, static_cast<size_t>(grainMax), position, left, frames);
    kxWriteRing(historyRight.data, static_cast<size_t>(grainMax), historyPosition, right, frames);
}

void KxBeatStretcher::blockprocess(float* left, float* right, int frames) {
    if (frames < 1) return;
    const bool plainInput = noteInput(left, right, frames);
    record(left, right, frames);
    if (!gateOpen && !fadingOut()) return;
    // The engine passes at most one control tick; a longer block goes through the
    // grain buffers in pieces.
    const int piece = static_cast<int>(std::max<size_t>(scratchLeft.capacity, 1));
    for (int i = 0; i < frames; i += piece) playChunk(left + i, right + i, std::min(piece, frames - i), plainInput);
}

void KxBeatStretcher::playChunk(float* left, float* right, int frames, bool plainInput) {
    if (wet.sweep(frames, systemInfo->tickLengthInt)) keepLastGrain = retriggerFade == 0;
    KxEqualPowerGains gains = wet.gains;
    if (plainInput && dryOnly(gains)) {
        passSilently(frames);
        return;
    }
    kxApplyDryGain(gains, left, right, frames);

    float* grainL = scratchLeft.data;
    float* grainR = scratchRight.data;
    reader.blockProcess(grainL, grainR, frames);

    // From the last grain sample before the restart into the new grains. The last
    // grain samples follow a tick that began without the crossfade, up to its end.
    if (keepLastGrain) {
        lastGrainLeft = grainL[frames - 1];
        lastGrainRight = grainR[frames - 1];
    } else {
        for (int i = 0; i < frames && retriggerFade > 0; ++i) {
            --retriggerFade;
            const float f = static_cast<float>(retriggerFade) * 0.01f;
            grainL[i] = grainL[i] * (1.0f - f) + lastGrainLeft * f;
            grainR[i] = grainR[i] * (1.0f - f) + lastGrainRight * f;
        }
    }

    if (wet.current == 1.0f && wet.step == 0.0f) {
        for (int i = 0; i < frames; ++i) {
            left[i] += grainL[i];
            right[i] += grainR[i];
        }
        wet.gains = gains;
        return;
    }
    for (int i = 0; i < frames; ++i) {
        gains.advanceWet();
        left[i] += grainL[i] * gains.wet;
        right[i] += grainR[i] * gains.wet;
    }
    wet.gains = gains;
}

void KxBeatStretcher::passSilently(int frames) {
    if (keepLastGrain) {
        reader.skip(frames - 1);
        reader.blockProcess(&lastGrainLeft, &lastGrainRight, 1);
    } else {
        reader.skip(frames);
        if (retriggerFade > 0) retriggerFade = std::max(retriggerFade - frames, 0);
    }
}

void KxBeatStretcher::getParameterValueString(unsigned index, float v, char* out) {
    if (index == kAmount || index == kXFade) kxPercentText(v, out, kTextSize);
    if (index == kGrainsize) kxBipolarText(v, out, kTextSize);
}
