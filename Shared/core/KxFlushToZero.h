// Keeps recursive filters out of denormal arithmetic for the length of one audio
// block: switches the processor's flush-to-zero mode on and puts the previous
// floating-point mode back when it goes out of scope. The audio path takes one
// per block; nothing else touches the floating-point mode.
#pragma once

#include <cstdint>

class KxFlushToZeroScope {
public:
    // [audio thread] no allocation, no system call. Sets flush-to-zero and
    // leaves every other bit of the mode (denormals-are-zero included) alone.
    KxFlushToZeroScope();
    // [audio thread] restores the whole mode that was in force before.
    ~KxFlushToZeroScope();
    KxFlushToZeroScope(const KxFlushToZeroScope&) = delete;
    KxFlushToZeroScope& operator=(const KxFlushToZeroScope&) = delete;

    // [any thread] the calling thread's mode word and whether flush-to-zero is on.
    static std::uint64_t currentMode();
    static bool flushToZeroOn();
    // [any thread] replaces the calling thread's mode word (tests set a known mode).
    static void setMode(std::uint64_t mode);

private:
    std::uint64_t previous_;
};
