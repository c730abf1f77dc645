/*
 * Keeps the live wrappers in a table reached through one atomic pointer. add, remove and setReady
 * hold the writers mutex, build a changed copy and pass it to replace, which swaps it in and waits
 * for older Readers; only then is the previous table freed. Each static lookup holds a Reader just
 * for its own duration, so code that goes on using a wrapper needs a Reader of its own. When no
 * copy can be allocated, remove and an unmarking setReady withdraw the old table and edit it in
 * place.
 */
#include "KxAAXInstanceRegistry.h"

#include <new>
#include <thread>

std::mutex KxAAXInstanceRegistry::writers;
std::atomic<KxAAXInstanceRegistry::Table*> KxAAXInstanceRegistry::current{nullptr};
std::atomic<std::uint64_t> KxAAXInstanceRegistry::epoch{0};
// Two slots are enough because the writers mutex lets only one change flip the epoch at a time,
// and each flip waits for the slot it leaves to empty.
std::atomic<std::int64_t> KxAAXInstanceRegistry::readers[2] = {0, 0};

// Readers count themselves in the slot of the epoch's parity. A change flips
// the epoch after publishing its table and waits for the old parity's count
// to drain: readers arriving meanwhile count in the other slot and can only
// see the new table. A reader that read the epoch just before a flip finds it
// changed once it has counted itself, and starts again in the new slot, so no
// reader is ever missed. Every operation is sequentially consistent.
KxAAXInstanceRegistry::Reader::Reader() {
    for (;;) {
        const std::uint64_t e = epoch.load();
        slot = static_cast<unsigned>(e & 1u);
        readers[slot].fetch_add(1);
        // Say the epoch was read as 6, giving slot 0. If a change has made it 7 by now, the count
        // in slot 0 is taken back and the next pass counts in slot 1.
        if (epoch.load() == e) {
            break;
        }
        readers[slot].fetch_sub(1);
    }
    // Loaded only after the reader is counted; a table loaded earlier could be freed by a change
    // that did not know of this reader.
    table = current.load();
}

KxAAXInstanceRegistry::Reader::~Reader() { readers[slot].fetch_sub(1); }

KxAAXWrapperParameters* KxAAXInstanceRegistry::Reader::find(const AEffect* effect) const {
    if (table == nullptr || effect == nullptr) {
        return nullptr;
    }
    for (std::int64_t i = 0; i < table->instancecounter2; ++i) {
        if (table->identlist2[i] == effect) {
            return table->classlist2[i];
        }
    }
    return nullptr;
}

std::int64_t KxAAXInstanceRegistry::Reader::indexOf(const KxAAXWrapperParameters* wrapper) const {
    const std::int64_t n = table != nullptr ? table->instancecounter2 : 0;
    for (std::int64_t i = 0; i < n; ++i) {
        if (table->classlist2[i] == wrapper) {
            return i;
        }
    }
    return -1;
}

bool KxAAXInstanceRegistry::Reader::holds(const KxAAXWrapperParameters* wrapper) const {
    return indexOf(wrapper) >= 0;
}

bool KxAAXInstanceRegistry::Reader::renders(const KxAAXWrapperParameters* wrapper) const {
    // Looking at the first entry is enough, since setReady gives every entry of a wrapper the same
    // flag.
    const std::int64_t i = indexOf(wrapper);
    return i >= 0 && table->readylist[i];
}

// The arrays come back unfilled, so the caller must write all entries before publishing the table.
KxAAXInstanceRegistry::Table* KxAAXInstanceRegistry::makeTable(std::int64_t count) {
    auto* table = new (std::nothrow) Table;
    if (table == nullptr) {
        return nullptr;
    }
    table->instancecounter2 = count;
    table->classlist2 = new (std::nothrow) KxAAXWrapperParameters*[static_cast<std::size_t>(count)];
    table->identlist2 = new (std::nothrow) AEffect*[static_cast<std::size_t>(count)];
    table->readylist = new (std::nothrow) bool[static_cast<std::size_t>(count)];
    if (table->classlist2 == nullptr || table->identlist2 == nullptr || table->readylist == nullptr) {
        // The array pointers start as null, so a partly built table can be freed the same way as a
        // full one.
        freeTable(table);
        return nullptr;
    }
    return table;
}

void KxAAXInstanceRegistry::freeTable(Table* table) {
    // Null is normal here: the first add replaces no table.
    if (table != nullptr) {
        delete[] table->classlist2;
        delete[] table->identlist2;
        delete[] table->readylist;
        delete table;
    }
}

void KxAAXInstanceRegistry::waitForReaders() {
    // fetch_add returns the value before the flip, whose parity names the slot of the older
    // readers. A thread holding a Reader in that slot would wait here for itself.
    const std::uint64_t before = epoch.fetch_add(1);
    while (readers[before & 1u].load() != 0) {
        std::this_thread::yield();
    }
}

KxAAXInstanceRegistry::Table* KxAAXInstanceRegistry::replace(Table* next) {
    // The table is swapped before the epoch flips. The other way round, a reader could count
    // itself in the new slot, still load the old table and not be waited for.
    Table* previous = current.exchange(next);
    waitForReaders();
    return previous;
}

bool KxAAXInstanceRegistry::add(KxAAXWrapperParameters* wrapper, AEffect* effect) {
    std::lock_guard<std::mutex> lock(writers);
    const Table* old = current.load();
    const std::int64_t n = old != nullptr ? old->instancecounter2 : 0;
    // A wrapper already registered is not refused but gets a second entry, and remove takes away
    // one entry per call.
    Table* next = makeTable(n + 1);
    if (next == nullptr) {
        return false;
    }
    for (std::int64_t i = 0; i < n; ++i) {
        next->classlist2[i] = old->classlist2[i];
        next->identlist2[i] = old->identlist2[i];
        next->readylist[i] = old->readylist[i];
    }
    next->classlist2[n] = wrapper;
    next->identlist2[n] = effect;
    next->readylist[n] = false;
    freeTable(replace(next));
    return true;
}

bool KxAAXInstanceRegistry::remove(const KxAAXWrapperParameters* wrapper) {
    std::lock_guard<std::mutex> lock(writers);
    Table* old = current.load();
    const std::int64_t n = old != nullptr ? old->instancecounter2 : 0;
    std::int64_t p = 0;
    while (p < n && old->classlist2[p] != wrapper) {
        ++p;
    }
    // Also true when there is no table, as n and p are then both 0.
    if (p == n) {
        return false;
    }
    // The last removal publishes null rather than an empty table, which is what hasArrays relies
    // on.
    if (n == 1) {
        freeTable(replace(nullptr));
        return true;
    }
    Table* next = makeTable(n - 1);
    if (next == nullptr) {
        // Without memory for a smaller table the old one is withdrawn while it
        // shrinks in place: meanwhile lookups find no instance at all (the
        // renders write silence), but none finds the one going away.
        replace(nullptr);
        // With four entries and p = 1, entries 2 and 3 move down to 1 and 2 and the count becomes
        // 3.
        for (std::int64_t i = p + 1; i < n; ++i) {
            old->classlist2[i - 1] = old->classlist2[i];
            old->identlist2[i - 1] = old->identlist2[i];
            old->readylist[i - 1] = old->readylist[i];
        }
        old->instancecounter2 = n - 1;
        // No second wait is needed: readers that came in between saw null, and the edits are
        // finished before the table is visible again.
        current.store(old);
        return true;
    }
    // j falls one behind i after the removed entry: with n = 4 and p = 1, entries 0, 2 and 3 land
    // in 0, 1 and 2.
    for (std::int64_t i = 0, j = 0; i < n; ++i) {
        if (i != p) {
            next->classlist2[j] = old->classlist2[i];
            next->identlist2[j] = old->identlist2[i];
            next->readylist[j] = old->readylist[i];
            ++j;
        }
    }
    freeTable(replace(next));
    return true;
}

bool KxAAXInstanceRegistry::setReady(const KxAAXWrapperParameters* wrapper, bool ready) {
    std::lock_guard<std::mutex> lock(writers);
    Table* old = current.load();
    const std::int64_t n = old != nullptr ? old->instancecounter2 : 0;
    bool found = false;
    for (std::int64_t i = 0; i < n; ++i) {
        found = found || old->classlist2[i] == wrapper;
    }
    if (!found) {
        return false;
    }
    Table* next = makeTable(n);
    if (next == nullptr) {
        // Marking ready may fail and leave the wrapper silent, but unmarking must take effect even
        // without memory, so it goes on below.
        if (ready) {
            return false;
        }
        // As in a removal without memory: withdrawn while it changes in place.
        replace(nullptr);
        for (std::int64_t i = 0; i < n; ++i) {
            if (old->classlist2[i] == wrapper) {
                old->readylist[i] = false;
            }
        }
        current.store(old);
        return true;
    }
    for (std::int64_t i = 0; i < n; ++i) {
        next->classlist2[i] = old->classlist2[i];
        next->identlist2[i] = old->identlist2[i];
        next->readylist[i] = old->classlist2[i] == wrapper ? ready : old->readylist[i];
    }
    freeTable(replace(next));
    return true;
}

KxAAXWrapperParameters* KxAAXInstanceRegistry::find(const AEffect* effect) {
    const Reader reader;
    return reader.find(effect);
}

bool KxAAXInstanceRegistry::holds(const KxAAXWrapperParameters* wrapper) {
    const Reader reader;
    return reader.holds(wrapper);
}

bool KxAAXInstanceRegistry::renders(const KxAAXWrapperParameters* wrapper) {
    const Reader reader;
    return reader.renders(wrapper);
}

std::int64_t KxAAXInstanceRegistry::count() {
    const Reader reader;
    return reader.table != nullptr ? reader.table->instancecounter2 : 0;
}

// The list is a copy that outlives the Reader, so its pointers are not kept alive after the
// return. Growing it allocates, and a change made meanwhile waits until the copy is done.
std::vector<std::pair<KxAAXWrapperParameters*, AEffect*>> KxAAXInstanceRegistry::entries() {
    const Reader reader;
    std::vector<std::pair<KxAAXWrapperParameters*, AEffect*>> list;
    if (reader.table != nullptr) {
        for (std::int64_t i = 0; i < reader.table->instancecounter2; ++i) {
            list.emplace_back(reader.table->classlist2[i], reader.table->identlist2[i]);
        }
    }
    return list;
}

bool KxAAXInstanceRegistry::hasArrays() {
    const Reader reader;
    return reader.table != nullptr;
}
