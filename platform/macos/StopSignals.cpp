#include "StopSignals.h"

#include "ProcessWide.h"

#include <pthread.h>

namespace macos {
namespace {

constexpr int kFixedSignals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                                 SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGALRM, SIGTERM, SIGSTKFLT,
                                 SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};

// Raised with only that signal let through, so that it reaches this thread's handler
// before raise returns even where the thread held it before the hold began.
void raiseHere(int signal) {
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigset_t before;
    ::pthread_sigmask(SIG_UNBLOCK, &only, &before);
    ::raise(signal);
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

} // namespace

sigset_t stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kFixedSignals) {
        sigaddset(&set, signal);
    }
    // The real-time signals end a program too; their range is the C library's to say.
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
        sigaddset(&set, signal);
    }
    return set;
}

HeldStopSignals::HeldStopSignals() {
    const sigset_t held = stopSignals();
    ::pthread_sigmask(SIG_BLOCK, &held, &mBefore);
    processWide().stopHolds.fetch_add(1);
}

HeldStopSignals::~HeldStopSignals() {
    ProcessWide& shared = processWide();
    // A signal this thread held is taken here, while the hold still counts: it waits.
    ::pthread_sigmask(SIG_SETMASK, &mBefore, nullptr);
    if (shared.stopHolds.fetch_sub(1) == 1) {
        if (const int waiting = shared.waitingStop.exchange(0); waiting != 0) {
            raiseHere(waiting);
        }
    }
}

bool stopSignalMayAct(int signal) {
    ProcessWide& shared = processWide();
    shared.waitingStop.store(signal);
    // With no hold, this handler acts unless another took the signal over meanwhile.
    return shared.stopHolds.load() == 0 && shared.waitingStop.exchange(0) != 0;
}

} // namespace macos
