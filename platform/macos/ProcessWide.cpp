#include "ProcessWide.h"

#include <dlfcn.h>

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<void (*)(const char*)>::is_always_lock_free &&
                  std::atomic<std::uint64_t>::is_always_lock_free,
              "a signal handler reads the shared fields lock-free, and copies share them without locks");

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

// FNV-1a: the same text gives the same number in every copy of the platform.
std::uint64_t textHash(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const char c : text) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
    }
    // 0 marks a free slot.
    return hash | 1u;
}

} // namespace

ProcessWide& processWide() { return gShared != nullptr ? *gShared : kx_platform_process_wide; }

bool firstTellingInRun(std::string_view text) {
    const std::uint64_t hash = textHash(text);
    auto& told = processWide().toldNotices;
    for (int probe = 0; probe < kToldNotices; ++probe) {
        auto& slot = told[(hash + static_cast<std::uint64_t>(probe)) % kToldNotices];
        std::uint64_t seen = slot.load(std::memory_order_acquire);
        if (seen == 0 && slot.compare_exchange_strong(seen, hash, std::memory_order_acq_rel)) {
            return true;
        }
        // Taken meanwhile by another thread or copy: by this very notice, or by another.
        if (seen == hash) {
            return false;
        }
    }
    return true;
}

} // namespace macos
