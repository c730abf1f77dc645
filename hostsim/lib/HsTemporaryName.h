// The temporary files of a run, known to a handler of every signal that would end
// the run by its default action (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1,
// SIGXCPU and the others): a run stopped by one of them removes every temporary file
// it made, then ends as the signal would have ended it, with the files it would have
// replaced as they were. A signal the run was started with ignored (nohup, a script's
// background job) stays ignored. The files are kept in a table of fixed size that the
// handler reads without allocating or locking, each as its folder's descriptor, its
// name there and its identity (device and inode), so that the handler removes only a
// file this run made, wherever the run's working folder has gone since; the handler
// calls nothing but fstatat, unlinkat, sigaction and raise, and reads and writes only
// lock-free atomics besides.
#pragma once

#include "StopSignals.h"

#include <csignal>
#include <string>
#include <sys/types.h>

namespace hostsim {

// The most temporary files a run holds at once.
constexpr int kMostTemporaries = 256;

// [main thread] Installs the handler for each of those signals whose action is the
// default. A file-size limit (SIGXFSZ) and a reader of the messages that goes away
// (SIGPIPE) would end the run with its outputs half put in place or not at all: left
// at their default, both are ignored instead, so that the write that meets them fails
// with its reason (an output's write fails the run, a message's is lost) and the run
// ends as its outputs do.
void installStopHandlers();

// The stop signals held back while it lives: blocked in this thread, and one that another
// thread of the program takes (the plug-in's own) waits too; either acts once it is gone,
// and once every other hold of the program is gone (the plug-in's settings store holds
// them while it puts its file in place).
class HsHeldSignals {
public:
    // [main thread]
    HsHeldSignals() = default;

private:
    macos::HeldStopSignals mHeld;
};

// A slot of the table for one temporary file, held for as long as this lives.
class HsTemporaryName {
public:
    HsTemporaryName() = default;
    ~HsTemporaryName();
    HsTemporaryName(const HsTemporaryName&) = delete;
    HsTemporaryName& operator=(const HsTemporaryName&) = delete;

    // [main thread] Takes a free slot before the file is made: false when the table is
    // full, and no file may be made then.
    bool reserve();
    // [main thread] The file just made, as `name` in the folder open as `folder`, with
    // its identity: from here on a stop signal removes it. Call it with the stop signals
    // held from before the file is made, so that none falls in between.
    void record(int folder, const std::string& name, dev_t device, ino_t inode);
    // [main thread] The file is renamed or removed: the handler leaves it alone, and the
    // slot is free again.
    void release();

private:
    int mSlot = -1;
};

} // namespace hostsim
