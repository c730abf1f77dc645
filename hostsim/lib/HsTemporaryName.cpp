#include "HsTemporaryName.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace hostsim {
namespace {

// A slot is free, reserved or being filled (the handler passes it by), or holds a file.
enum SlotState : int { kFree = 0, kTaken = 1, kLive = 2 };

struct Slot {
    std::atomic<int> state{kFree};
    int folder = -1;
    dev_t device = 0;
    ino_t inode = 0;
    char name[NAME_MAX + 1] = {};
};
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the slots' states lock-free");

Slot gSlots[kMostTemporaries];

// Every signal that can be caught and whose default action ends the process, but for
// SIGPIPE and SIGXFSZ, which are ignored instead (installStopHandlers).
template <typename Each>
void forEachStopSignal(Each each) {
    const sigset_t set = macos::stopSignals();
    for (int signal = 1; signal < NSIG; ++signal) {
        if (sigismember(&set, signal) == 1) {
            each(signal);
        }
    }
}

bool atDefault(int signal) {
    struct sigaction now {};
    return ::sigaction(signal, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == SIG_DFL;
}

// Removes every temporary file this run made, then ends the program as `signal` would.
void removeTemporariesAndEnd(int signal) {
    for (Slot& slot : gSlots) {
        if (slot.state.load(std::memory_order_acquire) != kLive) {
            continue;
        }
        // Only the file this run made: another one may stand at the name by now.
        struct stat status {};
        if (::fstatat(slot.folder, slot.name, &status, AT_SYMLINK_NOFOLLOW) == 0 && status.st_dev == slot.device &&
            status.st_ino == slot.inode) {
            ::unlinkat(slot.folder, slot.name, 0);
        }
    }
    // Raised in a handler, the signal is held back until the handler returns; then its
    // default action ends the program.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    ::sigaction(signal, &plain, nullptr);
    ::raise(signal);
}

// While files are being made or put in place, a stop signal is held back: blocked in the
// thread doing it, and left for it to act on when another thread of the program (the
// plug-in's own) takes the signal (macos::HeldStopSignals). The hold that ends last raises
// the waiting signal again, and this handler then ends the program.

// A fault of the thread itself, which cannot wait for its return.
bool isFault(int signal) {
    return signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE || signal == SIGTRAP ||
           signal == SIGSYS || signal == SIGABRT;
}

extern "C" void onStopSignal(int signal) {
    const int saved = errno;
    if (!isFault(signal) && !macos::stopSignalMayAct(signal)) {
        errno = saved;
        return;
    }
    removeTemporariesAndEnd(signal);
    errno = saved;
}

} // namespace

// Each time, for a signal whose action may have been set back to the default since.
void installStopHandlers() {
    for (const int ignored : {SIGXFSZ, SIGPIPE}) {
        if (atDefault(ignored)) {
            std::signal(ignored, SIG_IGN);
        }
    }
    struct sigaction handler {};
    handler.sa_handler = onStopSignal;
    // One signal's removal is not broken into by another's.
    handler.sa_mask = macos::stopSignals();
    forEachStopSignal([&handler](int signal) {
        if (atDefault(signal)) {
            ::sigaction(signal, &handler, nullptr);
        }
    });
}

HsTemporaryName::~HsTemporaryName() { release(); }

bool HsTemporaryName::reserve() {
    if (mSlot >= 0) {
        return true;
    }
    for (int i = 0; i < kMostTemporaries; ++i) {
        int expected = kFree;
        if (gSlots[i].state.compare_exchange_strong(expected, kTaken, std::memory_order_acq_rel)) {
            mSlot = i;
            return true;
        }
    }
    return false;
}

void HsTemporaryName::record(int folder, const std::string& name, dev_t device, ino_t inode) {
    if (mSlot < 0 || name.size() >= sizeof gSlots[mSlot].name) {
        return;
    }
    Slot& slot = gSlots[mSlot];
    slot.folder = folder;
    slot.device = device;
    slot.inode = inode;
    std::memcpy(slot.name, name.c_str(), name.size() + 1);
    slot.state.store(kLive, std::memory_order_release);
}

void HsTemporaryName::release() {
    if (mSlot >= 0) {
        gSlots[mSlot].state.store(kFree, std::memory_order_release);
        mSlot = -1;
    }
}

} // namespace hostsim
