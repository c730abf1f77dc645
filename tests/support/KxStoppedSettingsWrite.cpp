#include "KxStoppedSettingsWrite.h"

#include "CFPreferences.h"
#include "StopSignals.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace kxtest {
namespace {

// What the write hook of the child does: the child's own copies, set before the write.
struct Stop {
    int signal = 0;
    bool otherThread = false;
    pthread_t other{};
    int broken = -1; // readable once a handler broke the other thread's wait
};
Stop gStop;

void stopTheWrite(const char*) {
    macos::setPreferencesWriteHook(nullptr);
    if (!gStop.otherThread) {
        ::raise(gStop.signal);
        return;
    }
    ::pthread_kill(gStop.other, gStop.signal);
    pollfd done{gStop.broken, POLLIN, 0};
    ::poll(&done, 1, 10000);
}

extern "C" void endWhenLetGo(int signal) {
    if (!macos::stopSignalMayAct(signal)) return;
    std::signal(signal, SIG_DFL);
    ::raise(signal);
}

} // namespace

void handleStopWhenLetGo(int signal) {
    struct sigaction action {};
    action.sa_handler = endWhenLetGo;
    action.sa_mask = macos::stopSignals();
    ::sigaction(signal, &action, nullptr);
}

ChildResult writeSettingsStoppedBy(int signal, bool otherThread, const std::function<void()>& prepare,
                                   const std::function<bool()>& write) {
    return runInChild([&](std::string& report) {
        // The child stands for a program started from a terminal. One that a shell which is
        // not interactive starts in the background inherits SIGINT ignored, and a program that
        // leaves an ignored stop signal ignored (as hostsim does) would never see it.
        std::signal(signal, SIG_DFL);
        if (prepare) prepare();
        // The other thread waits for the write to end, and tells each time a handler
        // broke its wait.
        int wake[2] = {}, broken[2] = {};
        if (::pipe(wake) != 0 || ::pipe(broken) != 0) return 90;
        std::thread other([&] {
            char byte = 0;
            while (::read(wake[0], &byte, 1) < 0 && errno == EINTR) (void)!::write(broken[1], &byte, 1);
        });
        gStop = {signal, otherThread, other.native_handle(), broken[0]};
        macos::setPreferencesWriteHook(stopTheWrite);
        const bool written = write();
        (void)!::write(wake[1], "", 1);
        other.join();
        report = written ? "written" : "not written";
        return 0;
    });
}

} // namespace kxtest
