// Catches allocation and locking on a thread that must do neither (the audio
// thread). While the calling thread is marked, the test binary counts every
// heap allocation it makes (operator new, malloc, calloc, realloc) and every
// lock call (pthread_mutex_lock/trylock, which std::mutex uses, and the
// pthread_rwlock lock calls, which std::shared_mutex uses); the guard fails
// the test when either count grew.
//
//   {
//       kxtest::AllocationGuard guard;   // marks this thread
//       effect.blockprocess(...);        // must not allocate or lock
//   }                                    // fails the test if it did
//
// The whole program's heap is counted too, through the plain forms of operator new and
// delete, so that a test can tell whether the memory of a run grows with what it does.
//
// An AllocationMeter only measures: the bytes the calling thread allocates while
// it lives (a bound of the memory an operation takes), the largest single
// allocation among them, and, where the sanitizer's allocator tells of releases
// too, the most the thread held at once (the memory the operation takes).
#pragma once

#include <cstddef>

namespace kxtest {

// Allocations and lock calls seen on marked threads since the process started.
size_t markedAllocations();
size_t markedLocks();
// [any thread] Starts a new count of the peak from what the program holds now.
void resetHeapPeak();
// [any thread] The most bytes the program held at once through operator new since the
// last reset, less what it held at the reset.
size_t heapPeakSinceReset();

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
    // Lock calls on this thread since the guard was made.
    size_t locks() const;

private:
    size_t start_;
    size_t lockStart_;
    bool wasMarked_;
};

class AllocationMeter {
public:
    AllocationMeter();
    ~AllocationMeter();
    AllocationMeter(const AllocationMeter&) = delete;
    AllocationMeter& operator=(const AllocationMeter&) = delete;
    // Bytes allocated on this thread since the meter was made, and the largest
    // single allocation among them.
    size_t bytes() const;
    size_t largest() const;
    // The most bytes the calling thread held at once beyond what it held when the
    // meter was made; only where peakKnown().
    size_t peak() const;
    // Whether releases are seen, so that peak() is measured: in sanitizer builds.
    static bool peakKnown();

private:
    size_t start_;
    size_t largestBefore_;
    long long liveBefore_;
    long long peakBefore_;
    bool wasMetered_;
};

} // namespace kxtest
