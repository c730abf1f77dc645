// Growable audio array whose buffer registers itself with the instance's memory
// registry, so a memory reset silences it. It never shrinks: tempo changes that
// shorten a loop keep the storage and only a growth allocates.
#pragma once

#include "KxAligned.h"
#include "KxMemoryManager.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <new>
#include <type_traits>

template <class T>
class KxArray {
    static_assert(std::is_trivially_copyable_v<T>, "aligned blocks run no constructors");

public:
    KxArray() = default;
    KxArray(const KxArray&) = delete;
    KxArray& operator=(const KxArray&) = delete;
    ~KxArray() { release(); }

    // [main thread, or audio thread inside onBPMChange] Allocates.
    // Drops the old buffer, then holds n zeroed elements. When the heap refuses,
    // the array is left empty and nothing is registered.
    void alloc(std::size_t n)
    {
        release();
        T* fresh = allocate(n);
        if (!fresh)
            return;
        std::fill_n(fresh, n, T());
        adopt(fresh, n);
    }

    // [main thread, or audio thread inside onBPMChange] Allocates only to grow.
    // Within the capacity only the size changes; a growth keeps the old
    // elements and zeroes the new ones.
    void resize(std::size_t n)
    {
        if (capacity == 0) {
            alloc(n);
            return;
        }
        if (n <= capacity) {
            size = n;
            return;
        }
        T* fresh = allocate(n);
        if (!fresh) {
            release();
            return;
        }
        std::copy_n(data, capacity, fresh);
        std::fill_n(fresh + capacity, n - capacity, T());
        release();
        adopt(fresh, n);
    }

    T& operator[](std::size_t i) { return data[i]; }
    const T& operator[](std::size_t i) const { return data[i]; }

    KxMemoryManager* memoryManager = nullptr;
    T* data = nullptr;
    std::size_t capacity = 0;
    std::size_t size = 0;
    bool registered = false;
    bool aligned = false;

private:
    // How the current buffer was obtained, so that flags changed by the owner
    // afterwards cannot make it freed or unregistered the wrong way.
    bool heldAligned_ = false;
    KxMemoryManager* heldRegistry_ = nullptr;

    T* allocate(std::size_t n) const
    {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T))
            return nullptr;
        if (aligned)
            return static_cast<T*>(KxAlocAligned(n * sizeof(T)));
        return new (std::nothrow) T[n];
    }

    void adopt(T* fresh, std::size_t n)
    {
        data = fresh;
        capacity = n;
        size = n;
        heldAligned_ = aligned;
        heldRegistry_ = registered ? memoryManager : nullptr;
        if (heldRegistry_)
            heldRegistry_->addResetMemory(data, n * sizeof(T));
    }

    // Unregisters and frees the buffer the way it was allocated.
    void release()
    {
        if (data) {
            if (heldRegistry_)
                heldRegistry_->removeResetMemory(data);
            if (heldAligned_)
                KxDeAlocAligned(data);
            else
                delete[] data;
        }
        heldRegistry_ = nullptr;
        data = nullptr;
        capacity = 0;
        size = 0;
    }
};
