// The root of the AppKit and Foundation stand-ins: a reference count with
// retain, release and autorelease as Cocoa has them. An autoreleased object
// is released when the pool drains (the end of each main-loop turn, or a
// test's drainAutoreleasePool). The count of live objects is what leak tests
// read.
#pragma once

#include <atomic>

class NSObject {
public:
    NSObject();
    NSObject(const NSObject&) = delete;
    NSObject& operator=(const NSObject&) = delete;

    // [any thread] A released object goes with its last reference.
    NSObject* retain();
    void release();
    // [main thread] Released once at the next drain.
    NSObject* autorelease();
    long retainCount() const { return references.load(std::memory_order_relaxed); }

protected:
    virtual ~NSObject();

private:
    std::atomic<long> references{1};
};

namespace kxmac {

// [any thread] Objects of the stand-ins alive now.
long liveObjects();
// [main thread] Releases every autoreleased object; answers how many.
int drainAutoreleasePool();

} // namespace kxmac
