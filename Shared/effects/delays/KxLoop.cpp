/*
 * Records the input continuously and, when triggered, loops a piece of it forwards or in reverse.
 * blockcontinuescall writes each frame into two stereo rings, one running downwards over two bars
 * and one upwards over one bar. prepare copies one of them out in a straight line and opens a
 * capture of the live input into the other play pair; blockprocess loops over the backward play
 * pair and takes the forward pair for the seam. On a trigger prepare comes first, then
 * blockcontinuescall on the untouched input, then blockprocess, which overwrites the same arrays.
 * A nonzero failed state makes these three do nothing.
 */
#include "KxLoop.h"

#include "KxBPMChangeManager.h"
#include "KxMemoryManager.h"
#include "KxRing.h"
#include "KxSystemInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The value texts of the synced Size rows, one per row k = trunc(14 v + 0.5).
const char* const kSyncedRowTexts[15] = {"1/128", "1/64 T", "1/64", "1/32 T", "1/32", "1/16 T", "1/16", "1/8 T",
                                         "1/8",   "1/4 T",  "1/4",  "1/2 T",  "1/2",  "1/1",  "1/1"};
const char* const kNoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

int syncedRow(float u) { return static_cast<int>(14.0f * u + 0.5f); }
// The entry of the owner's note table that a Size value picks in the note-period mode.
int noteOf(float u) { return static_cast<int>(127.0f * u + 1.0f); }

} // namespace

// Unlike the constructor without a table, this one does not join the tempo listeners, so
// onBPMChange has to be called from elsewhere.
KxLoop::KxLoop(int id_, float* noteTable_, KxSystemInfo& info)
    : KxEffect(id_, kParameterCount, info, nullptr), noteTable(noteTable_) {
    build();
}

KxLoop::KxLoop(int id_, KxSystemInfo& info) : KxEffect(id_, kParameterCount, info, nullptr) {
    build();
    if (info.bpmChangeManager) info.bpmChangeManager->addClient(this);
}

void KxLoop::build() {
    setName("Looper");
    describeParameter(kSize, "Size", 0.5f);
    describeParameter(kDirection, "Direction", 0.5f);
    describeParameter(kXFade, "XFade", 0.5f);
    barLength = static_cast<uint32_t>(4.0f * systemInfo->samplesPerBeat);
    alloc();
    nullbuffer();
    reset();
}

KxLoop::~KxLoop() {
    dealloc();
    if (systemInfo->bpmChangeManager) systemInfo->bpmChangeManager->removeClient(this);
}

// Sizes come from barLength at the time of the call, so it must be set first. The looped play pair
// needs two bars because a loop and its seam together can reach index 2 x bar - 3; the forward
// pair serves the seam alone and needs one.
template <class Visit>
void KxLoop::forEachBuffer(Visit visit) {
    const size_t bar = barLength;
    visit(backwardPlayL, 2 * bar);
    visit(backwardPlayR, 2 * bar);
    visit(backwardRingL, 2 * bar);
    visit(backwardRingR, 2 * bar);
    visit(forwardPlayL, bar);
    visit(forwardPlayR, bar);
    visit(forwardRingL, bar);
    visit(forwardRingR, bar);
}

void KxLoop::alloc() {
    bool complete = true;
    forEachBuffer([&](KxArray<float>& buffer, size_t n) {
        buffer.alloc(n);
        if (!buffer.data) {
            complete = false;
            return;
        }
        if (memoryManager) memoryManager->addResetMemory(buffer.data, n * sizeof(float));
    });
    if (!complete) failed = kAllocationFailed;
}

void KxLoop::nullbuffer() {
    forEachBuffer([&](KxArray<float>& buffer, size_t) {
        if (!buffer.data) return;
        // alloc registered the buffer with the manager; as it is cleared right here, the
        // registration is withdrawn.
        if (memoryManager) memoryManager->removeResetMemory(buffer.data);
        std::fill_n(buffer.data, buffer.capacity, 0.0f);
    });
}

void KxLoop::dealloc() {
    forEachBuffer([](KxArray<float>& buffer, size_t) { buffer.alloc(0); });
}

bool KxLoop::sizeBuffers() {
    bool complete = true;
    forEachBuffer([&](KxArray<float>& buffer, size_t n) {
        buffer.resize(n);
        complete = complete && buffer.data && buffer.capacity >= n;
    });
    return complete;
}

void KxLoop::onBPMChange() {
    // Remembers an earlier allocation failure, because the next line overwrites it and an
    // unchanged bar length skips the buffers.
    bool complete = failed != kAllocationFailed;
    failed = kResizing;
    const auto bar = static_cast<uint32_t>(4.0f * systemInfo->samplesPerBeat);
    if (bar != barLength) {
        const auto n = static_cast<int64_t>(bar);
        // Lengths and indices are brought inside the new bar before barLength and the buffers
        // change: the loop to bar - 1 at most, the downward index below two bars, the upward one
        // below one.
        if (loopLength >= n) loopLength = static_cast<int32_t>(n - 1);
        if (crossFadeLength >= static_cast<float>(n)) crossFadeLength = static_cast<float>(n - 1);
        if (backwardWrite >= 2 * n) backwardWrite = 0;
        if (forwardWrite >= n) forwardWrite = 0;
        // A capture under way keeps going only where the new bar has room for it.
        if (captureIndex >= (direction < 0 ? n : 2 * n)) capturing = 0;
        // A running loop stays inside its new length.
        if (playPosition >= static_cast<float>(std::max<int32_t>(loopLength, 1))) playPosition = 0.0f;
        barLength = bar;
        // The recording restarts from silence; the storage is kept when it is large enough.
        complete = sizeBuffers();
        nullbuffer();
    }
    if (!complete)
        failed = kAllocationFailed;
    else
        failed = barLength == 0 ? kNoBar : 0;
}

void KxLoop::onSRATEChange() { onBPMChange(); }

void KxLoop::process(float*, float*) {}

void KxLoop::clock() {}

// loopLength survives a reset. With directionValue at 0, a prepare that comes before Direction is
// set starts in reverse.
void KxLoop::reset() {
    nullbuffer();
    forwardWrite = 0;
    backwardWrite = 0;
    captureIndex = 0;
    sizeMode = kFree;
    direction = 1;
    capturing = 0;
    lastOutL = 0.0f;
    lastOutR = 0.0f;
    playPosition = 0.0f;
    speed = 0.0f;
    fade = 0.0f;
    crossFadeLength = 0.0f;
    directionValue = 0.0f;
}

void KxLoop::setAttribute(int attribute, int value) {
    if (attribute == 0) sizeMode = value;
}

void KxLoop::setDirection(float u) {
    directionValue = u;
    // Relative to the direction chosen in prepare: with direction -1 the play buffer already holds
    // reversed time, so u = 0 gives +1, u = 0.5 stands still and u = 0.75 gives -0.5, which moves
    // back through the buffer and so forwards in time.
    speed = static_cast<float>(direction) * (2.0f * u - 1.0f);
}

void KxLoop::setParameter(unsigned index, float value) {
    KxEffect::setParameter(index, value);
    switch (index) {
    case kSize: setsize(value); break;
    case kDirection: setDirection(boundedValue(index, value)); break;
    case kXFade: crossFadeLength = static_cast<float>(loopLength - 1) * boundedValue(index, value); break;
    default: break;
    }
}

void KxLoop::setsize(float value) {
    const float u = boundedValue(kSize, value);
    const int64_t bar = barLength;
    int64_t length = 0;
    const int mode = sizeMode;
    if (mode == kSynced) {
        const int k = syncedRow(u);
        // Even rows double from 1/32 beat and odd rows are half as long again: row 10 gives 32 x
        // 0.03125 = 1 beat, row 11 gives 1.5. Row 14 is four beats, which the clamp below cuts to
        // bar - 1.
        const float share = (k % 2 == 1) ? 0.046875f : 0.03125f;
        length = static_cast<int64_t>(static_cast<float>(1 << (k / 2)) * share * systemInfo->samplesPerBeat);
    } else if (mode == kNotePeriod) {
        // Without the owner's table the length stays as it is.
        if (!noteTable) return;
        // noteOf runs from 1 to 128 for u from 0 to 1, so the table must have an entry at index
        // 128.
        const float frequency = noteTable[noteOf(u)];
        if (!(frequency > 0.0f)) return;
        const double period = static_cast<double>(systemInfo->sampleRate) / static_cast<double>(frequency);
        length = period < static_cast<double>(bar) ? static_cast<int64_t>(period) : bar;
    } else {
        // Squaring gives finer control over short loops: with a bar of 88200 and u = 0.5,
        // trunc(88198 x 0.25) + 1 = 22050. The shortest result is 128.
        length = std::max<int64_t>(static_cast<int64_t>(static_cast<float>(bar - 2) * (u * u)), 127) + 1;
    }
    // Every length fits the bar's buffers and plays at least one sample.
    length = std::clamp<int64_t>(length, 1, std::max<int64_t>(bar - 1, 1));
    const int64_t change = length - loopLength;
    // Each new period is taken as it is, for a semitone can be a step of a few samples: at 44100
    // Hz, 440 Hz gives 100 and 466.16 Hz gives 94. The other modes ignore changes below 33
    // samples.
    if (mode == kNotePeriod) {
        loopLength = static_cast<int32_t>(length);
    } else if (change != 0 && std::llabs(change) >= 33) {
        loopLength = static_cast<int32_t>(length);
        if (mode == kSynced) fade = 1.0f;
    }
    if (playPosition >= static_cast<float>(loopLength)) playPosition = 0.0f;
}

bool KxLoop::prepare() {
    if (failed != 0) return true;
    const size_t bar = barLength;
    playPosition = 0.0f;
    capturing = 1;
    fade = 0.0f;
    // In reverse the past is the loop and the live input fills the seam buffer; forwards, the live
    // input is the loop and the past fills the seam buffer. Exactly 0.5 counts as reverse and
    // stands still.
    if (directionValue <= 0.5f) {
        direction = -1;
        captureIndex = static_cast<int32_t>(bar) - 1;
        speed = 1.0f - 2.0f * directionValue;
        // Newest first from index 1 on: the past in reverse order.
        kxUnrollRing(backwardRingL.data, 2 * bar, static_cast<size_t>(backwardWrite), backwardPlayL.data);
        kxUnrollRing(backwardRingR.data, 2 * bar, static_cast<size_t>(backwardWrite), backwardPlayR.data);
    } else {
        direction = 1;
        captureIndex = 0;
        speed = 2.0f * directionValue - 1.0f;
        // Oldest first: the bar before the trigger in time order.
        kxUnrollRing(forwardRingL.data, bar, static_cast<size_t>(forwardWrite), forwardPlayL.data);
        kxUnrollRing(forwardRingR.data, bar, static_cast<size_t>(forwardWrite), forwardPlayR.data);
    }
    lastOutL = backwardPlayL.data[0];
    lastOutR = backwardPlayR.data[0];
    return true;
}

void KxLoop::blockcontinuescall(float* left, float* right, int frames) {
    if (failed != 0 || frames < 1) return;
    const int32_t bar = static_cast<int32_t>(barLength);
    const int32_t twoBars = 2 * bar;
    for (int j = 0; j < frames; ++j) {
        if (capturing) {
            if (direction < 0) {
                // Into the second loop buffers, downwards, ending with index 1.
                if (captureIndex < 1 || captureIndex >= bar) {
                    capturing = 0;
                } else {
                    forwardPlayL.data[captureIndex] = left[j];
                    forwardPlayR.data[captureIndex] = right[j];
                    // Index 1 is the lowest the seam reads, at bar - k with k at most bar - 1.
                    if (captureIndex-- == 1) capturing = 0;
                }
            } else if (captureIndex < 0 || captureIndex >= twoBars - 2) {
                capturing = 0;
            } else {
                // Into the loop buffers from the trigger on: the first pass plays it live.
                backwardPlayL.data[captureIndex] = left[j];
                backwardPlayR.data[captureIndex] = right[j];
                if (++captureIndex >= twoBars - 2) capturing = 0;
            }
        }
        // Each slot is written before its index moves, so both indices rest on the oldest frame,
        // which is where prepare starts to unroll. In the downward ring the newest frame lies just
        // after it.
        backwardRingL.data[backwardWrite] = left[j];
        backwardRingR.data[backwardWrite] = right[j];
        backwardWrite = backwardWrite == 0 ? twoBars - 1 : backwardWrite - 1;
        forwardRingL.data[forwardWrite] = left[j];
        forwardRingR.data[forwardWrite] = right[j];
        forwardWrite = forwardWrite + 1 >= bar ? 0 : forwardWrite + 1;
    }
}

void KxLoop::blockprocess(float* left, float* right, int frames) {
    if (failed != 0 || frames < 1) return;
    const float wet = wetGain;
    if (wet == 0.0f) return;
    const float dry = dryGain;
    const int32_t bar = static_cast<int32_t>(barLength);
    if (bar < 2) return;
    const int32_t length = std::clamp<int32_t>(loopLength, 1, bar - 1);
    const float span = static_cast<float>(length);
    const float seam = crossFadeLength;
    // A seam shorter than one sample is no seam (and would divide by zero).
    const bool seamed = seam >= 1.0f;
    const float step = speed;
    float position = playPosition;
    // A position that a shorter loop left behind starts the loop again.
    if (!(position >= 0.0f && position < span)) position = 0.0f;
    float fading = fade;
    const float* playL = backwardPlayL.data;
    const float* playR = backwardPlayR.data;
    const float* secondL = forwardPlayL.data;
    const float* secondR = forwardPlayR.data;
    for (int j = 0; j < frames; ++j) {
        // The position is truncated, not interpolated: at a speed of 0.5, slots 0, 0, 1, 1 are
        // played.
        const int32_t i = static_cast<int32_t>(position);
        const float dryL = left[j] * dry;
        const float dryR = right[j] * dry;
        float outL = 0.0f;
        float outR = 0.0f;
        if (step > 0.0f && seamed && static_cast<float>(i) >= span - seam) {
            // Towards the loop end, into the audio that came before the loop start.
            const int32_t k = std::max(length - i, 0);
            // With bar 1000, length 400, seam 100 and i = 350, k is 50 and t is 0.5: half of the
            // loop and half of slot 950, which after a forward trigger lies 50 samples before it.
            // As k falls to 1 the sound arrives next to the loop start, so the jump to 0 continues
            // it.
            const float t = (seam - static_cast<float>(k)) / seam;
            outL = playL[i] * (1.0f - t) + secondL[bar - k] * t;
            outR = playR[i] * (1.0f - t) + secondR[bar - k] * t;
        } else if (step < 0.0f && seamed && position < seam) {
            const float t = (seam - position) / seam;
            // Moving down, the loop jumps from 0 to its end, so the approach to 0 fades into the
            // same offset past the end: at position 0 this is playL[length] alone.
            outL = playL[i + length] * t + playL[i] * (1.0f - t);
            outR = playR[i + length] * t + playR[i] * (1.0f - t);
        } else {
            outL = playL[i];
            outR = playR[i];
        }
        if (fading > 0.0f) {
            // fade runs from 1 to 0 in 100 frames: the first takes 0.01 of the new sound and 0.99
            // of the last output, the hundredth takes the new sound alone. lastOutL and lastOutR
            // hold the blended frame, so the old level is carried on without a second read
            // position.
            const float g = 1.01f - fading;
            fading -= 0.01f;
            // The hundredth step lands on 0 rather than a rounding error above it.
            if (fading < 0.005f) fading = 0.0f;
            outL = outL * g + fading * lastOutL;
            outR = outR * g + fading * lastOutR;
        }
        lastOutL = outL;
        lastOutR = outR;
        left[j] = outL * wet + dryL;
        right[j] = outR * wet + dryR;
        position += step;
        if (position >= span)
            position -= span;
        else if (position < 0.0f)
            position += span;
        // A tiny negative position plus span can round to span itself, one slot past the loop.
        if (!(position >= 0.0f && position < span)) position = 0.0f;
    }
    playPosition = position;
    fade = fading;
}

void KxLoop::getParameterValueString(unsigned index, float value, char* out) {
    switch (index) {
    case kSize: {
        const float u = boundedValue(index, value);
        const int mode = sizeMode;
        if (mode == kSynced) {
            std::snprintf(out, kTextSize, "%s", kSyncedRowTexts[syncedRow(u)]);
        } else if (mode == kNotePeriod) {
            // The note whose period the length takes.
            const int note = noteOf(u);
            // Note 60 gives C and 60 / 12 - 2 = 3, so C3; the index is the one setsize looks up.
            std::snprintf(out, kTextSize, "%s%d", kNoteNames[note % 12], note / 12 - 2);
        } else {
            std::snprintf(out, kTextSize, "%3.2f", static_cast<double>(100.0f * value));
        }
        break;
    }
    case kDirection: std::snprintf(out, kTextSize, "%8.2f", static_cast<double>(200.0f * value - 100.0f)); break;
    case kXFade: std::snprintf(out, kTextSize, "%3.2f", static_cast<double>(100.0f * value)); break;
    default: break;
    }
}

bool KxLoop::getBipolarDisplay(unsigned index) { return index == kDirection; }
