/*
 * Keeps one zone handler per pattern and passes zone-list calls to the lane that `current`
 * selects, giving a neutral result when that index names no lane. Engine reads go through
 * `engineCurrent` instead, so both sides can be on different lanes. A dimensional copy notes the
 * current lane and hands the container to the shared copy helper; a paste finds the matching clone
 * there by key and copies its noted lane into the current one. Loading refills the existing lanes
 * in place. The process-wide instance list is touched under its mutex, both on joining and on
 * leaving.
 */
#include "KxZoneHandlerContainer.h"

#include <algorithm>

#include "KxChunk.h"
#include "KxCopyHelper.h"
#include "KxFloatZoneHandler.h"
#include "KxLibraryStartup.h"
#include "KxSystemInfo.h"
#include "KxZone.h"

namespace {
// Not owned: the container last passed to copy(), which clears this pointer itself when it is
// destroyed.
KxZoneHandlerInterface* copyZoneHandlerContainer = nullptr;
}

KxZoneHandlerInterface* getCopyZoneHandlerContainer() { return copyZoneHandlerContainer; }
void setCopyZoneHandlerContainer(KxZoneHandlerInterface* container) { copyZoneHandlerContainer = container; }

// The lanes are built before the container joins the instance list, so a walk of the list under
// the mutex finds them in place. The inner block releases that mutex before the init module is
// registered.
template <class T>
KxZoneHandlerContainer<T>::KxZoneHandlerContainer(KxSystemInfo* info, unsigned long layer,
                                                  unsigned long count, bool noInit)
    : KxInitInterface(layer, noInit), systemInfo(info), laneCount(count)
{
    alloc(noInit);
    {
        std::lock_guard<std::recursive_mutex> lock(kxInstanceListMutex());
        getStaticZoneHandlerContainerInstanceList().push_back(this);
    }
    if (systemInfo && !noInitModule)
        systemInfo->addInitModule(this);
}

template <class T>
KxZoneHandlerContainer<T>::~KxZoneHandlerContainer()
{
    // The lock declared in the condition lives to the end of the if statement, so the search and
    // the erase both run under it. A null list skips the removal.
    if (std::lock_guard<std::recursive_mutex> lock(kxInstanceListMutex());
        auto* list = kxZoneHandlerContainerInstanceListIfStarted()) {
        auto it = std::find(list->begin(), list->end(), static_cast<KxZoneHandlerInterface*>(this));
        if (it != list->end())
            list->erase(it);
    }
    if (copyZoneHandlerContainer == this)
        copyZoneHandlerContainer = nullptr;
    // Comes after the removal from the list, so a walk under the mutex cannot meet a container
    // whose lanes are gone.
    deleteLanes();
    // The same condition as in the constructor. A clipboard clone is made with noInit set, and its
    // context may be gone by now, so it must not be reached through here.
    if (systemInfo && !noInitModule) {
        systemInfo->removeInitModule(this);
    }
}

// Walks all 64 slots rather than laneCount, because createClone() changes laneCount before it
// calls alloc(). Nulling each slot makes a repeated call harmless.
template <class T>
void KxZoneHandlerContainer<T>::deleteLanes()
{
    for (T*& lane : lanes) {
        delete lane;
        lane = nullptr;
    }
}

template <class T>
void KxZoneHandlerContainer<T>::alloc(bool noInit)
{
    deleteLanes();
    // A count of 63 builds lanes 0 to 62, while 64 builds none. Setting laneCount to 0 makes every
    // later lane lookup yield null and every lane loop do nothing.
    if (laneCount == 0 || laneCount > kMaxLanes) {
        laneCount = 0;
        return;
    }
    for (unsigned long i = 0; i < laneCount; ++i) {
        lanes[i] = new T(systemInfo, KxInitInterface::kNoKey, noInit);
        // Lanes take the flag as it stands now, so a clone has to set its own clipboardClone
        // before it calls alloc().
        lanes[i]->clipboardClone = clipboardClone;
    }
}

template <class T>
T* KxZoneHandlerContainer<T>::currentLane() const
{
    return getYHandler(current.load());
}

// The one range check the lane lookups here rely on. With 16 lanes, index 15 gives a lane and 16
// gives null; so does the initial copiedLane of ~0UL.
template <class T>
T* KxZoneHandlerContainer<T>::getYHandler(unsigned long i) const
{
    return i < laneCount ? lanes[i] : nullptr;
}

template <class T>
T* KxZoneHandlerContainer<T>::getCurrentHandlerEngine() const
{
    return getYHandler(engineCurrent.load(std::memory_order_relaxed));
}

// The lane pointer is fetched once, so the null test and the read concern the same lane even if
// the pattern changes in between.
template <class T>
float KxZoneHandlerContainer<T>::getEngineZoneLo(unsigned long i) const
{
    const T* lane = getCurrentHandlerEngine();
    return lane ? lane->zoneLoAt(i) : 0.0f;
}

template <class T>
float KxZoneHandlerContainer<T>::getEngineZoneHi(unsigned long i) const
{
    const T* lane = getCurrentHandlerEngine();
    return lane ? lane->zoneHiAt(i) : 0.0f;
}

// Equal pointers match, two null ones included. Different contexts still match when their instance
// numbers agree; a single null never matches.
template <class T>
bool KxZoneHandlerContainer<T>::sameInstance(const KxZoneHandlerContainer& other) const
{
    if (systemInfo == other.systemInfo)
        return true;
    return systemInfo && other.systemInfo && systemInfo->instanceNumber == other.systemInfo->instanceNumber;
}

// ---- forwarded operations -------------------------------------------------------

template <class T>
bool KxZoneHandlerContainer<T>::addZone(KxZone* zone)
{
    T* lane = currentLane();
    return lane ? lane->addZone(zone) : false;
}

template <class T>
void KxZoneHandlerContainer<T>::remZone(KxZone* zone)
{
    if (T* lane = currentLane())
        lane->remZone(zone);
}

template <class T>
void KxZoneHandlerContainer<T>::clearZones(bool deferred)
{
    if (T* lane = currentLane())
        lane->clearZones(deferred);
}

template <class T>
void KxZoneHandlerContainer<T>::deleteZone(KxZone* zone)
{
    if (T* lane = currentLane())
        lane->deleteZone(zone);
}

template <class T>
KxZone* KxZoneHandlerContainer<T>::createZone(int type)
{
    T* lane = currentLane();
    return lane ? lane->createZone(type) : nullptr;
}

template <class T>
const char* KxZoneHandlerContainer<T>::getTypeString(int type)
{
    T* lane = currentLane();
    return lane ? lane->getTypeString(type) : "empty";
}

template <class T>
KxZone* KxZoneHandlerContainer<T>::keyToZone(int step) const
{
    const T* lane = currentLane();
    return lane ? lane->keyToZone(step) : nullptr;
}

// Without a lane the caller gets the container's own noZones list, so it can iterate without a
// null test.
template <class T>
std::vector<KxZone*>* KxZoneHandlerContainer<T>::getZones()
{
    T* lane = currentLane();
    return lane ? lane->getZones() : &noZones;
}

// Without a lane maxHi is still set, to 127, the last of 128 steps counted from 0; the false
// result says that no range was found.
template <class T>
bool KxZoneHandlerContainer<T>::getPossibleRange(int step, int& maxHi) const
{
    const T* lane = currentLane();
    if (lane)
        return lane->getPossibleRange(step, maxHi);
    maxHi = 127;
    return false;
}

template <class T>
bool KxZoneHandlerContainer<T>::tryCleanUp()
{
    T* lane = currentLane();
    return lane ? lane->tryCleanUp() : false;
}

template <class T>
bool KxZoneHandlerContainer<T>::checkAudioLock() const
{
    const T* lane = currentLane();
    return lane ? lane->checkAudioLock() : false;
}

template <class T>
bool KxZoneHandlerContainer<T>::isAudioLocked() const
{
    const T* lane = currentLane();
    return lane ? lane->isAudioLocked() : false;
}

template <class T>
unsigned long KxZoneHandlerContainer<T>::getNumZones() const
{
    const T* lane = currentLane();
    return lane ? lane->getNumZones() : 0;
}

template <class T>
void KxZoneHandlerContainer<T>::setAudioLock(bool locked)
{
    if (T* lane = currentLane())
        lane->setAudioLock(locked);
}

template <class T>
void KxZoneHandlerContainer<T>::keyClicked(int step)
{
    if (T* lane = currentLane())
        lane->keyClicked(step);
}

template <class T>
KxZone* KxZoneHandlerContainer<T>::IndexToZone(unsigned long i) const
{
    const T* lane = currentLane();
    return lane ? lane->IndexToZone(i) : nullptr;
}

template <class T>
long KxZoneHandlerContainer<T>::zoneToIndex(KxZone* zone) const
{
    const T* lane = currentLane();
    return lane ? lane->zoneToIndex(zone) : -1;
}

template <class T>
void KxZoneHandlerContainer<T>::instanceInit(unsigned long layer)
{
    if (T* lane = currentLane())
        lane->instanceInit(layer);
}

template <class T>
unsigned long KxZoneHandlerContainer<T>::getZoneIdxForKey(unsigned long step) const
{
    const T* lane = currentLane();
    return lane ? lane->getZoneIdxForKey(step) : 0;
}

// ---- init-module commands and clipboards ----------------------------------------

template <class T>
void KxZoneHandlerContainer<T>::copy()
{
    // Stores the pointer only, with no clone made: whoever fetches it sees this container as it is
    // then, later edits included.
    copyZoneHandlerContainer = this;
}

template <class T>
void KxZoneHandlerContainer<T>::paste()
{
    // Pasting a whole container is not offered; the clipboard is only looked at.
}

// Empties the lanes of all patterns, where doDimensionalInit() empties just the current one. Both
// leave everything alone while dimensionalEnabled is false, and raise `changed` to have the editor
// redraw.
template <class T>
void KxZoneHandlerContainer<T>::doFullInit()
{
    if (!dimensionalEnabled)
        return;
    for (unsigned long i = 0; i < laneCount; ++i)
        lanes[i]->clearZones(false);
    changed = true;
}

template <class T>
void KxZoneHandlerContainer<T>::doDimensionalInit()
{
    if (!dimensionalEnabled)
        return;
    clearZones(false);
    changed = true;
}

template <class T>
void KxZoneHandlerContainer<T>::doDimensionalRandomize()
{
    if (T* lane = currentLane())
        lane->randomize(maxSteps);
}

template <class T>
void KxZoneHandlerContainer<T>::doDimensionalCopy(unsigned long start, unsigned long end)
{
    // Set before the helper gets this container, because createClone() carries copiedLane over and
    // the paste reads it from the clone.
    copiedLane = current.load();
    getStaticZoneHandlerContainerCopyHelper().doDimensionalCopy(this, start, end);
}

// The range arguments are not used: one whole lane is pasted. If lane 2 was current at the copy
// and lane 5 is current now, the clone's lane 2 is copied into lane 5 here.
template <class T>
void KxZoneHandlerContainer<T>::doDimensionalPaste(unsigned long, unsigned long)
{
    T* lane = currentLane();
    if (!lane)
        return;
    for (KxInitInterface* entry : getStaticZoneHandlerContainerCopyHelper().clones) {
        if (!entry || entry->dimensionalCopyKey != dimensionalCopyKey)
            continue;
        // The clipboard holds plain init interfaces, so an entry with the right key may still be
        // of another type; the cast then gives null and nothing is pasted. The search ends at the
        // first key match either way.
        auto* clone = dynamic_cast<KxZoneHandlerContainer*>(entry);
        if (clone && clone != this)
            lane->copyFrom(clone->getYHandler(clone->copiedLane));
        return;
    }
}

// The containers of this instance, clipboard clones left out. Collected first: a
// copy replaces a clone, and clones join the instance list.
template <class T>
std::vector<KxZoneHandlerContainer<T>*> KxZoneHandlerContainer<T>::containersOfThisInstance() const
{
    std::vector<KxZoneHandlerContainer*> found;
    std::lock_guard<std::recursive_mutex> lock(kxInstanceListMutex());
    for (KxZoneHandlerInterface* entry : getStaticZoneHandlerContainerInstanceList()) {
        auto* container = dynamic_cast<KxZoneHandlerContainer*>(entry);
        // The clone test must stay ahead of sameInstance(), which dereferences systemInfo: a
        // clone's context may belong to a closed instance.
        if (container && !container->clipboardClone && container->sameInstance(*this))
            found.push_back(container);
    }
    return found;
}

// Each container copies its own current lane, this one included, since it is in the instance list
// too.
template <class T>
void KxZoneHandlerContainer<T>::copyDimensional(unsigned long start, unsigned long end)
{
    for (KxZoneHandlerContainer* container : containersOfThisInstance())
        container->doDimensionalCopy(start, end);
}

template <class T>
void KxZoneHandlerContainer<T>::pasteDimensional(unsigned long start, unsigned long end)
{
    for (KxZoneHandlerContainer* container : containersOfThisInstance())
        container->doDimensionalPaste(start, end);
}

// Constructed with a count of 0 so that no lanes exist before clipboardClone is set; alloc() then
// builds them with the flag in place. The noInit argument keeps the clone from registering as an
// init module.
template <class T>
KxInitInterface* KxZoneHandlerContainer<T>::createClone()
{
    auto* clone = new KxZoneHandlerContainer(systemInfo, initLayer, 0, true);
    clone->clipboardClone = true;
    clone->laneCount = laneCount;
    clone->alloc(true);
    // Copies all lanes, not only the copied one; the paste picks by copiedLane.
    for (unsigned long i = 0; i < clone->laneCount; ++i)
        clone->lanes[i]->copyFrom(lanes[i]);
    clone->initLayer = initLayer;
    clone->copyKey = copyKey;
    clone->dimensionalCopyKey = dimensionalCopyKey;
    clone->copiedLane = copiedLane;
    return clone;
}

// ---- chunk ----------------------------------------------------------------------

template <class T>
void KxZoneHandlerContainer<T>::write(KxChunk& chunk)
{
    // read() takes these four integers in the same order, so neither side can change alone. With
    // no lanes the chunk holds just this header.
    chunk.addInt(kMagic);
    chunk.addInt(kVersion);
    chunk.addInt(static_cast<int>(laneCount));
    chunk.addInt(static_cast<int>(current.load()));
    for (unsigned long i = 0; i < laneCount; ++i)
        lanes[i]->write(chunk);
}

// Returns 1 on success and 3 on a chunk error. An error in the header leaves the lanes untouched;
// one further on leaves the lanes already loaded as they are and skips the final clearing.
template <class T>
int KxZoneHandlerContainer<T>::read(KxChunk& chunk, bool skip)
{
    chunk.getInt(); // magic: not tested
    chunk.getInt(); // version: not tested
    const int stored = chunk.getInt();
    chunk.getInt(); // stored current lane: not applied
    if (chunk.hasError())
        return 3;
    // The audio thread holds on to the lanes, so they are never replaced here: the
    // stored lanes fill the existing ones, lanes the chunk lacks are cleared, and
    // stored lanes without a counterpart are read past.
    const unsigned long count = stored > 0 ? static_cast<unsigned long>(stored) : 0;
    // With 16 lanes, a stored count of 20 fills all 16 and reads past 4; a stored count of 10
    // fills lanes 0 to 9 and clears 10 to 15 below. A negative count is taken as 0.
    for (unsigned long i = 0; i < count; ++i) {
        T* lane = i < laneCount ? lanes[i] : nullptr;
        if (lane && !skip) {
            // The engine plays the lane as loaded, never the lane half read.
            const KxZoneHandler::Changing load(*lane, KxZoneHandler::Change::load);
            lane->clearZones(false);
            lane->read(chunk, false);
            // Still inside the scope of `load`, so the change ends only after this step. The limit
            // is capped before the cast: a maxSteps of 200 gives 128, and 64 stays 64.
            lane->consolidate(0, static_cast<int>(std::min<unsigned long>(maxSteps, 128)));
        } else {
            // A throwaway handler that moves the chunk past this lane's data, so the next lane is
            // read from its own start.
            T scratch(nullptr, KxInitInterface::kNoKey, true);
            scratch.read(chunk, true);
        }
        // Tested after each lane, so a chunk that ends early stops the loop instead of running on
        // to a large stored count.
        if (chunk.hasError())
            return 3;
    }
    if (!skip)
        for (unsigned long i = count; i < laneCount; ++i)
            lanes[i]->clearZones(false);
    return 1;
}

// Opens a change on every lane before the read and closes it as an edit afterwards, so the load
// changes made inside read() are nested in it. The result is kept until the end because the
// closing calls must also follow a failed read.
template <class T>
int KxZoneHandlerContainer<T>::readTakenBack(KxChunk& chunk)
{
    for (unsigned long i = 0; i < laneCount; ++i)
        lanes[i]->changeBegins();
    const int result = read(chunk, false);
    for (unsigned long i = 0; i < laneCount; ++i)
        lanes[i]->changeEnds(KxZoneHandler::Change::edit);
    return result;
}

// The member definitions live in this source file and the header declares this instance extern, so
// another handler type needs its own line in both places to link.
template class KxZoneHandlerContainer<KxFloatZoneHandler>;
