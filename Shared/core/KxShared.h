// A plain value that one thread writes while others read it: parameter values and
// what is derived from them the moment they arrive (the host's thread, the preset
// loader and the audio thread's modulation all write them, the audio thread reads
// them). Every load and store is one relaxed atomic access, which on the machine is
// the plain load or store it replaces, so the arithmetic and the sound stay as they
// were while the sharing stops being a data race. Nothing is ordered by it: whatever
// must be seen together is handed over under the engine's lock handshake.
#pragma once

#include <atomic>
#include <type_traits>

template <class T>
class KxShared {
    static_assert(std::is_trivially_copyable_v<T> && std::atomic_ref<T>::is_always_lock_free,
                  "a shared value must be one lock-free word");

public:
    constexpr KxShared() noexcept : value_{} {}
    constexpr KxShared(T v) noexcept : value_(v) {}  // NOLINT: reads as the plain value it stands for
    KxShared(const KxShared& other) noexcept : value_(other.load()) {}
    KxShared& operator=(const KxShared& other) noexcept {
        store(other.load());
        return *this;
    }
    KxShared& operator=(T v) noexcept {
        store(v);
        return *this;
    }

    // [any thread]
    T load() const noexcept { return std::atomic_ref<T>(const_cast<T&>(value_)).load(std::memory_order_relaxed); }
    // [any thread]
    void store(T v) noexcept { std::atomic_ref<T>(value_).store(v, std::memory_order_relaxed); }
    operator T() const noexcept { return load(); }  // NOLINT

    // Read-modify-write for the one thread that owns the value at that moment (a ramp
    // stepping on the audio thread); not atomic as a whole.
    KxShared& operator+=(T v) noexcept {
        store(load() + v);
        return *this;
    }
    KxShared& operator-=(T v) noexcept {
        store(load() - v);
        return *this;
    }
    KxShared& operator*=(T v) noexcept {
        store(load() * v);
        return *this;
    }

private:
    alignas(std::atomic_ref<T>::required_alignment) T value_;
};
