/*
 * Runs a stereo echo through two rings in which a read head trails the write head by a target
 * distance. For a Delay value, setParameter only raises a flag; the next clock, block or prepare
 * takes it up through setsize, which derives the distance and then jumps, glides or resamples.
 * While the distance is off, clock corrects the read speed, and run advances the read head by that
 * speed and the write head by one slot per sample. A tempo change resizes the bar first and
 * derives the distance again at once. If the bar exceeds the rings' capacity, setsize and run do
 * nothing.
 */
#include "KxDelay.h"

#include "KxBPMChangeManager.h"
#include "KxBsmallfilter.h"
#include "KxFinite.h"
#include "KxNoteText.h"
#include "KxSystemInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

const char* const kSyncedTexts[KxDelay::kSyncedRows] = {
    "1/128", "1/64 T", "1/64", "1/32 T", "1/32", "1/16 T", "1/16", "1/8 T",
    "1/8",   "1/4 T",  "1/4",  "1/2 T",  "1/2",  "1/1",    "1/1",
};

// Row of the synced time: trunc(14 v + 0.5) for v within 0..1.
int syncedRow(float v) { return static_cast<int>(14.0f * v + 0.5f); }

// Slot of a signed ring index: the rings wrap at n, and negative indices gain n.
std::uint32_t wrapIndex(long long index, std::uint32_t n) {
    // The remainder keeps the sign of the index: -3 with n = 100 stays -3, which then becomes slot
    // 97.
    long long r = index % static_cast<long long>(n);
    if (r < 0) r += n;
    return static_cast<std::uint32_t>(r);
}

// A read position brought into 0 .. n: a bar that shrank or a fast head may leave
// it a whole ring (or more) ahead.
double wrapPosition(double position, double n) {
    if (position >= n) {
        position -= n;
        if (position >= n) position = std::fmod(position, n);
    }
    // Negative positions and NaN fail this comparison and land on 0, so the later cast to a slot
    // index stays valid.
    return position >= 0.0 ? position : 0.0;
}

} // namespace

KxDelay::KxDelay(int id_, KxSystemInfo& info) : KxEffect(id_, 4, info, nullptr) {
    setName("Delay");
    const char* parameterNames[4] = {"Delay", "Feedback", "Width", "Cutoff"};
    for (unsigned i = 0; i < 4; ++i) describeParameter(i, parameterNames[i], 0.5f);
    glide = 1;
    size = static_cast<std::uint32_t>(4.0f * info.samplesPerBeat);
    try {
        filterL = new KxBsmallfilter(memoryManager, 0.89f, KxBsmallfilter::highOutput);
        filterR = new KxBsmallfilter(memoryManager, 0.89f, KxBsmallfilter::highOutput);
    } catch (const std::bad_alloc&) {
        failed = 1;
    }
    for (KxArray<float>* ring : {&ringL, &ringR}) {
        ring->memoryManager = memoryManager;
        ring->registered = true;
        ring->aligned = true;
        ring->alloc(size);
    }
    // The allocated length, so that a later bar within it keeps the rings.
    capacity = ringL.data && ringR.data ? size : 0;
    if (!capacity) failed = 1;
    timeMode = kFree;
    onSRATEChange();
    reset();
    if (info.bpmChangeManager) info.bpmChangeManager->addClient(this);
}

KxDelay::~KxDelay() {
    if (systemInfo->bpmChangeManager) systemInfo->bpmChangeManager->removeClient(this);
    delete filterL;
    delete filterR;
}

void KxDelay::clearRings(std::uint32_t count) {
    count = std::min(count, capacity);
    for (KxArray<float>* ring : {&ringL, &ringR})
        if (ring->data) std::memset(ring->data, 0, count * sizeof(float));
}

void KxDelay::onBPMChange() {
    const std::uint32_t n = static_cast<std::uint32_t>(4.0f * systemInfo->samplesPerBeat);
    if (n == size || n < 2) return;
    size = n;
    if (n > capacity) {
        ringL.alloc(n);
        ringR.alloc(n);
        capacity = ringL.data && ringR.data ? n : 0;
    }
    // The write index first, so that every index the new time derives lies in the ring.
    writeIndex %= n;
    // The call below reads values[0] itself, so a pending value is used here and need not be
    // applied a second time.
    delayPending_.store(false, std::memory_order_relaxed);
    setsize(boundedValue(0, values[0]));
    readPosition = wrapPosition(readPosition, static_cast<double>(n));
}

void KxDelay::onSRATEChange() {
    onBPMChange();
    reset();
}

void KxDelay::setParameter(unsigned index, float given) {
    if (index > 3) return;
    values[index] = given;
    switch (index) {
    case 0:
        delayPending_.store(true, std::memory_order_relaxed);
        break;
    case 1:
        // Even at a value of 1 only 0.98 of the echo returns, so it still dies away.
        feedback = 0.98f * boundedValue(1, given);
        break;
    case 2: {
        const float v = boundedValue(2, given);
        width = v;
        oneMinusWidth = 1.0f - v;
        break;
    }
    default: {
        // A fourth power above 1 (or no number) leaves the filters as they are.
        const float square = given * given;
        const float f = square * square;
        if (f <= 1.0f && filterL && filterR) {
            filterL->f = f;
            filterR->f = f;
        }
        break;
    }
    }
}

void KxDelay::setAttribute(int attribute, int value) {
    // A new mode alone does not move the head; the distance is derived anew at the next setsize.
    if (attribute == 0) timeMode = value;
    if (timeMode == kSynced) readSpeed = 1.0f;
    if (attribute == -1) glide = value;
}

// The flag is cleared before the value is read, so a value set afterwards raises it again for the
// next call. The plain load spares the exchange when nothing is pending.
void KxDelay::applyPendingDelay() {
    if (delayPending_.load(std::memory_order_relaxed) && delayPending_.exchange(false, std::memory_order_relaxed))
        setsize(boundedValue(0, values[0]));
}

void KxDelay::setsize(float v) {
    const std::uint32_t n = size;
    if (n < 2 || capacity < n) return;
    const KxSystemInfo& info = *systemInfo;
    const std::uint32_t d0 = delayLength;
    std::uint32_t d = 0;
    const int mode = timeMode;
    if (mode == kSynced) {
        readSpeed = 1.0f;
        const int k = std::clamp(syncedRow(v), 0, kSyncedRows - 1);
        // Even rows double from 1/32 beat and odd rows from 3/64: row 8 gives 0.5 beat, row 9
        // gives 0.75, and row 14 gives 4 beats, a full bar that the clamp below cuts to n - 1.
        const float beats = std::ldexp(k % 2 ? 0.046875f : 0.03125f, k / 2);
        d = static_cast<std::uint32_t>(beats * static_cast<float>(info.samplesPerBeat));
        d = std::clamp<std::uint32_t>(d, 1, n - 1);
        delayLength = d;
        // Must run before the head moves, since a growing delay is resampled from the old
        // readPosition.
        if (glide && d != d0) resample(d0, d);
        readPosition = wrapIndex(static_cast<long long>(writeIndex) - d, n);
        return;
    }
    if (mode == kNotePeriod) {
        const float x = 126.0f * v + 36.5f;
        const int note = std::clamp(static_cast<int>(x), 0, KxSystemInfo::kNoteTableSize - 1);
        const KxNoteEntry& entry = info.noteTable[note];
        const float hz = entry.frequency + (x - static_cast<float>(note)) * entry.difference;
        d = static_cast<std::uint32_t>(info.sampleRate / hz);
    } else {
        // With a bar of 88200 samples, v = 0.5 gives 44099, while v = 0 gives the floor of 128.
        d = std::max(static_cast<std::uint32_t>(static_cast<float>(n - 1) * v), kShortestFreeDelay);
    }
    // Every time this gives fits a bar; the bound keeps the head in the ring regardless.
    d = std::clamp<std::uint32_t>(d, 1, n - 1);
    delayLength = d;
    if (!glide) {
        readPosition = wrapIndex(static_cast<long long>(writeIndex) - d, n);
        readSpeed = 1.0f;
        return;
    }
    float distance = static_cast<float>(writeIndex - readPosition);
    if (distance < 0.0f) distance += static_cast<float>(n);
    // Equal distances give a speed of 1. Going from 1000 to 500 with a tick of 32 gives 1032 /
    // 532, about 1.94, so the head gains on the writer; clock works the ratio out again as the gap
    // closes.
    readSpeed = (distance + info.tickLength) / static_cast<float>(static_cast<int>(d) + info.tickLengthInt);
}

void KxDelay::resample(std::uint32_t d0, std::uint32_t d) {
    float* rings[2] = {ringL.data, ringR.data};
    if (!rings[0] || !rings[1]) return;
    const std::uint32_t n = size;
    const long long w = writeIndex;
    const double ratio = static_cast<double>(d0) / d;
    for (float* ring : rings) {
        if (d < d0) {
            // Downwards, so that each source slot is read before it is overwritten.
            double s = static_cast<double>(w) - 0.5;
            for (long long j = w - 1; j >= w - static_cast<long long>(d); --j) {
                ring[wrapIndex(j, n)] = ring[wrapIndex(static_cast<long long>(s), n)];
                s -= ratio;
            }
        } else {
            // With the head d0 behind the writer, the source stays ahead of the slots being filled
            // until both reach w, so upwards is the order that reads a slot before overwriting it.
            double s = readPosition;
            for (long long j = w - static_cast<long long>(d); j <= w - 1; ++j) {
                ring[wrapIndex(j, n)] = ring[wrapIndex(static_cast<long long>(s), n)];
                s += ratio;
            }
        }
    }
}

void KxDelay::reset() {
    delayLength = 0;
    writeIndex = 0;
    width = 0.0f;
    oneMinusWidth = 1.0f;
    feedback = 0.5f;
    readPosition = 0.0;
    readSpeed = 1.0f;
    if (filterL) filterL->clear();
    if (filterR) filterR->clear();
    clearRings(capacity);
}

bool KxDelay::prepare() {
    // Comes first because delayLength must be current. Only the slots below it are read before the
    // writer has filled them, so only they need clearing.
    applyPendingDelay();
    clearRings(delayLength);
    readPosition = 0.0;
    readSpeed = 1.0f;
    writeIndex = delayLength;
    return true;
}

void KxDelay::clock() {
    applyPendingDelay();
    const std::uint32_t n = size;
    if (n < 2) return;
    const KxSystemInfo& info = *systemInfo;
    int distance = static_cast<int>(writeIndex - readPosition);
    while (distance < 0) distance += static_cast<int>(n);
    const int d = static_cast<int>(delayLength);
    if (distance == d) return;
    // Growing from 500 to 1000 with a tick of 32 gives 532 / 1032, about 0.52, which the squaring
    // below turns into about 0.27. The ratio nears 1 as the distance closes, so the glide eases
    // out.
    float speed = (static_cast<float>(distance) + info.tickLength) / static_cast<float>(d + info.tickLengthInt);
    // Growing by more than a tick: slower still.
    if (static_cast<float>(d - distance) > info.tickLength) speed *= speed;
    readSpeed = speed;
}

bool KxDelay::needsClock() const { return true; }

// With gains, the echo is filtered and mixed with the dry signal; without them, the output is the
// unfiltered, cross-mixed echo alone.
template <bool kWithGains>
void KxDelay::run(float* left, float* right, int frames) {
    // Done before the members are copied to locals, since setsize may change readPosition and
    // readSpeed.
    applyPendingDelay();
    float* ringLeft = ringL.data;
    float* ringRight = ringR.data;
    const std::uint32_t n = size;
    if (frames < 1 || !ringLeft || !ringRight || !filterL || !filterR || capacity < n || n < 2) return;
    KxBsmallfilter& fL = *filterL;
    KxBsmallfilter& fR = *filterR;
    const double nf = n;
    const float speed = readSpeed, fb = feedback, wd = width, keep = oneMinusWidth;
    const float wet = wetGain, dry = dryGain;
    double rp = readPosition;
    std::uint32_t w = writeIndex;
    for (int k = 0; k < frames; ++k) {
        // A NaN or infinity let into the ring would keep coming back through the feedback.
        const float inL = kxFiniteOrZero(left[k]);
        const float inR = kxFiniteOrZero(right[k]);
        rp = wrapPosition(rp, nf);
        if (w >= n) w %= n;
        const std::uint32_t i = static_cast<std::uint32_t>(rp);
        const std::uint32_t i1 = i + 1 < n ? i + 1 : 0;
        const float frac = static_cast<float>(rp - i);
        const float aL = ringLeft[i] * (1.0f - frac) + ringLeft[i1] * frac;
        const float aR = ringRight[i] * (1.0f - frac) + ringRight[i1] * frac;
        if constexpr (kWithGains) {
            const float yL = static_cast<float>(fL.step(aL));
            const float yR = static_cast<float>(fR.step(aR));
            // The feedback takes the unfiltered echo.
            ringLeft[w] = inL + 1e-10f + fb * aL;
            // The tiny offset keeps a fading echo from sinking into denormal numbers, which many
            // processors handle slowly.
            ringRight[w] = inR + 1e-10f + fb * aR;
            const float wetL = yL * wet, wetR = yR * wet;
            // Width 0 keeps the sides apart, 0.5 puts the same mix on both, and 1 swaps them.
            left[k] = inL * dry + wetL + (wetR - wetL) * wd;
            right[k] = inR * dry + wetR + (wetL - wetR) * wd;
        } else {
            ringLeft[w] = fb * aL + inL;
            ringRight[w] = fb * aR + inR;
            left[k] = wd * aR + keep * aL;
            right[k] = wd * aL + keep * aR;
        }
        rp += speed;
        w += 1;
    }
    // Either head may be stored at or past n; the loop wraps both before it uses them again.
    readPosition = rp;
    writeIndex = w;
}

void KxDelay::blockprocess(float* left, float* right, int frames) { run<true>(left, right, frames); }

void KxDelay::blockprocessWet(float* left, float* right, int frames) { run<false>(left, right, frames); }

void KxDelay::getParameterValueString(unsigned index, float v, char* out) {
    if (index > 3) return;
    const int mode = timeMode;
    if (index == 0 && mode == kNotePeriod) {
        kxNoteText(kxNoteOfValue(v), out, kTextSize);
        return;
    }
    if (index == 0 && mode == kSynced) {
        // Rows outside the list (or no number) leave the text as it is.
        const float row = 14.0f * v + 0.5f;
        // Tested as a float, because converting NaN or an out-of-range value to int is undefined.
        // Anything between -1 and 0 truncates to row 0.
        if (row > -1.0f && row < static_cast<float>(kSyncedRows))
            std::snprintf(out, kTextSize, "%s", kSyncedTexts[static_cast<int>(row)]);
        return;
    }
    std::snprintf(out, kTextSize, "%3.2f %%", static_cast<double>(100.0f * v));
}

float KxDelay::getNumSteps(unsigned index, int) const {
    return index == 0 && timeMode == kNotePeriod ? static_cast<float>(kNotes) : 0.0f;
}
