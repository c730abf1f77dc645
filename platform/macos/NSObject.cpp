/*
 * Counts references per object and live objects overall. autorelease only lists the pointer, and a
 * drain gives one release per entry, so an object listed twice is released twice.
 */
#include "NSObject.h"

#include <vector>

namespace {

std::atomic<long> liveCount{0};

std::vector<NSObject*>& pool() {
    static std::vector<NSObject*> objects;
    return objects;
}

} // namespace

NSObject::NSObject() { liveCount.fetch_add(1, std::memory_order_relaxed); }

NSObject::~NSObject() { liveCount.fetch_sub(1, std::memory_order_relaxed); }

NSObject* NSObject::retain() {
    references.fetch_add(1, std::memory_order_relaxed);
    return this;
}

void NSObject::release() {
    // fetch_sub returns the count before the subtraction, so 1 means the last reference. The
    // ordering makes other threads' earlier writes visible to the destructor.
    if (references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

NSObject* NSObject::autorelease() {
    pool().push_back(this);
    return this;
}

namespace kxmac {

long liveObjects() { return liveCount.load(std::memory_order_relaxed); }

int drainAutoreleasePool() {
    int drained = 0;
    // Releasing may autorelease more: drain until the pool stays empty.
    while (!pool().empty()) {
        std::vector<NSObject*> objects;
        // Swapped out first, because a push into the vector being walked could invalidate the
        // loop's iterators.
        objects.swap(pool());
        for (NSObject* o : objects) o->release();
        drained += static_cast<int>(objects.size());
    }
    return drained;
}

} // namespace kxmac
