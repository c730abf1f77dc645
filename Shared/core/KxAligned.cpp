/*
 * Gets aligned blocks by asking malloc for extra room and rounding the address up. The helpers and
 * the class operators share one pair of functions, and blocks must go back through it, because
 * free needs the raw address.
 */
#include "KxAligned.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

void* _aligned_malloc_impl(std::size_t size, std::size_t alignment)
{
    // Alignment must be a power of two and leave room for the raw pointer word.
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return nullptr;
    // Rounding up start + alignment + 7 leaves at least 8 bytes in front for the raw pointer. With
    // alignment 16, a start of 4096 gives 4119, rounded down to 4112.
    const std::size_t slack = alignment + 7;
    if (size > std::numeric_limits<std::size_t>::max() - slack)
        return nullptr;
    void* raw = std::malloc(size + slack);
    if (!raw)
        return nullptr;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + slack) & ~static_cast<std::uintptr_t>(alignment - 1);
    void** slot = reinterpret_cast<void**>(aligned) - 1;
    *slot = raw;
    return reinterpret_cast<void*>(aligned);
}

void _aligned_free_impl(void* p)
{
    if (!p)
        return;
    std::free(*(static_cast<void**>(p) - 1));
}

void* KxAlocAligned(std::size_t bytes)
{
    return _aligned_malloc_impl(bytes, 16);
}

float* KxAlocAlignedKxFloat(std::size_t n)
{
    // Checked before multiplying, as a wrapped product would yield a block that is too small.
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(float))
        return nullptr;
    return static_cast<float*>(KxAlocAligned(n * sizeof(float)));
}

float* KxAlocAlignedFloat(std::size_t n)
{
    return KxAlocAlignedKxFloat(n);
}

void KxDeAlocAligned(void* p)
{
    _aligned_free_impl(p);
}

void* KxAligned::operator new(std::size_t size)
{
    void* p = _aligned_malloc_impl(size, 32);
    if (!p)
        throw std::bad_alloc();
    return p;
}

// Returns null on failure, so the new expression skips the constructor.
void* KxAligned::operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return _aligned_malloc_impl(size, 32);
}

void KxAligned::operator delete(void* p) noexcept
{
    _aligned_free_impl(p);
}

void KxAligned::operator delete(void* p, const std::nothrow_t&) noexcept
{
    _aligned_free_impl(p);
}
