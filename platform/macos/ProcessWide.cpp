#include "ProcessWide.h"

#include <dlfcn.h>

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<void (*)(const char*)>::is_always_lock_free,
              "a signal handler reads the shared fields lock-free");

// The program makes its copy known under this name (the executables that link the
// platform export it); a plug-in bundle keeps its own copy local.
extern "C" __attribute__((visibility("default"))) macos::ProcessWide kx_platform_process_wide;
macos::ProcessWide kx_platform_process_wide;

namespace macos {
namespace {

ProcessWide* findProgramsOwn() {
    auto* found = static_cast<ProcessWide*>(::dlsym(RTLD_DEFAULT, "kx_platform_process_wide"));
    return found != nullptr && found->layout == kx_platform_process_wide.layout ? found : &kx_platform_process_wide;
}

// Found as the code is loaded (before the program's main, or as dlopen loads a plug-in),
// never first in a signal handler.
ProcessWide* const gShared = findProgramsOwn();

} // namespace

ProcessWide& processWide() { return gShared != nullptr ? *gShared : kx_platform_process_wide; }

} // namespace macos
