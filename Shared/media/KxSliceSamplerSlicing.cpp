// Placing the markers of the current slot: at its transients, at random, evenly.
// Every change meets the audio side through the hand-over, since trigger and
// process read the markers and the voices.
#include "KxSliceSampler.h"

#include "KxArray.h"
#include "KxRandStart.h"
#include "KxSystemInfo.h"
#include "KxUndoManager.h"

#include <algorithm>
#include <cmath>

namespace {

// The detector's table, its last point repeated so that i + 1 stays inside.
constexpr float kHold[4] = {120.0f, 88.0f, 36.0f, 36.0f};
// The four tables are read in parallel by one index: a higher sensitivity moves right, towards
// shorter times and lower thresholds, so more onsets pass.
constexpr float kLookBack[4] = {22.0f, 16.0f, 12.0f, 12.0f};
constexpr float kRatio[4] = {4.0f, 1.0f, 0.05f, 0.05f};
constexpr float kRise[4] = {0.4f, 0.2f, 0.01f, 0.01f};

} // namespace

// Maps sensitivity 0..1 onto table position 0.2..2.0 and interpolates linearly between
// neighbouring entries. At 0.5 the position is 1.1, so i is 1 and f is 0.1: the hold is 88 + 0.1 x
// (36 - 88) = 82.8 ms and the ratio 0.905. A negative or NaN sensitivity fails the comparison and
// counts as 0.
KxSliceSampler::SliceThresholds KxSliceSampler::sliceThresholds(float sensitivity)
{
    const float s = sensitivity >= 0.0f ? std::min(sensitivity, 1.0f) : 0.0f;
    const float x = 1.8f * s + 0.2f;
    const int i = std::clamp(static_cast<int>(x), 0, 2);
    const float f = x - static_cast<float>(i);
    const auto at = [i, f](const float(&table)[4]) { return table[i] + f * (table[i + 1] - table[i]); };
    return {at(kHold), at(kLookBack), at(kRatio), at(kRise)};
}

// Follows the level with a peak envelope and compares it, once per tick, with its own value
// lookBackMs earlier. A change from calm to onset sets a marker, then a hold time suppresses
// further ones.
void KxSliceSampler::doSensSlice(float value)
{
    const int slot = currentSlot.load();
    // holdAudio comes last in the test, so a slot that is not loaded returns without holding
    // anything. Past this line each return has to go through releaseAudio first.
    if (!slotLoaded[slot].load() || !holdAudio())
        return;
    const uint64_t e = audioIndex[slot];
    if (e >= static_cast<uint64_t>(kSlots) || audioEntries[e].left == nullptr) {
        releaseAudio();
        return;
    }
    stopVoices();
    if (context->undoManager != nullptr)
        context->undoManager->createUndo(this);

    const SliceThresholds th = sliceThresholds(value);
    const float rate = context->sampleRate;
    const int tick = std::max(context->tickLengthInt, 1);
    const float ticksPerMs = context->ticksPerMs;
    const auto preRoll = static_cast<uint64_t>(slotRate[slot] * 132.3f);
    // A peak falls linearly to zero over twice the hold time: 82.8 ms at 44100 Hz gives about 7303
    // samples. The tiny addend keeps the later division away from zero.
    const float fallSamples = (th.holdMs + th.holdMs) * rate / 1000.0f + 1e-9f;
    const auto lookBack = static_cast<float>(static_cast<double>(th.lookBackMs) * rate * 0.001);

    // History of the envelope, sampleRateInt entries long, from which the look-back is read.
    KxArray<float> ring;
    ring.memoryManager = context->memoryManager;
    ring.registered = context->memoryManager != nullptr;
    ring.alloc(static_cast<std::size_t>(std::max(context->sampleRateInt, 1)));
    if (ring.data == nullptr) {
        releaseAudio();
        return;
    }
    const auto ringLength = static_cast<int64_t>(ring.size);

    const float* left = audioEntries[e].left;
    const float* right = audioEntries[e].right;
    // The entry holds every sample the slot's length names.
    const uint64_t end = std::min(slotLength[slot], audioEntries[e].frames);
    uint64_t* const m = markers[slot];
    float env = 0.0f, fall = 0.0f, earlier = 0.0f, holdLeft = 0.0f, holdStep = 0.0f;
    int64_t w = 0;
    bool lastOnset = false;
    int countdown = 1;
    uint64_t n = 0;
    bool full = false;
    for (uint64_t p = slotStart[slot]; p < end && !full; ++p) {
        // The marker goes preRoll samples ahead of the detection so the slice includes the attack.
        // The comparison stops the unsigned subtraction from wrapping near the start of the file.
        const uint64_t candidate = p < preRoll ? 0 : p - preRoll;
        if (--countdown == 0) {
            countdown = tick;
            const float ratio = earlier == 0.0f ? env / 2.0f : env / earlier;
            const bool onset = ratio > th.ratio && std::fabs(env - earlier) > th.rise;
            // Nothing happens while the state is unchanged or a hold runs. A change during the
            // hold leaves lastOnset alone, so it is still noticed at the first tick after the hold
            // if it persists.
            if (onset == lastOnset || holdLeft > 0.0f) {
                if (holdLeft > 0.0f)
                    holdLeft -= holdStep;
            } else {
                lastOnset = onset;
                if (!onset) {
                    // holdLeft is already zero or less here, so the end of an onset starts no hold
                    // and the next rise may mark at once.
                    holdLeft -= holdStep;
                } else {
                    m[n++] = candidate;
                    if (n == kMarkers) {
                        full = true;
                        break;
                    }
                    // Counts 1 down to 0 in ticksPerMs x holdMs ticks: one tick per ms and 82.8 ms
                    // take 83 ticks.
                    holdStep = 1.0f / (ticksPerMs * th.holdMs);
                    holdLeft = 1.0f;
                }
            }
        }
        const float v = std::max(left[p], right[p]);
        // The envelope jumps up to a louder sample at once and otherwise sinks by a fixed step.
        // The step is renewed only on such a jump, so each peak has its own slope.
        const float lowered = std::max(env - fall, 0.0f);
        env = std::max(lowered, v);
        if (lowered < v)
            fall = v / fallSamples;
        // The index wraps once: w = 100 with a look-back of 700 in a ring of 44100 gives -600,
        // then 43500. The clamp covers a look-back longer than the ring.
        int64_t k = static_cast<int64_t>(static_cast<float>(w) - lookBack);
        if (k < 0)
            k += ringLength;
        k = std::clamp<int64_t>(k, 0, ringLength - 1);
        ring[static_cast<std::size_t>(w)] = env;
        earlier = ring[static_cast<std::size_t>(k)];
        if (++w == ringLength)
            w = 0;
    }
    // A closing marker at the end, unless the last slice would be a sliver.
    if (!full && n > 0 && n < kMarkers && slotLength[slot] > m[n - 1] && slotLength[slot] - m[n - 1] > 1000)
        m[n++] = slotLength[slot];
    // One marker bounds no slice.
    if (n == 1)
        n = 0;
    // countWrap is the number of slices, one less than the markers: five markers give 4, none
    // gives -1.
    markerCount[slot] = n;
    context->countWrap = static_cast<float>(n) - 1.0f;
    ++changeCounter;
    releaseAudio();
}

void KxSliceSampler::doRandSlice()
{
    const int slot = currentSlot.load();
    if (!slotLoaded[slot].load() || !holdAudio())
        return;
    stopVoices();
    if (context->undoManager != nullptr)
        context->undoManager->createUndo(this);
    const uint64_t start = slotStart[slot];
    // An end at or before the start gives width 0 rather than a wrapped difference. All markers
    // then equal the start, and trigger refuses such slices because they do not rise.
    const uint64_t width = slotEnd[slot] > start ? slotEnd[slot] - start : 0;
    for (uint64_t& marker : markers[slot]) {
        const int x = kxAdvanceRandStart();
        // The factor is 2^-32, so the int range maps to about 0..1: x = 0 lands in the middle of
        // the window.
        const float r = static_cast<float>(x) * 2.3283064e-10f + 0.5f;
        marker = start + static_cast<uint64_t>(r * static_cast<float>(width));
    }
    // trigger and process play a slice only between rising markers, and the draws come in no
    // order. Two equal draws leave a slice that stays silent.
    std::sort(std::begin(markers[slot]), std::end(markers[slot]));
    markerCount[slot] = kMarkers;
    context->countWrap = 16.0f;
    wholePlaying = 0.0f;
    releaseAudio();
}

// Cuts the window into 16 equal slices. The position is summed as a double and truncated per
// marker, so fractions are not lost: a window 0..100 has step 6.25 and markers 0, 6, 12, 18 and so
// on, with 99 as the last.
void KxSliceSampler::doMathSlice()
{
    const int slot = currentSlot.load();
    if (!slotLoaded[slot].load() || !holdAudio())
        return;
    const uint64_t start = slotStart[slot];
    const bool open = slotEnd[slot] > start;
    const double step = open ? static_cast<double>(slotEnd[slot] - start) / 16.0 : 0.0;
    double at = static_cast<double>(start);
    for (int i = 0; i < 16; ++i) {
        markers[slot][i] = static_cast<uint64_t>(at);
        at += step;
    }
    markers[slot][16] = open ? slotEnd[slot] - 1 : start;
    markerCount[slot] = kMarkers;
    context->countWrap = 16.0f;
    wholePlaying = 0.0f;
    releaseAudio();
}

void KxSliceSampler::fixMarker()
{
    if (!holdAudio())
        return;
    const int slot = currentSlot.load();
    std::sort(std::begin(markers[slot]), std::end(markers[slot]));
    releaseAudio();
}

void KxSliceSampler::setYLayer(unsigned long slot)
{
    if (slot >= static_cast<unsigned long>(kSlots) || static_cast<int>(slot) == currentSlot.load())
        return;
    // trigger and process each load currentSlot once into a local, so a switch during their work
    // cannot mix two slots.
    currentSlot.store(static_cast<int>(slot));
    ++changeCounter;
    context->countWrap = static_cast<float>(markerCount[slot]) - 1.0f;
}
