#include "HsTemporaryName.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace hostsim {
namespace {

// A slot is free, being filled (the handler passes it by), or holds a live name.
enum SlotState : int { kFree = 0, kFilling = 1, kLive = 2 };

struct Slot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX] = {};
};
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the slots' states lock-free");

Slot gSlots[kMostTemporaries];

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void removeTemporariesAndEnd(int signal) {
    const int saved = errno;
    for (Slot& slot : gSlots) {
        if (slot.state.load(std::memory_order_acquire) == kLive) {
            ::unlink(slot.path);
        }
    }
    // The signal is held back until the handler returns; then its default action ends
    // the program.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    ::sigaction(signal, &plain, nullptr);
    ::raise(signal);
    errno = saved;
}

// Each time, for a signal whose action may have been set back to the default since.
void installHandlers() {
    // A file-size limit (a shell's `ulimit -f`) would end the run by SIGXFSZ with its
    // temporaries in place; ignored, the write fails ("File too large") and the run
    // removes them and says so, as on a full disk.
    struct sigaction sizeLimit {};
    if (::sigaction(SIGXFSZ, nullptr, &sizeLimit) == 0 && (sizeLimit.sa_flags & SA_SIGINFO) == 0 &&
        sizeLimit.sa_handler == SIG_DFL) {
        std::signal(SIGXFSZ, SIG_IGN);
    }
    for (const int signal : kSignals) {
        struct sigaction now {};
        if (::sigaction(signal, nullptr, &now) != 0 || (now.sa_flags & SA_SIGINFO) != 0 ||
            now.sa_handler != SIG_DFL) {
            continue;
        }
        struct sigaction handler {};
        handler.sa_handler = removeTemporariesAndEnd;
        sigemptyset(&handler.sa_mask);
        for (const int other : kSignals) {
            sigaddset(&handler.sa_mask, other);
        }
        ::sigaction(signal, &handler, nullptr);
    }
}

} // namespace

HsTemporaryName::HsTemporaryName(const std::string& path) {
    installHandlers();
    // The handler may run after the program has changed its working folder.
    std::error_code failed;
    const std::string absolute = std::filesystem::absolute(path, failed).string();
    if (failed || absolute.size() >= PATH_MAX) {
        return;
    }
    for (int i = 0; i < kMostTemporaries; ++i) {
        int expected = kFree;
        if (gSlots[i].state.compare_exchange_strong(expected, kFilling, std::memory_order_acq_rel)) {
            std::memcpy(gSlots[i].path, absolute.c_str(), absolute.size() + 1);
            gSlots[i].state.store(kLive, std::memory_order_release);
            mSlot = i;
            return;
        }
    }
}

HsTemporaryName::~HsTemporaryName() { release(); }

void HsTemporaryName::release() {
    if (mSlot >= 0) {
        gSlots[mSlot].state.store(kFree, std::memory_order_release);
        mSlot = -1;
    }
}

} // namespace hostsim
