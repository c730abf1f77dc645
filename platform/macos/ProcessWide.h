// What the platform keeps once for the whole program, however many copies of its code
// the program holds. A plug-in bundle carries a copy of its own, local to it; every copy
// finds the program's through the dynamic linker as it is loaded, so that a hold of the
// stop signals in the plug-in is known to the program's handler, and a test's hook set in
// the program reaches the plug-in's settings writes. A program that does not make its
// copy known (or a copy of another layout) leaves each copy to itself.
#pragma once

#include <atomic>

namespace macos {

struct ProcessWide {
    // Which layout the fields below have; another is not shared.
    int layout = 1;
    // How many holds of the stop signals live, and the signal that came during one (none
    // in a forked child as it begins).
    std::atomic<int> stopHolds{0};
    std::atomic<int> waitingStop{0};
    // [tests] Called with each settings temporary before its rename.
    std::atomic<void (*)(const char* temporary)> preferencesWriteHook{nullptr};
};

// [any thread, signal handlers too] The program's one instance. It never allocates nor
// locks: the instance is found while the code is loaded.
ProcessWide& processWide();

} // namespace macos
