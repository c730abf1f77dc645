/*
 * Maps knobs and attributes to delay times, head speed, filter settings and display texts, and
 * keeps the state that run() reads per sample. setParameter() just stores a raw value; delayFor()
 * turns it into samples, and clock() compares that with the time in use, so changes of knob, sync
 * mode and tempo take the same route. prepare() has to come before playing, since it loads the
 * times, silences the lines and sets the head phases. onBPMChange() sets the line length that caps
 * those times.
 */
#include "KxPitchDelayGyrelle.h"

#include "KxBPMChangeManager.h"
#include "KxFinite.h"
#include "KxSyncDialbrix.h"
#include "KxSystemInfo.h"
#include "KxTruncate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The position in this list is the type number, and the code computes with it: 1 to 6 shift and
// filter, 7 to 12 do so with a mirrored cutoff, 13 to 18 filter without shifting. Odd types take
// the lower resonance, even ones the higher, so reordering the names would break the mapping.
constexpr const char* kFilterNames[KxPitchDelayGyrelle::kFilterTypes] = {
    "Pitch", "+LP ", "+LP Q", "+Comb ", "+Comb Q", "+HP", "+HP Q", "-LP ", "-LP Q", "-Comb ",
    "-Comb Q", "-HP", "-HP Q", "LP", "LP Q", "Comb ", "Comb Q", "HP", "HP Q"};
// In the order of SyncMode, since the index of the chosen option is the mode.
constexpr const char* kSyncNames[3] = {"Sync", "SyncTP", "Free"};

// The free time's text: one buffer per thread, so that instances on different threads
// never write into each other's text.
thread_local char s_freeTimeText[KxEffect::kTextSize];

} // namespace

void KxPitchDelaySmoother::clock() {
    double s = static_cast<double>(context->tickRecip) * (target - current);
    // The step shrinks with the remaining distance, so the value is set to its target once the
    // rest no longer matters.
    if (std::fabs(s) < 1e-8) {
        s = 0.0;
        current = target;
    }
    step = s;
}

KxPitchDelayGyrelle::KxPitchDelayGyrelle(long id_, KxSystemInfo& info, KxPowerSyncList* syncList)
    : KxEffect(static_cast<int>(id_), 4, info, syncList), leftFade(info), rightFade(info), feedback(info), filter(info) {
    setName("PitchDelay");
    const char* parameterNames[4] = {"Delay Left", "Delay Right", "Feedback", "Pitch"};
    for (unsigned i = 0; i < 4; ++i) describeParameter(i, parameterNames[i], 0.5f);
    window.setWindowType(kKxWindowTriangle);
    reset();
    onSRATEChange();
    setParameter(0, 0.75f);
    setParameter(1, 0.75f);
    setParameter(2, 0.5f);
    setParameter(3, 0.75f);
    // The envelope covers 99 % of a step in 5 ms.
    const double coefficient = std::exp2(-6.643856 / (0.005 * info.sampleRateInt + 0.001));
    // At 44100 this is about 0.979 per sample. Attack and release are equal, so the limiter lets
    // go as fast as it grips.
    leftAttack = leftRelease = rightAttack = rightRelease = coefficient;
    leftSyncMode = rightSyncMode = gateMode = filterType = filterMode = 0;
    leftEnvelope = rightEnvelope = 0.0;
    if (info.bpmChangeManager) info.bpmChangeManager->addClient(this);
    // At least 1, because blockprocess() advances by this amount and would never finish with 0.
    blockCapacity = std::max(info.tickLengthInt, 1);
    blockLeft = KxAlocAlignedFloat(static_cast<std::size_t>(blockCapacity));
    blockRight = KxAlocAlignedFloat(static_cast<std::size_t>(blockCapacity));
    if (!blockLeft || !blockRight) failed = 1;
}

KxPitchDelayGyrelle::~KxPitchDelayGyrelle() {
    if (systemInfo->bpmChangeManager) systemInfo->bpmChangeManager->removeClient(this);
    KxDeAlocAligned(blockLeft);
    KxDeAlocAligned(blockRight);
}

const char* KxPitchDelayGyrelle::filterTypeName(int type) {
    return type >= 0 && type < kFilterTypes ? kFilterNames[type] : kFilterNames[0];
}

int KxPitchDelayGyrelle::filterModeForType(int type) {
    if (type < 1 || type >= kFilterTypes) return KxDirectFilter::kLowPass4;
    static constexpr int kModes[3] = {KxDirectFilter::kLowPass4, KxDirectFilter::kComb, KxDirectFilter::kHighPass};
    // Pairs of types share a mode and the pattern repeats after six: type 9 gives 8 % 6 = 2, then
    // 2 / 2 = 1, the comb.
    return kModes[((type - 1) % 6) / 2];
}

double KxPitchDelayGyrelle::pitchSpeed(int type, float pitch) {
    if (type >= 13) return 0.0;
    const double p = pitch;
    if (p <= 0.5) {
        // The cubic is flat around the centre, which makes small detunings easy to set. p = 0
        // gives -0.5 and p = 0.25 gives -0.0625.
        const double d = p - 0.5;
        return 4.0 * d * d * d;
    }
    // Meets the lower branch at 0 for p = 0.5; p = 0.75 gives 0.125 and p = 1 gives 1.
    const double d = 2.0 * p - 1.0;
    return d * d * d;
}

float KxPitchDelayGyrelle::cutoffValue(int type) const {
    const float pitch = boundedValue(3, values[3]);
    // For types 7 to 12 the cutoff falls as the pitch rises: a knob at 0.75 gives 0.25.
    return type >= 7 && type <= 12 ? 1.0f - pitch : pitch;
}

void KxPitchDelayGyrelle::setParameter(unsigned int index, float value) {
    if (index < static_cast<unsigned>(parameterCount)) values[index] = value;
}

void KxPitchDelayGyrelle::setAttribute(int attribute, int value) {
    switch (attribute) {
    case kLeftSync: leftSyncMode = value; break;
    case kRightSync: rightSyncMode = value; break;
    case kGate: gateMode = value; break;
    case kFilterType: {
        // Numbers past the end of the table select type 0, the shift without a filter.
        const int type = value >= kFilterTypes ? 0 : value;
        filterMode = filterModeForType(type);
        filterType = type;
        break;
    }
    default: break;
    }
}

int KxPitchDelayGyrelle::getAttribute(int attribute) const {
    switch (attribute) {
    case kLeftSync: return leftSyncMode;
    case kRightSync: return rightSyncMode;
    case kGate: return gateMode;
    case kFilterType: return filterType;
    default: return 0;
    }
}

// Appends to the caller's list without clearing it; the gate has no names here and adds nothing.
void KxPitchDelayGyrelle::getAttributeOptions(int attribute, std::vector<std::string>& options) {
    if (attribute == kLeftSync || attribute == kRightSync)
        options.insert(options.end(), std::begin(kSyncNames), std::end(kSyncNames));
    else if (attribute == kFilterType)
        options.insert(options.end(), std::begin(kFilterNames), std::end(kFilterNames));
}

// The lines, fades and head phases are set back in prepare() instead.
void KxPitchDelayGyrelle::reset() {}

void KxPitchDelayGyrelle::unprepare() {}

void KxPitchDelayGyrelle::onSRATEChange() { onBPMChange(); }

void KxPitchDelayGyrelle::onBPMChange() {
    // Four beats, 96000 samples at 24000 per beat. The floor of 2 leaves room to interpolate
    // between neighbours.
    lineLength = std::max(kxTruncate<int32_t>(4.0f * static_cast<float>(systemInfo->samplesPerBeat)), 2);
    // run() refuses to play unless a line holds one sample more than lineLength.
    lineLeft.resize(static_cast<std::size_t>(lineLength) + 1);
    lineRight.resize(static_cast<std::size_t>(lineLength) + 1);
    // A faster tempo shortens the line, and the write must not stay behind its new end: 90000 in a
    // line of 88200 becomes 1800.
    if (writePosition >= lineLength) writePosition %= lineLength;
}

uint32_t KxPitchDelayGyrelle::getSamplesForSyncMode(unsigned int mode, const KxSystemInfo& context, float w) {
    // With 24000 samples per beat, w = 0.25 gives 18000 + 64 = 18064, and w = 1 still leaves 64.
    if (mode == kFree) return kxTruncate<uint32_t>((1.0f - w) * static_cast<float>(context.samplesPerBeat) + 64.0f);
    if (mode == kSync || mode == kSyncTP) return getSamplesForSyncModeDialbrix(mode, context, w);
    return 0;
}

const char* KxPitchDelayGyrelle::getTextForSyncMode(unsigned int mode, float w) {
    if (mode == kSync || mode == kSyncTP) return getTextForSyncModeDialbrix(mode, w, systemInfo);
    if (mode != kFree) return ".";
    const double samples =
        static_cast<double>(kxTruncate<uint32_t>((1.0f - w) * static_cast<float>(systemInfo->samplesPerBeat))) + 64.0;
    const unsigned ms = kxTruncate<uint32_t>(samples * 1000.0 / static_cast<double>(systemInfo->sampleRate));
    // ms is already a whole number, so 18064 samples at 48000 read "376 ms", and times under 100
    // show zeros after the point.
    if (ms < 100)
        std::snprintf(s_freeTimeText, sizeof s_freeTimeText, "%2.2f ms", static_cast<double>(ms));
    else if (ms < 1000)
        std::snprintf(s_freeTimeText, sizeof s_freeTimeText, "%2.0f ms", static_cast<double>(ms));
    else
        std::snprintf(s_freeTimeText, sizeof s_freeTimeText, "%2.2f s", ms * 0.001);
    return s_freeTimeText;
}

void KxPitchDelayGyrelle::getParameterValueString(unsigned int index, float value, char* text) {
    switch (index) {
    case 0:
    case 1: {
        const int mode = index == 0 ? leftSyncMode : rightSyncMode;
        // The text functions expect the mirrored knob value, hence 1 - value.
        std::snprintf(text, kTextSize, "%s", getTextForSyncMode(static_cast<unsigned>(mode), 1.0f - value));
        break;
    }
    case 2: std::snprintf(text, kTextSize, "%3.2f", static_cast<double>(value * 100.0f)); break;
    // Shows the knob's position from -100 to 100, not the speed: 0.75 reads 50.00, where
    // pitchSpeed() gives 0.125.
    case 3: std::snprintf(text, kTextSize, "%3.2f", static_cast<double>(value * 200.0f - 100.0f)); break;
    default: break;
    }
}

// A head halfway through its 2048-sample span then reads exactly the mapped time back. Free at v =
// 0.75 with 24000 samples per beat gives 18064 + 1024 = 19088.
float KxPitchDelayGyrelle::delayFor(unsigned int index) const {
    const int mode = index == 0 ? leftSyncMode : rightSyncMode;
    const float v = boundedValue(index, values[index]);
    const KxSystemInfo& info = *systemInfo;
    uint32_t samples = 0;
    if (mode == kFree)
        samples = kxTruncate<uint32_t>(v * static_cast<float>(info.samplesPerBeat) + 64.0f);
    else if (mode == kSync || mode == kSyncTP)
        samples = getSamplesForSyncModeDialbrix(static_cast<unsigned>(mode), info, 1.0f - v);
    // Where a beat is shorter than the heads' reach, the longest entries would leave the
    // four-beat line: the time stops at its length.
    return std::min(static_cast<float>(samples) + kHeadOffset, static_cast<float>(lineLength));
}

bool KxPitchDelayGyrelle::prepare() {
    writePosition = 0;
    leftDelay = delayFor(0);
    rightDelay = delayFor(1);
    // Jumping instead of ramping lets the first sample start at full level.
    leftFade.jump(1.0);
    rightFade.jump(1.0);
    feedback.jump(boundedValue(2, values[2]));
    for (KxArray<float>* line : {&lineLeft, &lineRight})
        if (line->data) std::fill_n(line->data, line->size, 0.0f);
    // The heads start half a span apart, so that one is at the middle of its window while the
    // other is at the edge.
    phase[0] = kHeadOffset;
    phase[1] = 0.0;
    window.setSize(static_cast<unsigned>(kHeadSpan));
    gateCounter = 0;
    // The first gate opens without a ramp; run() sets this to 0 at the end of a period, so later
    // ones fade in.
    gateFadeIn = 1.0f;
    const int type = filterType;
    if (type >= 1 && type < kFilterTypes) filter.prepare(filterMode, cutoffValue(type), resonanceForType(type));
    return true;
}

void KxPitchDelayGyrelle::clock() {
    struct Side {
        float& delay;
        KxPitchDelaySmoother& fade;
    };
    for (unsigned index = 0; index < 2; ++index) {
        Side side = index == 0 ? Side{leftDelay, leftFade} : Side{rightDelay, rightFade};
        const float next = delayFor(index);
        // The same knob, mode and tempo give the same float again, so an exact comparison detects
        // a real change.
        if (next != side.delay) {
            // Out first; the new time starts at the first tick that finds the side silent.
            if (side.fade.current <= 0.001) {
                side.delay = next;
                side.fade.target = 1.0;
            } else {
                side.fade.target = 0.0;
            }
        } else {
            // A knob that returns before the side fell silent brings it back.
            side.fade.target = 1.0;
        }
        // Comes after the target is chosen, so the new slope already applies to the samples of
        // this tick.
        side.fade.clock();
    }
    feedback.target = boundedValue(2, values[2]);
    feedback.clock();
}

void KxPitchDelayGyrelle::setdrywet(float amount) { mixer.setdrywet(amount); }
