/*
 * Stores a zone's span inside steps 0..127 and then tells the registered listeners, in order of
 * registration. A zone read from a chunk goes through the same setters, so its span is clamped and
 * announced too. The record is three ints, whose order write and read must share.
 */
#include "KxZone.h"

#include <algorithm>

#include "KxChunk.h"

void KxZoneInformer::addZoneListener(KxZoneListener* listener) { listeners.push_back(listener); }

void KxZoneInformer::removeZoneListener(KxZoneListener* listener)
{
    // With duplicate registrations only the earliest one goes.
    auto it = std::find(listeners.begin(), listeners.end(), listener);
    if (it != listeners.end())
        listeners.erase(it);
}

bool KxZoneInformer::hasZoneListener(const KxZoneListener* listener) const
{
    return std::find(listeners.begin(), listeners.end(), listener) != listeners.end();
}

void KxZoneInformer::informListeners(KxZone* zone)
{
    for (KxZoneListener* listener : listeners)
        listener->zoneChanged(zone);
}

// The per-step tables the audio thread reads have 128 entries; a span reaching
// outside them (a hostile chunk, a step count above 128) is pulled back in.
int KxZone::clampStep(int step) { return std::clamp(step, kFirstStep, kLastStep); }

void KxZone::setHiLoKey(int newLo, int newHi)
{
    lo = clampStep(newLo);
    hi = clampStep(newHi);
    informListeners(this);
}

void KxZone::setHi(int newHi)
{
    hi = clampStep(newHi);
    informListeners(this);
}

void KxZone::setLo(int newLo)
{
    lo = clampStep(newLo);
    informListeners(this);
}

void KxZone::write(KxChunk& chunk)
{
    chunk.addInt(0);
    chunk.addInt(lo);
    chunk.addInt(hi);
}

int KxZone::read(KxChunk& chunk, bool skip)
{
    if (chunk.getInt() != 0)
        return chunk.hasError() ? 3 : 4;
    const int storedLo = chunk.getInt();
    const int storedHi = chunk.getInt();
    if (chunk.hasError())
        return 3;
    if (skip)
        return 1;
    // Widening to the full span first keeps the step between the two setters in order: a zone at
    // 0..0 that reads 5..9 is announced as 5..127 and then 5..9, not as 5..0.
    lo = kFirstStep;
    hi = kLastStep;
    setLo(storedLo);
    setHi(storedHi);
    return 1;
}
