#include "StopSignals.h"

#include "ProcessWide.h"

#include <pthread.h>

namespace macos {
namespace {

constexpr int kFixedSignals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                                 SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGALRM, SIGTERM, SIGSTKFLT,
                                 SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};

// What a hold blocks: the stop signals, and SIGXFSZ, whose write fails while it is held.
sigset_t heldSignals() {
    sigset_t set = stopSignals();
    sigaddset(&set, SIGXFSZ);
    return set;
}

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

// The held signals `mask` lets through.
sigset_t openIn(const sigset_t& mask) {
    sigset_t open = heldSignals();
    for (int signal = 1; signal < NSIG; ++signal) {
        if (sigismember(&mask, signal) == 1) sigdelset(&open, signal);
    }
    return open;
}

// What this copy of the platform knows of the holds of one thread: a forked child, whose one
// thread is the one that forked, must let through what that thread's holds blocked.
struct ThisThread {
    int holds = 0;
    sigset_t openBeforeHolds{};
    sigset_t openBeforeFork{}; // what the fork's preparation blocked
};
thread_local ThisThread tThread;

// How many forks this copy has seen from the child's side: a hold made when it stood at
// another number was made by a process this one was forked from, and is not this one's to
// end. Written only in a newly forked child, whose one thread is the forking one.
unsigned long gForks = 0;

// A stop signal sent to the child before its holds are ended would find them still counted: the
// forking thread blocks the stop signals across the fork, and each side lets them through again.
void beforeFork() {
    const sigset_t stops = heldSignals();
    sigset_t before;
    ::pthread_sigmask(SIG_BLOCK, &stops, &before);
    tThread.openBeforeFork = openIn(before);
}

void inParentAfterFork() { ::pthread_sigmask(SIG_UNBLOCK, &tThread.openBeforeFork, nullptr); }

// The threads holding the signals live on in the parent alone, and the waiting signal is the
// parent's to act on. With several copies of the platform each lets through only what its own
// holds blocked, so the child ends with what the thread let through before any of them.
void inChildAfterFork() {
    ++gForks;
    ProcessWide& shared = processWide();
    shared.stopHolds.store(0);
    shared.waitingStop.store(0);
    if (tThread.holds > 0) ::pthread_sigmask(SIG_UNBLOCK, &tThread.openBeforeHolds, nullptr);
    tThread.holds = 0;
    ::pthread_sigmask(SIG_UNBLOCK, &tThread.openBeforeFork, nullptr);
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
    // Once for each copy of the platform, before its first hold; the dynamic linker forgets a
    // plug-in's along with its code when the plug-in is unloaded.
    static const bool endedInForkedChild = ::pthread_atfork(beforeFork, inParentAfterFork, inChildAfterFork) == 0;
    (void)endedInForkedChild;
    mFork = gForks;
    const sigset_t held = heldSignals();
    sigset_t before;
    ::pthread_sigmask(SIG_BLOCK, &held, &before);
    if (tThread.holds++ == 0) tThread.openBeforeHolds = openIn(before);
    processWide().stopHolds.fetch_add(1);
}

HeldStopSignals::~HeldStopSignals() {
    // A forked child that runs on into the end of a hold it inherited has nothing to end: its
    // holds were ended as it began, and its signal mask is its own now.
    if (mFork != gForks) return;
    ProcessWide& shared = processWide();
    // Holds of one thread may end in any order (a replacement outlived by the next one made):
    // only the last lets through what the thread let through before the first, so none ends
    // another's hold early and none leaves the signals blocked. A signal this thread held is
    // taken here, while the hold still counts: it waits.
    if (--tThread.holds == 0) ::pthread_sigmask(SIG_UNBLOCK, &tThread.openBeforeHolds, nullptr);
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
