// Whole-row edits of the step table: shifts, rotations, clean-ups, random fill,
// mutation, integer mode and the one-slot clipboard.
#include <cmath>

#include "KxRandStart.h"
#include "KxSystemInfo.h"
#include "KxTable.h"

namespace {
// The shared generator's value as a float in 0..1.
float unitOf(int r) { return static_cast<float>(r) * 2.3283064e-10f + 0.5f; }
} // namespace

// Converts beats to whole ticks and drops the rest: with 22050 samples per beat, 4 beats and a
// tick of 64 samples, 88200 / 64 = 1378.125 gives 1378 steps.
void KxTable::setBeats(float beats, KxTableCopyMode mode)
{
    lengthInBeats = beats;
    const float steps = std::trunc(systemInfo.samplesPerBeat * beats / systemInfo.tickLength);
    // Both tests are negated so that NaN is refused too; the bound of 2^32 keeps the cast below
    // defined where unsigned long has 32 bits.
    if (!(steps >= 0.0f) || !(steps < 4294967296.0f))
        return;
    setSize(static_cast<unsigned long>(steps), mode);
}

void KxTable::setBars(float bars, KxTableCopyMode mode) { setBeats(4.0f * bars, mode); }

void KxTable::setLoopS(float s)
{
    if (s >= 0.0f && s <= static_cast<float>(size))
        loopStart = s;
}

void KxTable::setLoopE(float e)
{
    if (e >= 0.0f && e <= static_cast<float>(size))
        loopEnd = e;
}

// Shifts steps from..to-1 by one range unit: 0.05 for a 0..1 table, else 1.
void KxTable::shiftBy(unsigned long from, unsigned long to, float direction)
{
    ReadScope scope(*this);
    if (!scope || !values)
        return;
    const float d = (min == 0.0f && max == 1.0f) ? 0.05f : 1.0f;
    const unsigned long end = to < size ? to : size;
    for (unsigned long i = from; i < end; ++i) {
        if (direction > 0.0f) {
            const float v = load(i) + d;
            store(i, v >= max ? max : v);
        } else {
            const float v = load(i) - d;
            store(i, v < min ? min : v);
        }
    }
}

void KxTable::upShift(unsigned long from, unsigned long to) { shiftBy(from, to, 1.0f); }

void KxTable::downShift(unsigned long from, unsigned long to) { shiftBy(from, to, -1.0f); }

void KxTable::leftShift(unsigned long from, unsigned long to)
{
    // An end of 0 means the whole row. Steps 1 2 3 4 become 2 3 4 1; the first is saved because
    // the loop overwrites it.
    unsigned long end = to == 0 ? size : to;
    if (end > size)
        end = size;
    if (from + 1 >= end)
        return;
    const float first = getValue(from);
    for (unsigned long k = from; k + 1 < end; ++k)
        setValue(k, getValue(k + 1));
    setValue(end - 1, first);
}

void KxTable::rightShift(unsigned long from, unsigned long to)
{
    unsigned long end = to == 0 ? size : to;
    if (end > size)
        end = size;
    if (from + 1 >= end)
        return;
    const float last = getValue(end - 1);
    // Runs from the top down so that each step is read before it is overwritten; upwards, the
    // first value would spread over the whole range.
    for (unsigned long k = end - 1; k > from; --k)
        setValue(k, getValue(k - 1));
    setValue(from, last);
}

void KxTable::normalize()
{
    beginRebuild();
    // Index size is included, so the array must hold one element more than the row has steps.
    if (values)
        for (unsigned long k = 0; k <= size; ++k)
            values[k] = clampToRange(values[k]);
    endRebuild();
}

void KxTable::outofrangefix()
{
    beginRebuild();
    // The negated test also catches NaN, which compares false with both limits. Such steps get the
    // default, not the nearest limit.
    if (values)
        for (unsigned long k = 0; k <= size; ++k)
            if (!(values[k] <= max && values[k] >= min))
                values[k] = defaultValue;
    endRebuild();
}

void KxTable::middlefilter(unsigned long from, unsigned long to)
{
    ReadScope scope(*this);
    if (!scope || !values)
        return;
    // Starts at 1 because each step needs a left neighbour. In a row 0, 1, 0, 0 step 1 becomes
    // 0.8, then step 2 takes a tenth of that, 0.08.
    const unsigned long s = from > 1 ? from : 1;
    const unsigned long e = to < size ? to : size;
    // In place: the left neighbour is already smoothed, the right one not yet.
    for (unsigned long k = s; k < e; ++k)
        store(k, 0.1f * (load(k - 1) + load(k + 1)) + 0.8f * load(k));
}

void KxTable::checkForRepeat()
{
    if (!(flags.load() & kRepeatNudge))
        return;
    ReadScope scope(*this);
    if (!scope || !values || size == 0)
        return;
    float previous = load(0);
    for (unsigned long k = 1; k <= size; ++k) {
        float v = load(k);
        if (v == previous) {
            v = (v > max - 0.0001f) ? v - 0.0001f : v + 0.0001f;
            store(k, v);
        }
        // Compares against the nudged value: 0.5 0.5 0.5 becomes 0.5 0.5001 0.5, since the third
        // step already differs from the second.
        previous = v;
    }
}

void KxTable::mutate()
{
    if (!values)
        return;
    beginRebuild();
    for (unsigned long i = 0; i < size; ++i) {
        // A signed 32-bit number times 4.656613e-11 lies within about -0.1..0.1, so a step moves
        // by at most a tenth of the range.
        const int r = kxAdvanceRandStart();
        setValueRelative(i, getValueRelative(i) + static_cast<float>(r) * 4.656613e-11f);
    }
    endRebuild();
}

void KxTable::randomize()
{
    if (!values)
        return;
    beginRebuild();
    const float low = systemInfo.randomLow;
    const float high = systemInfo.randomHigh;
    // A low above high means a range that wraps: low 0.8 and high 0.3 give width 0.5, so draws run
    // over 0.8..1.3 and those above 1 land in 0..0.3.
    const float width = high >= low ? std::fabs(low - high) : 1.0f - std::fabs(low - high);
    const float wrap = systemInfo.countWrap;
    const bool counting = wrap != 100.0f && defaultValue == -0.33f && wrap - 1.0f < max;
    for (unsigned long i = 0; i < size; ++i) {
        float rel = unitOf(kxAdvanceRandStart()) * width + low;
        if (rel > 1.0f)
            rel = rel - 1.0f;
        if (counting)
            rel = rel * (wrap - 1.0f) / max;
        if (defaultProbability > 0.0f && unitOf(kxAdvanceRandStart()) < defaultProbability)
            setValue(i, defaultValue);
        else
            setValueRelative(i, rel);
    }
    endRebuild();
}

void KxTable::setIntegerMode(bool on)
{
    // Turning the mode off only clears the bit; values already rounded stay rounded.
    if (!on) {
        flags.fetch_and(~kIntegerMode);
        return;
    }
    {
        ReadScope scope(*this);
        if (scope && !(flags.load() & kBusy) && values)
            for (unsigned long i = 0; i < size; ++i)
                store(i, clampToRange(std::trunc(load(i) + 0.5f)));
    }
    flags.fetch_or(kIntegerMode);
}

void KxTable::dealloc()
{
    // The size drops to 0 in the same rebuild that frees the array, so no reader meets the old
    // size without its values.
    beginRebuild();
    freeValues();
    size = 0;
    endRebuild();
}
