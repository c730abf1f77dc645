// A child forked while the stop signals are held begins with no hold: the threads that held
// them stay behind in the parent, so the child ends on SIGTERM whichever thread held, with a
// handler that asks whether it may act or none, also when it runs on into the end of the holds
// it was forked in; the parent's holds stand as they were. The plug-in bundle's own copy of
// the platform does the same for its holds, and forgets it when the bundle is unloaded.
#include "CFPreferences.h"
#include "FakeAAXBundleSettings.h"
#include "FakeAAXEffect.h"
#include "KxChildProcess.h"
#include "KxStoppedSettingsWrite.h"
#include "KxTestHome.h"
#include "ProcessWide.h"
#include "StopSignals.h"
#include "host/AAXHostLibrary.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <dlfcn.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

struct Pipe {
    int read = -1, write = -1;
    Pipe() {
        int fds[2];
        if (::pipe(fds) == 0) {
            read = fds[0];
            write = fds[1];
        }
    }
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    void closeRead() {
        if (read >= 0) ::close(read);
        read = -1;
    }
    void closeWrite() {
        if (write >= 0) ::close(write);
        write = -1;
    }
};

void writeText(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

// Everything written until every writer has closed.
std::string readAll(int fd) {
    std::string text;
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return text;
        text.append(buffer, static_cast<size_t>(n));
    }
}

// Waits for a byte on the pipe, through the signal handlers that break the wait.
void awaitByte(int fd) {
    char byte = 0;
    while (::read(fd, &byte, 1) < 0 && errno == EINTR) {
    }
}

// A hold of the stop signals in a thread of its own, from its construction to end().
class HeldByAnotherThread {
public:
    HeldByAnotherThread()
        : mThread([this] {
              const macos::HeldStopSignals hold;
              writeText(mHeld.write, "h");
              awaitByte(mRelease.read);
          }) {
        awaitByte(mHeld.read);
    }
    ~HeldByAnotherThread() { end(); }
    void end() {
        if (!mThread.joinable()) return;
        writeText(mRelease.write, "r");
        mThread.join();
    }

private:
    Pipe mHeld, mRelease;
    std::thread mThread;
};

// How many holds the program counts, and whether this thread blocks SIGTERM.
std::string holdFacts() {
    sigset_t mask;
    ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    return "holds " + std::to_string(macos::processWide().stopHolds.load()) + ", SIGTERM " +
           (sigismember(&mask, SIGTERM) == 1 ? "blocked" : "let through");
}

// [in the program] Forks a child that runs `inChild`, tells what it holds and waits for a
// signal; sends it SIGTERM once it has told (or `atOnce`, the moment it is forked) and waits
// for its end. What the child told, and how it ended.
std::string forkAndStop(const std::function<void()>& inChild, bool atOnce = false) {
    Pipe ready, alive;
    const pid_t child = ::fork();
    if (child < 0) return "fork failed";
    if (child == 0) {
        // The write end of `alive` closes only as the child ends.
        ready.closeRead();
        alive.closeRead();
        if (inChild) inChild();
        writeText(ready.write, holdFacts());
        ready.closeWrite();
        for (;;) ::pause();
    }
    if (atOnce) ::kill(child, SIGTERM);
    ready.closeWrite();
    alive.closeWrite();
    std::string facts = atOnce ? std::string() : readAll(ready.read);
    if (!atOnce) ::kill(child, SIGTERM);
    // A child that the signal does not end is ended by the test, not waited for in vain.
    pollfd gone{alive.read, POLLIN, 0};
    int polled = 0;
    do {
        polled = ::poll(&gone, 1, 10000);
    } while (polled < 0 && errno == EINTR);
    if (polled != 1) {
        facts += ", still running after SIGTERM";
        ::kill(child, SIGKILL);
    }
    int status = 0;
    pid_t got = 0;
    do {
        got = ::waitpid(child, &status, 0);
    } while (got < 0 && errno == EINTR);
    if (got != child) return facts + ", not waited for";
    if (WIFSIGNALED(status)) return facts + ", ended by signal " + std::to_string(WTERMSIG(status));
    return facts + ", exited with " + std::to_string(WEXITSTATUS(status));
}

// The program a test runs in a child of its own, which the signals may end: its report is
// what it wrote to `facts` before it ended.
struct Program {
    kxtest::ChildResult end;
    std::string facts;
};

Program runProgram(const std::function<void(int facts)>& body) {
    Pipe facts;
    kxtest::StartedChild started = kxtest::startChild([&](std::string&) {
        facts.closeRead();
        body(facts.write);
        return 0;
    });
    facts.closeWrite();
    Program program;
    program.facts = readAll(facts.read);
    program.end = kxtest::finishChild(started);
    return program;
}

const std::string kChildEnds = "holds 0, SIGTERM let through, ended by signal 15";

} // namespace

TEST(StopSignalsInAForkedChild, AChildForkedDuringAHoldEndsOnSIGTERMAndTheParentsHoldStands) {
    struct Case {
        const char* name;
        bool handler;           // the program's handler asks stopSignalMayAct
        bool forkingThreadHolds; // else another thread holds while the main thread forks
        bool childEndsTheHolds; // the child runs on into the end of the holds it was forked in
        const char* parent;     // what the parent holds after the child's end
        int parentEnd;          // the signal that ends the parent once its holds end, 0 for none
    };
    const Case cases[] = {
        {"another thread holds, with a handler", true, false, false,
         "holds 1, SIGTERM let through, running after its own SIGTERM", SIGTERM},
        {"another thread holds, no handler", false, false, false, "holds 1, SIGTERM let through", 0},
        {"the forking thread holds, with a handler", true, true, false,
         "holds 2, SIGTERM blocked, running after its own SIGTERM", SIGTERM},
        {"the forking thread holds, no handler", false, true, false,
         "holds 2, SIGTERM blocked, running after its own SIGTERM", SIGTERM},
        {"the child ends the holds it was forked in, with a handler", true, true, true,
         "holds 2, SIGTERM blocked, running after its own SIGTERM", SIGTERM},
        {"the child ends the holds it was forked in, no handler", false, true, true,
         "holds 2, SIGTERM blocked, running after its own SIGTERM", SIGTERM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A save of the bytes the file holds writes nothing: each case's is the first.
        std::filesystem::remove(macos::preferencesFile(fakeaax::kEffectID));
        const Program program = runProgram([&c](int facts) {
            if (c.handler) kxtest::handleStopWhenLetGo(SIGTERM);
            if (!c.forkingThreadHolds) {
                HeldByAnotherThread other;
                std::string told = "child: " + forkAndStop({}) + "\nparent: " + holdFacts();
                // With a handler, the parent's own SIGTERM waits for the other thread's hold.
                if (c.handler) {
                    ::raise(SIGTERM);
                    told += ", running after its own SIGTERM";
                }
                writeText(facts, told + "\n");
                other.end();
                return;
            }
            // Nested, so that a child ending them would re-block at the inner one's end.
            std::optional<macos::HeldStopSignals> outer, inner;
            outer.emplace();
            inner.emplace();
            std::string told = "child: " + forkAndStop([&] {
                                   if (c.childEndsTheHolds) {
                                       inner.reset();
                                       outer.reset();
                                   }
                               }) +
                               "\nparent: " + holdFacts();
            ::raise(SIGTERM);
            told += ", running after its own SIGTERM";
            writeText(facts, told + "\n");
            inner.reset();
            outer.reset();
        });
        EXPECT_EQ(program.facts, "child: " + kChildEnds + "\nparent: " + c.parent + "\n");
        EXPECT_EQ(program.end.signal, c.parentEnd) << program.end.report;
        if (c.parentEnd == 0) {
            EXPECT_EQ(program.end.exitCode, 0);
        }
    }
}

// A stop signal sent the moment the child is forked, perhaps before the child has put the
// parent's holds behind it, still ends it: the child takes no stop signal until then.
TEST(StopSignalsInAForkedChild, AChildStoppedTheMomentItIsForkedEnds) {
    constexpr int kChildren = 50;
    const Program program = runProgram([](int facts) {
        kxtest::handleStopWhenLetGo(SIGTERM);
        HeldByAnotherThread other;
        std::string told;
        for (int n = 0; n < kChildren; ++n) {
            const std::string end = forkAndStop({}, true);
            if (end != ", ended by signal 15") {
                told += "child " + std::to_string(n) + end + "\n";
                break;
            }
        }
        writeText(facts, told + "done\n");
    });
    EXPECT_EQ(program.facts, "done\n");
}

namespace {

// What the settings write's hook does: the program's copies, set before the write.
struct DuringWrite {
    bool writingThreadForks = false;
    int go = -1, done = -1; // the other thread's pipes: fork now, and it has
    std::string told;
};
DuringWrite gDuringWrite;

void forkDuringTheWrite(const char*) {
    macos::setPreferencesWriteHook(nullptr);
    if (gDuringWrite.writingThreadForks) {
        gDuringWrite.told = "child: " + forkAndStop({}) + "\nwriter: " + holdFacts();
        return;
    }
    writeText(gDuringWrite.go, "g");
    awaitByte(gDuringWrite.done);
}

// The bundle keeps its gain (its copy of the platform holds the stop signals meanwhile): true
// when its settings file is there.
bool bundleWritesItsSettings() {
    return fakeaax::bundleKeepsItsGain() && kxtest::fileExists(macos::preferencesFile(fakeaax::kEffectID));
}

class StopSignalsInAForkedChildOfTheBundle : public kxtest::TempHomeTest {};

} // namespace

TEST_F(StopSignalsInAForkedChildOfTheBundle, AChildForkedWhileTheBundleHoldsEndsOnSIGTERM) {
    struct Case {
        const char* name;
        bool handler;
        bool writingThreadForks; // else another thread forks while the bundle's write holds
        const char* parent;
    };
    const Case cases[] = {
        {"the bundle's writing thread forks, with a handler", true, true, "writer: holds 1, SIGTERM blocked"},
        {"the bundle's writing thread forks, no handler", false, true, "writer: holds 1, SIGTERM blocked"},
        {"another thread forks, with a handler", true, false, "forker: holds 1, SIGTERM let through"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A save of the bytes the file holds writes nothing: each case's is the first.
        std::filesystem::remove(macos::preferencesFile(fakeaax::kEffectID));
        const Program program = runProgram([&c](int facts) {
            if (c.handler) kxtest::handleStopWhenLetGo(SIGTERM);
            Pipe go, done;
            gDuringWrite = {c.writingThreadForks, go.write, done.read, {}};
            std::thread forker;
            if (!c.writingThreadForks) {
                forker = std::thread([&] {
                    awaitByte(go.read);
                    gDuringWrite.told = "child: " + forkAndStop({}) + "\nforker: " + holdFacts();
                    writeText(done.write, "d");
                });
            }
            macos::setPreferencesWriteHook(forkDuringTheWrite);
            const bool written = bundleWritesItsSettings();
            if (forker.joinable()) forker.join();
            writeText(facts, gDuringWrite.told + "\n" + (written ? "written" : "not written") + ", after: " +
                                 holdFacts() + "\n");
        });
        EXPECT_EQ(program.facts, "child: " + kChildEnds + "\n" + c.parent +
                                     "\nwritten, after: holds 0, SIGTERM let through\n");
        EXPECT_EQ(program.end.exitCode, 0) << program.end.report;
    }
}

// The bundle's copy of the platform asks the C library to call it at each fork once it has
// held the signals; unloading the bundle takes that request away with its code, so a fork
// afterwards calls nothing that is gone.
TEST_F(StopSignalsInAForkedChildOfTheBundle, AForkAfterTheBundleIsUnloadedCallsNothingOfIt) {
    const Program program = runProgram([](int facts) {
        const bool written = bundleWritesItsSettings();
        const std::string library = AAXHostLibrary::LibraryPathOf(fakeaax::kBundle);
        const bool unloaded = ::dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD) == nullptr;
        writeText(facts, std::string(written ? "written" : "not written") + (unloaded ? ", unloaded" : ", loaded") +
                             ", child: " + forkAndStop({}) + "\n");
    });
    EXPECT_EQ(program.facts, "written, unloaded, child: " + kChildEnds + "\n");
    EXPECT_EQ(program.end.exitCode, 0) << program.end.report;
}
