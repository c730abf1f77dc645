#include "KxAllocGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <malloc.h>
#include <new>
#include <pthread.h>

// Under a sanitizer its allocator serves malloc, calloc, realloc and operator
// new alike and tells a hook of each allocation; a plain build replaces the
// three C functions instead and forwards them to the C library's own.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KX_ALLOCATOR_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define KX_ALLOCATOR_HOOKS 1
#endif
#endif

namespace {
// Plain thread_locals of the executable: reading them neither allocates nor
// locks, so the counting functions below may run inside the allocator.
thread_local bool tMarked = false;
thread_local size_t tCount = 0;
thread_local size_t tLocks = 0;
thread_local bool tMetered = false;
thread_local size_t tBytes = 0;
thread_local size_t tLargest = 0;
// Bytes held by what this thread allocated less what it released while metered,
// and the most of it since the innermost meter was made.
thread_local long long tLive = 0;
thread_local long long tPeak = 0;
std::atomic<size_t> gMarkedTotal{0};
std::atomic<size_t> gMarkedLocks{0};
// What the whole program holds through the plain forms of operator new, by the size the
// allocator gives each block, the most of it since the last reset and what it held then.
std::atomic<long long> gHeld{0};
std::atomic<long long> gHeldPeak{0};
std::atomic<long long> gHeldBase{0};

inline void hold(void* p) {
    const auto n = static_cast<long long>(malloc_usable_size(p));
    const long long held = gHeld.fetch_add(n, std::memory_order_relaxed) + n;
    long long peak = gHeldPeak.load(std::memory_order_relaxed);
    while (held > peak && !gHeldPeak.compare_exchange_weak(peak, held, std::memory_order_relaxed)) {
    }
}

inline void release(void* p) {
    if (p != nullptr) {
        gHeld.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
        std::free(p);
    }
}

void* allocateOrNull(std::size_t n) noexcept {
    void* p = std::malloc(n ? n : 1);
    if (p != nullptr) {
        hold(p);
    }
    return p;
}

inline void note() {
    if (tMarked) {
        ++tCount;
        gMarkedTotal.fetch_add(1, std::memory_order_relaxed);
    }
}

inline void meter(std::size_t n) {
    if (tMetered) {
        tBytes += n;
        if (n > tLargest) tLargest = n;
        tLive += static_cast<long long>(n);
        if (tLive > tPeak) tPeak = tLive;
    }
}

inline void noteLock() {
    if (tMarked) {
        ++tLocks;
        gMarkedLocks.fetch_add(1, std::memory_order_relaxed);
    }
}

void* allocate(std::size_t n) {
    if (void* p = allocateOrNull(n)) return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t n, std::align_val_t al) {
#ifndef KX_ALLOCATOR_HOOKS
    // posix_memalign is not replaced here.
    note();
    meter(n);
#endif
    std::size_t a = static_cast<std::size_t>(al);
    if (a < sizeof(void*)) a = sizeof(void*);
    if (n == 0) n = 1;
    void* p = nullptr;
    if (posix_memalign(&p, a, n) != 0) throw std::bad_alloc();
    return p;
}

// The next definition of a lock function after this program's own: the
// sanitizer's interceptor when there is one (it must see every lock), else
// the C library's. Looked up on first use, since locks are taken before any
// static initialiser of this file has run.
template <typename Fn>
Fn nextDefinition(std::atomic<Fn>& slot, const char* name) {
    Fn f = slot.load(std::memory_order_acquire);
    if (f == nullptr) {
        f = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
        if (f == nullptr) std::abort();
        slot.store(f, std::memory_order_release);
    }
    return f;
}

using MutexFn = int (*)(pthread_mutex_t*);
using RwlockFn = int (*)(pthread_rwlock_t*);
std::atomic<MutexFn> gMutexLock{nullptr};
std::atomic<MutexFn> gMutexTrylock{nullptr};
std::atomic<RwlockFn> gRdlock{nullptr};
std::atomic<RwlockFn> gWrlock{nullptr};
std::atomic<RwlockFn> gTryRdlock{nullptr};
std::atomic<RwlockFn> gTryWrlock{nullptr};
} // namespace

#ifdef KX_ALLOCATOR_HOOKS
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
extern "C" int __sanitizer_get_ownership(const volatile void* p);
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p);

namespace {
void onAllocation(const volatile void*, size_t n) {
    note();
    meter(n);
}
// Called before the block is released, while the allocator still knows its size.
void onRelease(const volatile void* p) {
    if (tMetered && p != nullptr && __sanitizer_get_ownership(p) != 0) {
        tLive -= static_cast<long long>(__sanitizer_get_allocated_size(p));
    }
}
[[maybe_unused]] const int gHooksInstalled = __sanitizer_install_malloc_and_free_hooks(&onAllocation, &onRelease);
} // namespace
#else
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);

void* malloc(size_t n) {
    note();
    meter(n);
    return __libc_malloc(n);
}
void* calloc(size_t count, size_t n) {
    note();
    meter(count * n);
    return __libc_calloc(count, n);
}
void* realloc(void* p, size_t n) {
    note();
    meter(n);
    return __libc_realloc(p, n);
}
} // extern "C"
#endif

extern "C" {
int pthread_mutex_lock(pthread_mutex_t* m) {
    noteLock();
    return nextDefinition(gMutexLock, "pthread_mutex_lock")(m);
}
int pthread_mutex_trylock(pthread_mutex_t* m) {
    noteLock();
    return nextDefinition(gMutexTrylock, "pthread_mutex_trylock")(m);
}
int pthread_rwlock_rdlock(pthread_rwlock_t* l) {
    noteLock();
    return nextDefinition(gRdlock, "pthread_rwlock_rdlock")(l);
}
int pthread_rwlock_wrlock(pthread_rwlock_t* l) {
    noteLock();
    return nextDefinition(gWrlock, "pthread_rwlock_wrlock")(l);
}
int pthread_rwlock_tryrdlock(pthread_rwlock_t* l) {
    noteLock();
    return nextDefinition(gTryRdlock, "pthread_rwlock_tryrdlock")(l);
}
int pthread_rwlock_trywrlock(pthread_rwlock_t* l) {
    noteLock();
    return nextDefinition(gTryWrlock, "pthread_rwlock_trywrlock")(l);
}
} // extern "C"

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocateOrNull(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocateOrNull(n); }
void* operator new(std::size_t n, std::align_val_t a) { return allocateAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return allocateAligned(n, a); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace kxtest {

void resetHeapPeak() {
    const long long held = gHeld.load(std::memory_order_relaxed);
    gHeldBase.store(held, std::memory_order_relaxed);
    gHeldPeak.store(held, std::memory_order_relaxed);
}

size_t heapPeakSinceReset() {
    const long long peak = gHeldPeak.load(std::memory_order_relaxed), base = gHeldBase.load(std::memory_order_relaxed);
    return peak > base ? static_cast<size_t>(peak - base) : 0;
}

size_t markedAllocations() { return gMarkedTotal.load(std::memory_order_relaxed); }
size_t markedLocks() { return gMarkedLocks.load(std::memory_order_relaxed); }
void markThreadNoAlloc(bool on) { tMarked = on; }
bool threadMarkedNoAlloc() { return tMarked; }

AllocationGuard::AllocationGuard() : start_(tCount), lockStart_(tLocks), wasMarked_(tMarked) { tMarked = true; }

AllocationGuard::~AllocationGuard() {
    tMarked = wasMarked_;
    const size_t n = tCount - start_;
    if (n != 0) {
        ADD_FAILURE() << n << " allocation(s) on a thread that must not allocate";
    }
    const size_t l = tLocks - lockStart_;
    if (l != 0) {
        ADD_FAILURE() << l << " lock call(s) on a thread that must not lock";
    }
}

size_t AllocationGuard::count() const { return tCount - start_; }
size_t AllocationGuard::locks() const { return tLocks - lockStart_; }

AllocationMeter::AllocationMeter()
    : start_(tBytes), largestBefore_(tLargest), liveBefore_(tLive), peakBefore_(tPeak), wasMetered_(tMetered) {
    tMetered = true;
    tLargest = 0;
    tPeak = tLive;
}

AllocationMeter::~AllocationMeter() {
    tMetered = wasMetered_;
    tLargest = std::max(tLargest, largestBefore_);
    tPeak = std::max(tPeak, peakBefore_);
}

size_t AllocationMeter::bytes() const { return tBytes - start_; }
size_t AllocationMeter::largest() const { return tLargest; }
size_t AllocationMeter::peak() const { return static_cast<size_t>(std::max(0LL, tPeak - liveBefore_)); }

bool AllocationMeter::peakKnown() {
#ifdef KX_ALLOCATOR_HOOKS
    return true;
#else
    return false;
#endif
}

} // namespace kxtest
