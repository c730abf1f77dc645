// What the platform keeps once for the whole program, however many copies of its code
// the program holds. A plug-in bundle carries a copy of its own, local to it; every copy
// finds the program's through the dynamic linker as it is loaded, so that a hold of the
// stop signals in the plug-in is known to the program's handler, a problem with the
// settings that one copy has told of is not told again by another, and a test's hooks set
// in the program reach the plug-in's settings writes. A program that does not make its
// copy known (or a copy of another layout) leaves each copy to itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

namespace macos {

// How many different notices a run remembers having told; past that, a notice is told
// each time it comes.
inline constexpr int kToldNotices = 256;

struct ProcessWide {
    // Which layout the fields below have; another is not shared.
    int layout = 2;
    // How many holds of the stop signals live, and the signal that came during one (none
    // in a forked child as it begins).
    std::atomic<int> stopHolds{0};
    std::atomic<int> waitingStop{0};
    // [tests] Called with each settings temporary before its rename.
    std::atomic<void (*)(const char* temporary)> preferencesWriteHook{nullptr};
    // [tests] Called with each replaced file's path once its folder is flushed after the rename.
    std::atomic<void (*)(const char* path)> folderFlushHook{nullptr};
    // The notices told in this run, by a hash of their text (0: a free slot).
    std::atomic<std::uint64_t> toldNotices[kToldNotices]{};
};

// [any thread, signal handlers too] The program's one instance. It never allocates nor
// locks: the instance is found while the code is loaded.
ProcessWide& processWide();

// [any thread] Whether the notice `text` has not been told in this run yet, by any copy of
// the platform in the program; it counts as told from now on. Never allocates nor locks.
bool firstTellingInRun(std::string_view text);

} // namespace macos
