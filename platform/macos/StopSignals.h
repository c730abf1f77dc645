// The signals that stop a program, and holding them off across a step that must not be
// cut in two: a new file made and renamed into place. A program that cleans up when it
// is stopped (hostsim removes its temporary files) asks, in its handler, whether the
// signal may act now: while any thread of the program holds the signals, the signal
// waits, whichever thread took it, and the last hold to end raises it once more in its
// own thread. A program with no such handler is stopped as before; the holding thread
// itself only takes a signal once its step is done. A forked child, whose only thread is
// the one that forked, begins with no hold: the holds of the parent's threads do not
// reach it, and the thread lets through what it let through before its own holds.
#pragma once

#include <csignal>

namespace macos {

// [any thread] Every signal that a program may catch and whose default action ends it,
// but for SIGPIPE and SIGXFSZ, which a program that cleans up ignores instead (their
// writes fail and say so).
sigset_t stopSignals();

// Holds the stop signals while it lives: blocked in this thread, and waiting when another
// thread's handler asks stopSignalMayAct. Holds nest, within a thread and across threads,
// and a thread's holds may end in any order: its last lets the signals through again. A
// hold ends in the thread that made it.
// Only the process that made a hold ends it: in a forked child its end does nothing.
// SIGXFSZ, which a write past the file-size limit sends its own thread, is held with them:
// the write fails with EFBIG instead of the program ending with the step half done, and at
// the hold's end the signal acts as the program set it (its default action ends the
// program then, a handler runs, and one that asks stopSignalMayAct is answered as for a
// stop signal; ignored, it is lost).
class HeldStopSignals {
public:
    // [any thread]
    HeldStopSignals();
    // [any thread] The last hold of the program to end raises a waiting signal again, in
    // this thread, whose handler then acts on it.
    ~HeldStopSignals();
    HeldStopSignals(const HeldStopSignals&) = delete;
    HeldStopSignals& operator=(const HeldStopSignals&) = delete;

private:
    unsigned long mFork; // which process made it, as this copy of the platform counts forks
};

// [signal handler] For a program's handler of a stop signal, before it acts: true when
// no hold lives and this handler is the one to act; false when the signal is left to
// wait for the last hold's end (the handler then returns at once). Calls nothing and
// touches only lock-free atomics.
bool stopSignalMayAct(int signal);

} // namespace macos
