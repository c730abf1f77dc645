#include "KxAllocGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
thread_local bool tMarked = false;
thread_local size_t tCount = 0;
std::atomic<size_t> gMarkedTotal{0};

inline void note() {
    if (tMarked) {
        ++tCount;
        gMarkedTotal.fetch_add(1, std::memory_order_relaxed);
    }
}

void* allocate(std::size_t n) {
    note();
    if (n == 0) n = 1;
    if (void* p = std::malloc(n)) return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t n, std::align_val_t al) {
    note();
    std::size_t a = static_cast<std::size_t>(al);
    if (a < sizeof(void*)) a = sizeof(void*);
    if (n == 0) n = 1;
    void* p = nullptr;
    if (posix_memalign(&p, a, n) != 0) throw std::bad_alloc();
    return p;
}
} // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    note();
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    note();
    return std::malloc(n ? n : 1);
}
void* operator new(std::size_t n, std::align_val_t a) { return allocateAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return allocateAligned(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace kxtest {

size_t markedAllocations() { return gMarkedTotal.load(std::memory_order_relaxed); }
void markThreadNoAlloc(bool on) { tMarked = on; }
bool threadMarkedNoAlloc() { return tMarked; }

AllocationGuard::AllocationGuard() : start_(tCount), wasMarked_(tMarked) { tMarked = true; }

AllocationGuard::~AllocationGuard() {
    tMarked = wasMarked_;
    const size_t n = tCount - start_;
    if (n != 0) {
        ADD_FAILURE() << n << " allocation(s) on a thread that must not allocate";
    }
}

size_t AllocationGuard::count() const { return tCount - start_; }

} // namespace kxtest
