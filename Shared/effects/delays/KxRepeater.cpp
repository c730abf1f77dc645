/*
 * Opening the gate fixes the loop length and rewinds both positions, and blockprocess then works
 * from that state: it fills the loop from the incoming blocks, scales the input in place, and adds
 * the loop in later blocks. Closing the gate only clears a flag, so the stored audio stays until
 * the next opening records over it. Tempo and sample-rate changes resize the storage, not the
 * length of a loop already taken.
 */
#include "KxRepeater.h"

#include "DefSyncListCreator.h"
#include "KxSystemInfo.h"

#include <algorithm>

KxRepeater::KxRepeater(int id_, KxSystemInfo& info, KxPowerSyncList* lists)
    : KxBufferEffect(id_, kParameterCount, info, lists ? lists : getDefaultPowerSyncListOneBeatNoP(), 1e-7f,
                     SyncKnob::none) {
    setName("KxRepeater");
    describeParameter(kSize, "Size", 0.6f);
    describeParameter(kRepeats, "Repeats", 1.0f);
    describeParameter(kFeedback, "Feedback", 0.2f);
    describeParameter(kDry, "Dry", 0.5f);
    describeParameter(kGate, "Gate", 0.5f);
    prepareArray(loopLeft, info.memoryManager, fourBeats());
    prepareArray(loopRight, info.memoryManager, fourBeats());
    // Needs the arrays prepared above: it sizes them for the current tempo and then clears them.
    onSRATEChange();
    reset();
    for (unsigned i : {kSize, kRepeats, kFeedback}) setParameter(i, defaults[i]);
}

KxRepeater::~KxRepeater() = default;

size_t KxRepeater::fourBeats() const { return static_cast<size_t>(4.0f * systemInfo->samplesPerBeat); }

void KxRepeater::onBPMChange() {
    // A running loop keeps its length: the storage never shrinks.
    loopLeft.resize(fourBeats());
    loopRight.resize(fourBeats());
}

void KxRepeater::onSRATEChange() {
    onBPMChange();
    nullbuffer();
}

void KxRepeater::nullbuffer() {
    // Clears by capacity, not size, so cells beyond the current four beats are silent too.
    std::fill_n(loopLeft.data, loopLeft.capacity, 0.0f);
    std::fill_n(loopRight.data, loopRight.capacity, 0.0f);
}

void KxRepeater::reset() { nullbuffer(); }

void KxRepeater::clock() {}

void KxRepeater::setAttribute(int, int) {}

void KxRepeater::setParameter(unsigned index, float value) {
    KxEffect::setParameter(index, value);
    if (index == kGate) takeGate(value);
}

bool KxRepeater::prepare() { return internalprepare() != 0; }

int KxRepeater::internalprepare() {
    if (!gated) {
        // Lengths beyond four beats record and repeat four beats.
        const auto length = static_cast<size_t>(std::max(syncSamples(boundedValue(kSize, values[kSize])), 0));
        // The smallest of the three keeps every loop index valid in both channels. A length of 0
        // ends recording in the first block and leaves nothing to play.
        loopLength = static_cast<uint32_t>(std::min({length, loopLeft.size, loopRight.size}));
        recordPosition = 0;
        playPosition = 0;  // a new loop plays from its start
        recording = true;
    }
    gated = true;
    loopAmplitude = 1.0f;
    return 1;
}

void KxRepeater::unprepare() { gated = false; }

void KxRepeater::blockprocess(float* left, float* right, int frames) {
    if (!gated || frames < 1) return;
    // Taken before recording can end, so the block that completes a loop adds no playback. With a
    // length of 1000 and blocks of 256, the fourth block stores the last 232 samples and the fifth
    // is the first that may play.
    const bool capturing = recording;
    if (capturing) {
        for (int i = 0; i < frames && recordPosition < loopLength; ++i, ++recordPosition) {
            loopLeft.data[recordPosition] = left[i];
            loopRight.data[recordPosition] = right[i];
        }
        if (recordPosition >= loopLength) recording = false;
    }
    const float dry = gatedDryGain;
    for (int i = 0; i < frames; ++i) {
        left[i] *= dry;
        right[i] *= dry;
    }
    if (capturing || repeatCount == 0 || loopLength == 0) return;
    if (playPosition >= loopLength) playPosition = 0;
    const float amplitude = loopAmplitude;
    for (int i = 0; i < frames; ++i) {
        left[i] += loopLeft.data[playPosition] * amplitude;
        right[i] += loopRight.data[playPosition] * amplitude;
        if (++playPosition < loopLength) continue;
        playPosition = 0;
        // Heard from the next block on, because amplitude was copied before the loop.
        loopAmplitude *= boundedValue(kFeedback, values[kFeedback]);
        // A count still above 0 ends this loop's contribution to the rest of the block.
        if (--repeatCount != 0) break;
    }
}

void KxRepeater::getParameterValueString(unsigned, float, char*) {}

bool KxRepeater::getBipolarDisplay(unsigned index) { return index == kRepeats; }
