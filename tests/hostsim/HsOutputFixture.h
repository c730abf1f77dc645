// What the tests of a run's outputs share: a run of hostsim through the fake effect's
// bundle that writes each kind of output into a folder, the old files it must leave or
// replace, the hidden new files it must not leave behind, and runs in a child process
// (for signals and limits that would end or bind the test's own process), started as a
// shell starts a command.
#pragma once

#include "HsAudioFile.h"
#include "HsDemo.h"
#include "HsPendingFile.h"
#include "HsRun.h"
#include "KxSignals.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace hstest {

namespace fs = std::filesystem;

inline const std::string kFakeBundle = KX_FAKE_AAX_BUNDLE;

// The outputs a run writes, each under the option that names it ("OUTPUT": the render),
// in the order they are put in place.
struct Output {
    const char* option;
    const char* name;
};
inline constexpr Output kOutputs[] = {
    {"OUTPUT", "out.wav"}, {"--editor", "window.png"}, {"--plot", "plot.png"}, {"--save-state", "state.axhs"}};

// The demo's six files.
inline const std::vector<std::string> kDemoFiles = {"demo-state.axhs",        "demo.kxe",   "drumloop-zelvatrem.png",
                                                    "drumloop-zelvatrem.wav", "drumloop.wav", "editor.png"};

inline hostsim::HsAudio tone(std::size_t frames, double rate) {
    hostsim::HsAudio audio;
    audio.sampleRate = rate;
    const auto sine = kxtest::sine(frames, 440.0, rate, 0.5f);
    audio.channels = {sine, sine};
    return audio;
}

inline std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The names of kOutputs, sorted.
inline std::vector<std::string> outputNames() {
    std::vector<std::string> names;
    for (const Output& o : kOutputs) {
        names.push_back(o.name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The hooks of the new files for one test.
class PendingFileHooks {
public:
    explicit PendingFileHooks(hostsim::HsPendingFileHooks hooks) { hostsim::setPendingFileHooks(std::move(hooks)); }
    ~PendingFileHooks() { hostsim::setPendingFileHooks({}); }
    PendingFileHooks(const PendingFileHooks&) = delete;
    PendingFileHooks& operator=(const PendingFileHooks&) = delete;
};

// How a child process ended, and what its run said.
struct ChildEnd {
    int status = 0;
    std::string out, err;

    bool exited(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
    bool endedBy(int signal) const { return WIFSIGNALED(status) && WTERMSIG(status) == signal; }
    std::string describe() const {
        return WIFSIGNALED(status) ? std::string("ended by ") + strsignal(WTERMSIG(status))
                                   : "exit " + std::to_string(WEXITSTATUS(status)) + ", " + err;
    }
};

class HsOutputTest : public kxtest::TempHomeTest {
protected:
    void SetUp() override {
        TempHomeTest::SetUp();
        input = homeFile("in.wav");
        std::string error;
        ASSERT_TRUE(hostsim::writeAudioFile(input, tone(800, 8000.0), &error)) << error;
    }

    int hostsim(std::vector<std::string> args) { return hostsimTo(std::move(args), out, err); }

    int hostsimTo(std::vector<std::string> args, std::ostream& toOut, std::ostream& toErr,
                  const std::string& bundle = kFakeBundle) {
        out.str("");
        err.str("");
        args.insert(args.begin(), {"--plugin", bundle});
        return hostsim::run(args, "", hostsim::runDemo, toOut, toErr);
    }

    // A command line that writes each output of kOutputs into `folder`, after `extra`.
    std::vector<std::string> everyOutput(const std::string& folder, std::vector<std::string> extra = {}) const {
        std::vector<std::string> args = {input};
        for (const Output& o : kOutputs) {
            const std::string path = folder + "/" + o.name;
            if (std::string(o.option) == "OUTPUT") {
                args.push_back(path);
            } else {
                args.insert(args.end(), {o.option, path});
            }
        }
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    // Each of `names` in `folder` holding "old NAME".
    static void writeOldFiles(const std::string& folder, const std::vector<std::string>& names = outputNames()) {
        fs::create_directories(folder);
        for (const std::string& name : names) {
            ASSERT_TRUE(kxtest::writeFile(folder + "/" + name, "old " + name));
        }
    }

    // Each of `names` as writeOldFiles left it, and nothing else in the folder.
    static void expectOldFiles(const std::string& folder, const std::vector<std::string>& names = outputNames()) {
        for (const std::string& name : names) {
            EXPECT_EQ(kxtest::readFile(folder + "/" + name), "old " + name) << name;
        }
        EXPECT_EQ(namesIn(folder), names) << "no new file is left";
    }

    // Each of `names` written anew, and nothing else in the folder.
    static void expectNewFiles(const std::string& folder, const std::vector<std::string>& names = outputNames()) {
        for (const std::string& name : names) {
            const std::string bytes = kxtest::readFile(folder + "/" + name);
            EXPECT_TRUE(!bytes.empty() && bytes != "old " + name) << name << " is not new";
        }
        EXPECT_EQ(namesIn(folder), names) << "no new file is left";
    }

    // The hidden new files beside `name` in `folder` that hold something: a check's trial
    // file is always empty, a render's new file holds its header from the start.
    static std::size_t writtenNewFiles(const std::string& folder, const std::string& name) {
        std::size_t count = 0;
        std::error_code code;
        for (const auto& entry : fs::directory_iterator(folder, code)) {
            const std::string found = entry.path().filename().string();
            std::error_code sized;
            count += found.rfind("." + name + ".hostsim-", 0) == 0 && fs::file_size(entry.path(), sized) > 0 && !sized;
        }
        return count;
    }

    // Runs `body` in a child process started as a shell starts a command (every signal
    // at its default action, none blocked) and waits for it to end; what the body writes
    // to the streams it is given comes back with the child's end. `prepare` runs in the
    // child first (limits, signals). Several children may run at once (startChild, then
    // waitForChild for each).
    ChildEnd inChild(const std::function<int(std::ostream& out, std::ostream& err)>& body,
                     const std::function<void()>& prepare = {}) {
        const pid_t child = startChild(body, prepare);
        return waitForChild(child);
    }

    pid_t startChild(const std::function<int(std::ostream& out, std::ostream& err)>& body,
                     const std::function<void()>& prepare = {}) {
        // Nothing the test has yet to print is printed twice.
        std::cout.flush();
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            for (int signal = 1; signal < NSIG; ++signal) {
                if (signal != SIGKILL && signal != SIGSTOP) {
                    std::signal(signal, SIG_DFL);
                }
            }
            // A signal that dumps core ends the child without writing one.
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            if (prepare) {
                prepare();
            }
            std::ostringstream childOut, childErr;
            const int code = body(childOut, childErr);
            kxtest::writeFile(saidBy(::getpid(), ".out"), childOut.str());
            kxtest::writeFile(saidBy(::getpid(), ".err"), childErr.str());
            ::_exit(code);
        }
        return child;
    }

    // Waits for the child to end by itself.
    ChildEnd waitForChild(pid_t child) {
        ChildEnd end;
        EXPECT_GT(child, 0);
        if (child > 0) {
            EXPECT_EQ(::waitpid(child, &end.status, 0), child);
        }
        end.out = kxtest::readFile(saidBy(child, ".out"));
        end.err = kxtest::readFile(saidBy(child, ".err"));
        return end;
    }

    // Where a child leaves what its run wrote to one of its streams.
    std::string saidBy(pid_t child, const char* stream) const {
        return homeFile("child-" + std::to_string(child) + stream);
    }

    // Waits up to `seconds` for `condition`, looking every few milliseconds.
    static bool waitFor(const std::function<bool()>& condition, double seconds = 30.0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    std::string input;
    std::ostringstream out, err;
};

} // namespace hstest
