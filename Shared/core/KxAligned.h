// Aligned heap blocks for vector-friendly audio buffers and for DSP objects that
// need 32-byte alignment. The raw heap pointer is kept in the machine word just
// in front of the aligned address, so a block is freed from its aligned address alone.
#pragma once

#include <cstddef>
#include <new>

// [any thread] Not for the audio thread once processing runs (they call the heap).
// size bytes aligned to alignment (a power of two, at least 8); null when the heap
// refuses or the alignment is unusable. The block is not cleared.
void* _aligned_malloc_impl(std::size_t size, std::size_t alignment);
// Frees a block of this family; null does nothing.
void _aligned_free_impl(void* p);

// The 16-byte family: bytes + 23 are requested from the heap.
void* KxAlocAligned(std::size_t bytes);
float* KxAlocAlignedKxFloat(std::size_t n);
float* KxAlocAlignedFloat(std::size_t n);
void KxDeAlocAligned(void* p);

// Empty base of objects that must live 32-byte aligned. `new` and `delete` of a
// derived object go through the aligned allocator, so owners need no special code;
// placement new stays available for owners that allocate the block themselves.
class KxAligned {
public:
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void* operator new(std::size_t, void* where) noexcept { return where; }
    static void operator delete(void* p) noexcept;
    static void operator delete(void* p, const std::nothrow_t&) noexcept;
    static void operator delete(void*, void*) noexcept {}
};
