// Every form of operator new and delete that this program does not leave to the
// library goes through malloc and free here, counted by the size the allocator gives.
// The aligned forms keep the library's own pair and are not counted.
#include "HsHeapPeak.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

std::atomic<std::size_t> gHeld{0};
std::atomic<std::size_t> gPeak{0};
std::atomic<std::size_t> gBase{0};

void* take(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        return nullptr;
    }
    const std::size_t held = gHeld.fetch_add(malloc_usable_size(block), std::memory_order_relaxed) +
                             malloc_usable_size(block);
    std::size_t peak = gPeak.load(std::memory_order_relaxed);
    while (held > peak && !gPeak.compare_exchange_weak(peak, held, std::memory_order_relaxed)) {
    }
    return block;
}

void give(void* block) noexcept {
    if (block != nullptr) {
        gHeld.fetch_sub(malloc_usable_size(block), std::memory_order_relaxed);
        std::free(block);
    }
}

void* takeOrThrow(std::size_t size) {
    void* block = take(size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

} // namespace

void* operator new(std::size_t size) { return takeOrThrow(size); }
void* operator new[](std::size_t size) { return takeOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return take(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return take(size); }
void operator delete(void* block) noexcept { give(block); }
void operator delete[](void* block) noexcept { give(block); }
void operator delete(void* block, std::size_t) noexcept { give(block); }
void operator delete[](void* block, std::size_t) noexcept { give(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { give(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { give(block); }

namespace hstest {

void resetHeapPeak() {
    const std::size_t held = gHeld.load(std::memory_order_relaxed);
    gBase.store(held, std::memory_order_relaxed);
    gPeak.store(held, std::memory_order_relaxed);
}

std::size_t heapPeakSinceReset() {
    const std::size_t peak = gPeak.load(std::memory_order_relaxed), base = gBase.load(std::memory_order_relaxed);
    return peak > base ? peak - base : 0;
}

} // namespace hstest
