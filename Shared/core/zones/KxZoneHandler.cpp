/*
 * Keeps one lane's zones sorted by first step. Adding and deleting raise `modifying`, wait for the
 * audio lock to clear and then touch the list. A zone that is busy, or whose wait runs out, is
 * flagged removed but stays in the list and is noted in removeList, from which tryCleanUp deletes
 * it later. Paste, randomize and read build their lanes through createZone and addZone inside a
 * Changing bracket, so that a derived handler can publish once at the end.
 */
#include "KxZoneHandler.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "KxChunk.h"
#include "KxMessageBox.h"
#include "KxLibraryStartup.h"
#include "KxRandStart.h"
#include "KxSystemInfo.h"
#include "KxZone.h"

namespace {
KxZoneHandler* copyHandler = nullptr;
}

KxZoneHandler* getCopyHandler() { return copyHandler; }

KxZoneHandler::KxZoneHandler(KxSystemInfo* info, unsigned long layer, bool noInit)
    : KxInitInterface(layer, noInit), systemInfo(info)
{
    {
        std::lock_guard<std::recursive_mutex> lock(kxInstanceListMutex());
        getZoneHandlerInstanceList().push_back(this);
    }
    if (systemInfo && !noInitModule)
        systemInfo->addInitModule(this);
}

KxZoneHandler::~KxZoneHandler()
{
    // The lock is declared in the if statement and so is held until the erase is done.
    if (std::lock_guard<std::recursive_mutex> lock(kxInstanceListMutex());
        auto* list = kxZoneHandlerInstanceListIfStarted()) {
        auto it = std::find(list->begin(), list->end(), this);
        if (it != list->end())
            list->erase(it);
    }
    if (copyHandler == this)
        copyHandler = nullptr;
    std::vector<KxZone*> owned;
    owned.swap(zones);
    for (KxZone* zone : owned)
        delete zone;
    // Entries here are also in `zones` and were deleted with it, so the list is only emptied.
    removeList.clear();
    if (systemInfo && !noInitModule) {
        systemInfo->removeInitModule(this);
    }
}

bool KxZoneHandler::eraseFromZones(KxZone* zone)
{
    auto it = std::find(zones.begin(), zones.end(), zone);
    if (it == zones.end())
        return false;
    zones.erase(it);
    return true;
}

void KxZoneHandler::eraseFromRemoveList(KxZone* zone)
{
    auto it = std::find(removeList.begin(), removeList.end(), zone);
    if (it != removeList.end())
        removeList.erase(it);
}

void KxZoneHandler::insertIntoRemove(KxZone* zone)
{
    if (std::find(removeList.begin(), removeList.end(), zone) == removeList.end())
        removeList.push_back(zone);
}

void KxZoneHandler::doFullInit() { clearZones(false); }

// Takes ownership only when it returns true; on false the caller still has to delete the zone. The
// span must be set beforehand, because the position is chosen from lo.
bool KxZoneHandler::addZone(KxZone* zone)
{
    if (!zone || zones.size() >= kMaxZones)
        return false;
    // Equal first steps keep their order of insertion: with zones starting at 0, 4, 4 and 8,
    // another one at 4 goes to index 3.
    auto pos = std::find_if(zones.begin(), zones.end(),
                            [zone](const KxZone* z) { return z->lo > zone->lo; });
    const auto index = pos - zones.begin();
    // Raised before the wait, so getZones hands out the empty list from here until the insertion
    // is over.
    modifying = true;
    if (!checkAudioLock()) {
        modifying = false;
        return false;
    }
    zones.insert(zones.begin() + index, zone);
    modifying = false;
    return true;
}

// The zone may be deleted on return, so callers must drop their pointer. A postponed zone stays in
// `zones`, where keyToZone and IndexToZone pass over it.
void KxZoneHandler::remZone(KxZone* zone)
{
    if (!zone || std::find(zones.begin(), zones.end(), zone) == zones.end())
        return;
    zone->removed = true;
    if (zone->busy) {
        insertIntoRemove(zone);
        return;
    }
    modifying = true;
    if (checkAudioLock()) {
        eraseFromZones(zone);
        // A zone postponed earlier may be listed for deletion; never leave it there.
        eraseFromRemoveList(zone);
        delete zone;
    } else {
        insertIntoRemove(zone);
    }
    modifying = false;
}

void KxZoneHandler::clearZones(bool deferred)
{
    if (deferred) {
        for (KxZone* zone : zones) {
            zone->removed = true;
            insertIntoRemove(zone);
        }
        return;
    }
    size_t i = 0;
    while (i < zones.size()) {
        KxZone* zone = zones[i];
        zone->removed = true;
        if (zone->busy) {
            insertIntoRemove(zone);
            ++i;
            continue;
        }
        modifying = true;
        if (!checkAudioLock()) {
            modifying = false;
            insertIntoRemove(zone);
            ++i;
            continue;
        }
        eraseFromRemoveList(zone);
        zones.erase(zones.begin() + static_cast<long>(i));
        delete zone;
        modifying = false;
        // Starting over gives zones skipped as busy or locked another try after each deletion; the
        // loop ends once a pass reaches the end without deleting.
        i = 0;
    }
    modifying = false;
}

void KxZoneHandler::deleteZone(KxZone* zone) { delete zone; }

// The range is half-open: consolidate(0, 16) turns a zone 12..20 into 12..15. Going through the
// virtual setters lets listeners and derived zones follow.
void KxZoneHandler::consolidate(int first, int end)
{
    for (KxZone* zone : zones) {
        if (zone->lo < first)
            zone->setLo(first);
        if (zone->hi >= end)
            zone->setHi(end - 1);
    }
}

KxZone* KxZoneHandler::createZone(int) { return new KxZone(); }

const char* KxZoneHandler::getTypeString(int) { return "empty"; }

KxZone* KxZoneHandler::keyToZone(int step) const
{
    for (KxZone* zone : zones)
        if (!zone->removed && zone->lo <= step && step <= zone->hi)
            return zone;
    return nullptr;
}

std::vector<KxZone*>* KxZoneHandler::getZones()
{
    return modifying ? &emptyZones : &zones;
}

// Relies on the sort order: the first zone starting after the step bounds the free span. With
// zones 0..3 and 8..11, step 5 gives true and maxHi 7, while step 9 gives false and leaves maxHi
// at 127, which then means nothing. Zones flagged removed still occupy their steps here.
bool KxZoneHandler::getPossibleRange(int step, int& maxHi) const
{
    maxHi = 127;
    for (const KxZone* zone : zones) {
        if (zone->lo > step) {
            maxHi = zone->lo - 1;
            return true;
        }
        if (zone->hi >= step)
            return false;
    }
    return true;
}

// True means that a pass was made, not that removeList is empty: a busy zone ends the pass with
// its entry and the later ones still waiting.
bool KxZoneHandler::tryCleanUp()
{
    if (audioLock || removeList.empty() || modifying)
        return false;
    size_t i = 0;
    while (i < removeList.size()) {
        KxZone* zone = removeList[i];
        if (zone->busy)
            return true;
        modifying = true;
        if (checkAudioLock() && eraseFromZones(zone)) {
            removeList.erase(removeList.begin() + static_cast<long>(i));
            delete zone;
            modifying = false;
            i = 0;
        } else {
            modifying = false;
            ++i;
        }
    }
    return true;
}

// Sleeps up to 1000 times for 1 ms, so the calling thread can stand still for a second or more
// before the message appears and the change is given up.
bool KxZoneHandler::checkAudioLock() const
{
    if (!audioLock)
        return true;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::this_thread::sleep_for(std::chrono::microseconds(1000));
        if (!audioLock)
            return true;
    }
    MBREAKT("Can't delete Zone. Reduce CPU Usage and try again.");
    return false;
}

// Counts only zones not flagged removed: with A, B (removed) and C in the list, index 1 is C.
KxZone* KxZoneHandler::IndexToZone(unsigned long i) const
{
    unsigned long n = 0;
    for (KxZone* zone : zones) {
        if (zone->removed)
            continue;
        if (n == i)
            return zone;
        ++n;
    }
    return nullptr;
}

long KxZoneHandler::zoneToIndex(KxZone* zone) const
{
    if (modifying || !zone)
        return -1;
    long n = 0;
    for (KxZone* z : zones) {
        if (z == zone)
            return n;
        if (!z->removed)
            ++n;
    }
    return -1;
}

// Two handlers without a context compare as the same instance; one with and one without do not.
bool KxZoneHandler::sameInstance(const KxZoneHandler& other) const
{
    if (systemInfo == other.systemInfo)
        return true;
    return systemInfo && other.systemInfo && systemInfo->instanceNumber == other.systemInfo->instanceNumber;
}

void KxZoneHandler::instanceInit(unsigned long layer)
{
    // Copied first: clearing never adds or removes handlers, but the walk must not
    // depend on that.
    std::vector<KxZoneHandler*> handlers;
    {
        // Held for the copy only, since a clear may wait a long time for the audio lock. The
        // copied handlers must therefore stay alive until the walk ends.
        std::lock_guard<std::recursive_mutex> lock(kxInstanceListMutex());
        handlers = getZoneHandlerInstanceList();
    }
    for (KxZoneHandler* handler : handlers)
        if (!handler->clipboardClone && handler->initLayer == layer && handler->sameInstance(*this))
            handler->clearZones(false);
}

// Keeps a pointer, not the zones: a paste takes the source lane as it is at that moment, and the
// source's destructor empties the clipboard.
void KxZoneHandler::copy() { copyHandler = this; }

void KxZoneHandler::paste()
{
    if (copyHandler)
        copyFrom(copyHandler);
}

void KxZoneHandler::copyFrom(KxZoneHandler* source)
{
    // Pasting a lane onto itself would clear it before reading it back.
    if (!source || source == this)
        return;
    const Changing change(*this, Change::edit);
    clearZones(false);
    for (KxZone* from : source->zones) {
        if (from->removed)
            continue;
        KxZone* zone = createZone(from->getType());
        zone->setHiLoKey(from->lo, from->hi);
        if (!addZone(zone))
            delete zone;
    }
}

void KxZoneHandler::randomize(unsigned long steps)
{
    const Changing change(*this, Change::edit);
    clearZones(false);
    const int r0 = kxAdvanceRandStart();
    const int count = static_cast<int>(steps);
    if (count < 1)
        return;
    // An int draw scales to 0..2.1 before the division by the step count: r0 = 0 with 16 steps
    // gives p = 1.05 / 16, about 0.066.
    float p = (static_cast<float>(r0) * (1.05f / 2147483648.0f) + 1.05f) / static_cast<float>(count);
    float c = p;
    int last = -1;
    for (int i = 0; i < count; ++i) {
        // Every fourth step, from step 0 on, has half the chance to start or extend a zone.
        const float w = (i % 4 == 0) ? 0.5f : 1.0f;
        const float u = static_cast<float>(kxAdvanceRandStart()) * 2.3283064e-10f + 0.5f;
        if (u >= w * c) {
            // Before the first zone a miss leaves the chance at p; afterwards each miss cuts it by
            // a quarter.
            c = (last == -1) ? p : c * 0.75f;
        } else if (last >= 0 && i == last + 1) {
            if (KxZone* grown = keyToZone(last))
                grown->setHi(i);
            c = c * 0.9f;
            last = i;
        } else {
            KxZone* zone = createZone(0);
            zone->setHiLoKey(i, i);
            if (!addZone(zone))
                delete zone;
            // A fresh zone raises the chance that the next step extends it, most of all the first
            // zone: p = 0.066 gives about 1.09 there. The next start, with p lowered to 0.061,
            // gives about 0.58.
            c = (last == -1) ? 6.0f * p + 0.7f : 3.0f * p + 0.4f;
            p = p * 0.93f;
            last = i;
        }
    }
}

void KxZoneHandler::write(KxChunk& chunk)
{
    chunk.addInt(kVersion);
    chunk.addInt(kMagic);
    chunk.addInt(static_cast<int>(zones.size()));
    for (KxZone* zone : zones) {
        chunk.addInt(zone->getType());
        zone->write(chunk);
    }
}

// Adds to the zones already present, as nothing here clears the lane. On a failed record the zones
// added so far stay, and the bracket still closes as a load.
int KxZoneHandler::read(KxChunk& chunk, bool skip)
{
    const int version = chunk.getInt();
    // The magic word is read only for versions above 0; in a version 0 chunk the count follows
    // directly.
    if (version > 0 && chunk.getInt() != kMagic)
        return 3;
    const int count = chunk.getInt();
    if (chunk.hasError())
        return 3;
    // Each zone takes a type word and a three-word record; a count the chunk cannot
    // hold is refused before anything changes.
    constexpr unsigned long kWordsPerZone = 4;
    // Testing count > 0 first keeps a negative count from turning into a huge unsigned one. Two
    // zones need 8 remaining words.
    if (count > 0 && static_cast<unsigned long>(count) * kWordsPerZone > chunk.wordsRemaining()) {
        chunk.setError(); // the data ends inside this lane
        return 3;
    }
    // A lane read in skip mode stays as it is; one that is read comes out as loaded.
    std::optional<Changing> load;
    if (!skip)
        load.emplace(*this, Change::load);
    for (int i = 0; i < count; ++i) {
        KxZone* zone = createZone(chunk.getInt());
        if (zone->read(chunk, skip) != 1) {
            delete zone;
            return 3;
        }
        // In skip mode the zone served only to move the chunk past its record. A zone refused by a
        // full lane is dropped, and reading goes on so that the chunk position stays right.
        if (skip || !addZone(zone))
            delete zone;
    }
    // Only a stored count of exactly 0 brings in the default zone 0..3, and only where
    // noDefaultZone has been turned off.
    if (!skip && !noDefaultZone && count == 0) {
        KxZone* zone = createZone(0);
        zone->setHiLoKey(0, 3);
        if (!addZone(zone))
            delete zone;
    }
    return 1;
}
