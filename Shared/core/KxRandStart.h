// The step of the library's shared linear congruential generator KxLIB::randStart,
// used by zone lanes and step tables to draw random patterns.
#pragma once

#include <atomic>
#include <cstdint>

#include "KxLIB.h"

// r <- (r * 16807 + 2201717, wrapping in 32 bits, taken as signed) % (2^31 - 1); the
// remainder keeps the dividend's sign, so the generator also yields negative values.
constexpr int kxNextRandStart(int r)
{
    const auto wrapped = static_cast<int32_t>(static_cast<uint32_t>(r) * 16807u + 2201717u);
    return wrapped % 2147483647;
}

// [main thread] Advances the shared state once and returns the new value.
inline int kxAdvanceRandStart()
{
    int r = KxLIB::randStart.load(std::memory_order_relaxed);
    while (!KxLIB::randStart.compare_exchange_weak(r, kxNextRandStart(r), std::memory_order_relaxed)) {
    }
    return kxNextRandStart(r);
}
