#include "KxFloatZoneHandler.h"

void KxFloatZone::setHiLoKey(int newLo, int newHi)
{
    KxZone::setHiLoKey(newLo, newHi);
    if (owner)
        owner->update();
}

void KxFloatZone::setHi(int newHi)
{
    KxZone::setHi(newHi);
    if (owner)
        owner->update();
}

void KxFloatZone::setLo(int newLo)
{
    KxZone::setLo(newLo);
    if (owner)
        owner->update();
}

KxFloatZoneHandler::KxFloatZoneHandler(KxSystemInfo* info, unsigned long layer, bool noInit)
    : KxZoneHandler(info, layer, noInit)
{
}

bool KxFloatZoneHandler::addZone(KxZone* zone)
{
    const bool added = KxZoneHandler::addZone(zone);
    update();
    return added;
}

void KxFloatZoneHandler::remZone(KxZone* zone)
{
    KxZoneHandler::remZone(zone);
    update();
}

void KxFloatZoneHandler::clearZones(bool deferred)
{
    KxZoneHandler::clearZones(deferred);
    update();
}

KxZone* KxFloatZoneHandler::createZone(int) { return new KxFloatZone(this); }

unsigned long KxFloatZoneHandler::getZoneIdxForKey(unsigned long step) const
{
    return static_cast<unsigned long>(stepZoneAt(step));
}

void KxFloatZoneHandler::update()
{
    constexpr auto relaxed = std::memory_order_relaxed;
    // The audio thread reads the step table while it changes: it is built aside and each
    // step stored once, with its final value, so a reader sees at every step its old zone
    // or its new one, never an emptied step whose zone the change did not touch.
    float next[kSteps] = {};
    // Zones are kept inside steps 0..127 and a lane holds at most 128 of them; the
    // bounds are checked again here because the audio thread indexes these tables.
    const size_t count = zones.size() < kSteps ? zones.size() : kSteps;
    for (size_t i = 0; i < count; ++i) {
        const KxZone* zone = zones[i];
        zoneLo[i].store(static_cast<float>(zone->lo), relaxed);
        zoneHi[i].store(static_cast<float>(zone->hi), relaxed);
        if (zone->hi < zone->lo)
            continue;
        const int first = KxZone::clampStep(zone->lo);
        const int last = KxZone::clampStep(zone->hi);
        for (int step = first; step <= last; ++step)
            next[step] = static_cast<float>(i + 1);
    }
    for (unsigned long step = 0; step < kSteps; ++step)
        stepZone[step].store(next[step], relaxed);
    zoneCount.store(static_cast<float>(count), relaxed);
    tableRebuilds.fetch_add(1, std::memory_order_release);
}

float KxFloatZoneHandler::zoneLoAt(unsigned long i) const
{
    return i < kSteps ? zoneLo[i].load(std::memory_order_relaxed) : 0.0f;
}

float KxFloatZoneHandler::zoneHiAt(unsigned long i) const
{
    return i < kSteps ? zoneHi[i].load(std::memory_order_relaxed) : 0.0f;
}
