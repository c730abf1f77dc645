// Catches allocation on a thread that must not allocate (the audio thread).
// The test binary's operator new counts every allocation made while the
// calling thread is marked; the guard fails the test when that count grew.
//
//   {
//       kxtest::AllocationGuard guard;   // marks this thread
//       effect.blockprocess(...);        // must not allocate
//   }                                    // fails the test if it did
#pragma once

#include <cstddef>

namespace kxtest {

// Allocations seen on marked threads since the process started.
size_t markedAllocations();
// Marks or unmarks the calling thread.
void markThreadNoAlloc(bool on);
bool threadMarkedNoAlloc();

class AllocationGuard {
public:
    AllocationGuard();
    ~AllocationGuard();
    AllocationGuard(const AllocationGuard&) = delete;
    AllocationGuard& operator=(const AllocationGuard&) = delete;
    // Allocations on this thread since the guard was made.
    size_t count() const;

private:
    size_t start_;
    bool wasMarked_;
};

} // namespace kxtest
