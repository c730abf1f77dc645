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
    if (openChanges == 0)
        publish(Change::edit);
}

void KxFloatZoneHandler::changeBegins() { ++openChanges; }

void KxFloatZoneHandler::changeEnds(Change change)
{
    // The outermost change says what the whole is: a lane read back by an undo is an edit.
    if (openChanges > 0 && --openChanges > 0)
        return;
    publish(change);
}

void KxFloatZoneHandler::numberZones(Change change, std::size_t count, unsigned* numbers) const
{
    if (change == Change::load) {
        for (std::size_t i = 0; i < count; ++i)
            numbers[i] = static_cast<unsigned>(i + 1);
        return;
    }
    // Every number stays below 2 x kSteps + 1: a new one is the smallest that none of
    // the at most 2 x kSteps - 1 others holds.
    constexpr std::size_t kNumbers = 2 * kSteps + 2;
    bool taken[kNumbers] = {};
    bool matched[kSteps] = {};
    for (std::size_t j = 0; j < publishedCount; ++j)
        if (published[j].number < kNumbers)
            taken[published[j].number] = true;
    for (std::size_t i = 0; i < count; ++i) {
        numbers[i] = 0;
        for (std::size_t j = 0; j < publishedCount; ++j)
            if (!matched[j] && published[j].lo == zones[i]->lo && published[j].hi == zones[i]->hi) {
                matched[j] = true;
                numbers[i] = published[j].number;
                break;
            }
    }
    unsigned next = 1;
    for (std::size_t i = 0; i < count; ++i) {
        if (numbers[i] != 0)
            continue;
        while (taken[next])
            ++next;
        numbers[i] = next;
        taken[next] = true;
    }
}

void KxFloatZoneHandler::publish(Change change)
{
    constexpr auto relaxed = std::memory_order_relaxed;
    // Zones are kept inside steps 0..127 and a lane holds at most 128 of them; the
    // bounds are checked again here because the audio thread indexes these tables.
    const std::size_t count = zones.size() < kSteps ? zones.size() : kSteps;
    unsigned numbers[kSteps];
    numberZones(change, count, numbers);
    // The audio thread reads the step table while it changes: it is built aside and each
    // step stored once, with its final value, so a reader sees at every step its old zone
    // or its new one, never an emptied step whose zone the change did not touch.
    float next[kSteps] = {};
    for (std::size_t i = 0; i < count; ++i) {
        const KxZone* zone = zones[i];
        published[i] = {zone->lo, zone->hi, numbers[i]};
        zoneLo[i].store(static_cast<float>(zone->lo), relaxed);
        zoneHi[i].store(static_cast<float>(zone->hi), relaxed);
        if (zone->hi < zone->lo)
            continue;
        const int first = KxZone::clampStep(zone->lo);
        const int last = KxZone::clampStep(zone->hi);
        for (int step = first; step <= last; ++step)
            next[step] = static_cast<float>(numbers[i]);
    }
    publishedCount = count;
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
