/*
 * Reads and writes the calling thread's floating-point control register, MXCSR on x86 and FPCR on
 * ARM64, as one 64-bit mode word. The constructor saves that word and the destructor writes it
 * back whole, so nested scopes must end in reverse order.
 */
#include "KxFlushToZero.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>

namespace {
constexpr std::uint64_t kFlushToZeroBit = 0x8000; // MXCSR FTZ
}

std::uint64_t KxFlushToZeroScope::currentMode() { return _mm_getcsr(); }

void KxFlushToZeroScope::setMode(std::uint64_t mode)
{
    _mm_setcsr(static_cast<unsigned>(mode));
}

#elif defined(__aarch64__)

namespace {
constexpr std::uint64_t kFlushToZeroBit = 1u << 24; // FPCR FZ
}

std::uint64_t KxFlushToZeroScope::currentMode()
{
    std::uint64_t fpcr;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(fpcr));
    return fpcr;
}

void KxFlushToZeroScope::setMode(std::uint64_t mode)
{
    __asm__ __volatile__("msr fpcr, %0" : : "r"(mode));
}

#else
#error "flush-to-zero control is written for x86 and ARM64"
#endif

KxFlushToZeroScope::KxFlushToZeroScope() : previous_(currentMode())
{
    // With the bit already set, the OR changes nothing, so nesting is harmless.
    setMode(previous_ | kFlushToZeroBit);
}

KxFlushToZeroScope::~KxFlushToZeroScope() { setMode(previous_); }

bool KxFlushToZeroScope::flushToZeroOn() { return (currentMode() & kFlushToZeroBit) != 0; }
