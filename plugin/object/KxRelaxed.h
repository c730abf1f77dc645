// Loads and stores of the plain members that the parameter entry shares between the main
// thread, the program-change loader and the audio thread. Each is a single relaxed atomic
// access of a 32-bit value: what a plain store would be on the machine, without making the
// sharing a data race in the language.
#pragma once

#include "KxShared.h"

#include <atomic>
#include <type_traits>

namespace kxr {

// [any thread]
template <class T>
inline T get(const T& member)
{
    return std::atomic_ref<T>(const_cast<T&>(member)).load(std::memory_order_relaxed);
}

// [any thread]
template <class T>
inline void put(T& member, std::type_identity_t<T> value)
{
    std::atomic_ref<T>(member).store(value, std::memory_order_relaxed);
}

// Members that are shared values by type already. [any thread]
template <class T>
inline T get(const KxShared<T>& member)
{
    return member.load();
}

template <class T>
inline void put(KxShared<T>& member, std::type_identity_t<T> value)
{
    member.store(value);
}

// A switch or button: its raw value, then the state as float and as int. [any thread]
template <class Switch>
inline void putState(Switch& s, float value, int state)
{
    put(s.value, value);
    put(s.stateF, static_cast<float>(state));
    put(s.state, state);
}

// A change detector: when value differs from the last value seen, both the detector and
// the value taken become it. One that has seen nothing holds a value no input takes. [any thread]
inline void takeIfChanged(float value, float& seen, float& taken)
{
    if (value != get(seen)) {
        put(seen, value);
        put(taken, value);
    }
}

} // namespace kxr
