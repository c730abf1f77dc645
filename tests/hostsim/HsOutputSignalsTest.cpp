// What a signal does to a run's outputs, in child processes started as a shell starts a
// command: every signal that would end the run removes its new files first and ends it
// as the signal would, leaving the old files; a signal ignored when the run started stays
// ignored; a reader of the messages that goes away stops the messages, not the run; the
// outputs are put in place all together with the stop signals held, the demo's six files
// among them, so that a stop at any point leaves all old or all new, a trial file of the
// checks before the render included; and the two signals that cannot be caught pause a
// run, or end it leaving its hidden new files.
#include "HsOutputFixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <iostream>
#include <map>
#include <poll.h>
#include <pthread.h>
#include <thread>

using namespace hostsim;
using namespace hstest;

namespace {

using HsOutputSignalsTest = HsOutputTest;

// A name for the signal in a trace.
std::string nameOf(int signal) {
    const char* name = sigabbrev_np(signal);
    return name != nullptr ? std::string("SIG") + name : "signal " + std::to_string(signal);
}

} // namespace

// A render stopped by a signal that ends a program: the child ends by that signal, the
// old files stay, and neither the render's new file nor a picture's waiting to be put
// in place is left behind.
TEST_F(HsOutputSignalsTest, EverySignalThatEndsARunRemovesItsNewFilesAndEndsItAsTheSignalWould) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXCPU, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM,
                             SIGPROF, SIGRTMIN + 2}) {
        SCOPED_TRACE(nameOf(signal));
        const std::string folder = homeFile("stopped-" + std::to_string(signal));
        std::vector<std::string> names = outputNames();
        names.push_back("early.png");
        std::sort(names.begin(), names.end());
        writeOldFiles(folder, names);
        // At the clock's pace, with a picture taken early: its file waits for the render's end.
        const std::vector<std::string> args =
            everyOutput(folder, {"--quiet", "--realtime", "--tail", "3600", "--editor", folder + "/early.png@0.01s"});
        const pid_t child = startChild([&](std::ostream& o, std::ostream& e) { return hostsimTo(args, o, e); });
        ASSERT_GT(child, 0);
        // Both new files hold something once the render has passed the picture's time.
        const bool started = waitFor([&] {
            return writtenNewFiles(folder, "out.wav") == 1 && writtenNewFiles(folder, "early.png") == 1;
        });
        ASSERT_EQ(::kill(child, started ? signal : SIGKILL), 0);
        const ChildEnd end = waitForChild(child);
        ASSERT_TRUE(started) << "the render never started";
        EXPECT_TRUE(end.endedBy(signal)) << end.describe();
        expectOldFiles(folder, names);
    }
}

// A signal ignored when the run starts (nohup, a script's background job) stays ignored:
// the run goes on to its end and puts every output in place.
TEST_F(HsOutputSignalsTest, ASignalIgnoredAtTheStartStaysIgnoredAndTheRunCompletes) {
    const std::string folder = homeFile("ignored");
    writeOldFiles(folder);
    const std::vector<std::string> args = everyOutput(folder, {"--quiet"});
    const ChildEnd end = inChild(
        [&](std::ostream& o, std::ostream& e) {
            // Once the run's handlers are in place, and again while its outputs are put in place.
            PendingFileHooks hooks({{},
                                    [] {
                                        ::raise(SIGINT);
                                        ::raise(SIGHUP);
                                    },
                                    [](std::size_t) {
                                        ::raise(SIGINT);
                                        ::raise(SIGHUP);
                                    }});
            return hostsimTo(args, o, e);
        },
        [] {
            std::signal(SIGINT, SIG_IGN);
            std::signal(SIGHUP, SIG_IGN);
        });
    EXPECT_TRUE(end.exited(kExitOk)) << end.describe();
    expectNewFiles(folder);
}

// The stop signals are held while the outputs are put in place: one that arrives between
// two renames acts once the last is done, and the run ends by it with every output new,
// whether the run's own thread takes it or another thread of the program does (as the
// plug-in's own threads may).
TEST_F(HsOutputSignalsTest, ASignalBetweenTwoRenamesActsOnceEveryOutputIsInPlace) {
    struct Case {
        int signal;
        std::size_t after; // renames
        bool otherThread;
        std::string folder;
        pid_t child;
    };
    std::vector<Case> cases;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        for (std::size_t after = 1; after < std::size(kOutputs); ++after) {
            for (const bool otherThread : {false, true}) {
                cases.push_back({signal, after, otherThread,
                                 homeFile("between-" + std::to_string(signal) + "-" + std::to_string(after) +
                                          (otherThread ? "-thread" : "")),
                                 -1});
            }
        }
    }
    // The runs go side by side.
    for (Case& c : cases) {
        writeOldFiles(c.folder);
        const std::vector<std::string> args = everyOutput(c.folder, {"--quiet"});
        c.child = startChild([&](std::ostream& o, std::ostream& e) {
            // Another thread, started before the run with no signal blocked, that waits
            // for the run to end and tells each time a signal's handler broke its wait.
            int wake[2] = {}, broken[2] = {};
            if (::pipe(wake) != 0 || ::pipe(broken) != 0) {
                return 90;
            }
            std::thread other([&] {
                char byte = 0;
                while (::read(wake[0], &byte, 1) < 0 && errno == EINTR) {
                    (void)!::write(broken[1], &byte, 1);
                }
            });
            PendingFileHooks hooks({{}, {}, [&](std::size_t placed) {
                                        if (placed != c.after) {
                                            return;
                                        }
                                        if (!c.otherThread) {
                                            ::raise(c.signal);
                                            return;
                                        }
                                        // The renames go on only once the other thread's
                                        // handler is done with the signal.
                                        ::pthread_kill(other.native_handle(), c.signal);
                                        pollfd done{broken[0], POLLIN, 0};
                                        ::poll(&done, 1, 10000);
                                    }});
            const int code = hostsimTo(args, o, e);
            const char byte = 0;
            (void)!::write(wake[1], &byte, 1);
            other.join();
            return code;
        });
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(nameOf(c.signal) + " after " + std::to_string(c.after) + " renames, taken by " +
                     (c.otherThread ? "another thread" : "the run's thread"));
        const ChildEnd end = waitForChild(c.child);
        EXPECT_TRUE(end.endedBy(c.signal)) << end.describe();
        expectNewFiles(c.folder);
    }
}

// A reader of the messages that goes away (`| head -1`, `| true`) stops the messages: the
// run goes on, puts its outputs in place and exits 0, as it would have with the reader
// there. Here the child's standard output is a pipe whose reader is gone before the run.
TEST_F(HsOutputSignalsTest, AClosedStandardOutputStopsTheMessagesNotTheRun) {
    // A short render says what it wrote at its end; a long one reports its progress as it goes.
    struct Case {
        const char* what;
        std::vector<std::string> extra;
    };
    const Case cases[] = {
        {"the lines naming the outputs", {}},
        {"the progress of a long render", {"--tail", "12"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = homeFile(std::string("closed-") + std::to_string(&c - cases));
        writeOldFiles(folder);
        const std::vector<std::string> args = everyOutput(folder, c.extra);
        const ChildEnd end = inChild(
            [&](std::ostream&, std::ostream& e) {
                const int code = hostsimTo(args, std::cout, e);
                std::cout.flush();
                return code;
            },
            [] {
                int ends[2] = {};
                if (::pipe(ends) != 0 || ::dup2(ends[1], STDOUT_FILENO) < 0) {
                    ::_exit(90);
                }
                ::close(ends[0]);
                ::close(ends[1]);
            });
        EXPECT_TRUE(end.exited(kExitOk)) << end.describe();
        EXPECT_EQ(end.err, "");
        expectNewFiles(folder);
    }
}

#ifdef KX_ZELVATREM_BUNDLE
// The demo's loop and preset wait in their new files with the render's outputs: stopped
// or failing at any of its stages, the demo leaves all six files old, and stopped while
// they are put in place, all six new. Each stage is a new file being made, told by the
// output it is beside and how many have been made beside that output before it (the
// checks make a trial file beside each, the demo's own checks and then its render's).
TEST_F(HsOutputSignalsTest, TheDemosSixFilesAreAllOldOrAllNewWhereverItStops) {
    struct Stage {
        const char* what;
        const char* beside;
        int made; // the how-manieth new file beside it
        bool stopped; // by SIGTERM, else the file cannot be made
    };
    const Stage stages[] = {
        {"checking its files", "drumloop-zelvatrem.wav", 1, true},
        {"writing its preset", "demo.kxe", 2, true},
        {"writing its loop", "drumloop.wav", 2, true},
        {"starting its render", "drumloop-zelvatrem.wav", 3, true},
        {"writing its picture", "editor.png", 3, true},
        {"failing at its picture", "editor.png", 3, false},
    };
    // The demo's runs load the plug-in: they run side by side.
    std::vector<pid_t> children;
    for (const Stage& stage : stages) {
        const std::string folder = homeFile("stage-" + std::to_string(&stage - stages));
        writeOldFiles(folder, kDemoFiles);
        children.push_back(startChild([&](std::ostream& o, std::ostream& e) {
            std::map<std::string, int> made;
            PendingFileHooks hooks({[&](const std::string& output) {
                                        if (output != stage.beside || ++made[output] != stage.made) {
                                            return std::string();
                                        }
                                        if (stage.stopped) {
                                            ::raise(SIGTERM);
                                        }
                                        // Longer than any folder takes.
                                        return std::string(300, 'x');
                                    },
                                    {},
                                    {}});
            return hostsimTo({"--demo", "--quiet", "--out-dir", folder}, o, e, KX_ZELVATREM_BUNDLE);
        }));
    }
    const std::string placing = homeFile("placing");
    writeOldFiles(placing, kDemoFiles);
    const pid_t placingChild = startChild([&](std::ostream& o, std::ostream& e) {
        PendingFileHooks hooks({{}, {}, [](std::size_t placed) {
                                    if (placed == 1) {
                                        ::raise(SIGTERM);
                                    }
                                }});
        return hostsimTo({"--demo", "--quiet", "--out-dir", placing}, o, e, KX_ZELVATREM_BUNDLE);
    });
    for (const Stage& stage : stages) {
        SCOPED_TRACE(std::string("stopped ") + (stage.stopped ? "by SIGTERM " : "") + stage.what);
        const ChildEnd end = waitForChild(children[static_cast<std::size_t>(&stage - stages)]);
        if (stage.stopped) {
            EXPECT_TRUE(end.endedBy(SIGTERM)) << end.describe();
        } else {
            EXPECT_TRUE(end.exited(kExitFailed)) << end.describe();
            EXPECT_NE(end.err.find(std::strerror(ENAMETOOLONG)), std::string::npos) << end.err;
        }
        expectOldFiles(homeFile("stage-" + std::to_string(&stage - stages)), kDemoFiles);
    }
    SCOPED_TRACE("stopped while its files are put in place");
    const ChildEnd end = waitForChild(placingChild);
    EXPECT_TRUE(end.endedBy(SIGTERM)) << end.describe();
    expectNewFiles(placing, kDemoFiles);
}
#endif

// The check before the render makes a trial file beside each output and removes it at
// once: a stop signal while one stands removes it with everything else the run made, and
// the old files stay.
TEST_F(HsOutputSignalsTest, AStopSignalWhileAnOutputsTrialFileStandsLeavesNothingBehind) {
    struct Case {
        std::size_t trial; // the how-manieth trial file, from 0
        std::string folder, seen;
        pid_t child;
    };
    std::vector<Case> cases;
    for (std::size_t trial = 0; trial < std::size(kOutputs); ++trial) {
        const std::string name = "trial-" + std::to_string(trial);
        cases.push_back({trial, homeFile(name), homeFile(name + ".seen"), -1});
    }
    // The runs go side by side.
    for (Case& c : cases) {
        writeOldFiles(c.folder);
        const std::vector<std::string> args = everyOutput(c.folder, {"--quiet"});
        c.child = startChild([&](std::ostream& o, std::ostream& e) {
            std::size_t trials = 0;
            PendingFileHooks hooks({{}, {}, {}, [&](const std::string& file) {
                                        if (trials++ != c.trial) {
                                            return;
                                        }
                                        // What the signal finds: the trial file, standing.
                                        kxtest::writeFile(c.seen, file + (fs::exists(file) ? "" : " (gone)"));
                                        ::raise(SIGTERM);
                                    }});
            return hostsimTo(args, o, e);
        });
    }
    std::vector<std::string> beside;
    for (const Case& c : cases) {
        SCOPED_TRACE("at trial file " + std::to_string(c.trial + 1));
        const ChildEnd end = waitForChild(c.child);
        EXPECT_TRUE(end.endedBy(SIGTERM)) << end.describe();
        const std::string seen = kxtest::readFile(c.seen), hidden = c.folder + "/.";
        const std::size_t mark = seen.find(".hostsim-");
        ASSERT_TRUE(seen.rfind(hidden, 0) == 0 && mark != std::string::npos) << seen;
        EXPECT_EQ(seen.find(" (gone)"), std::string::npos) << seen;
        beside.push_back(seen.substr(hidden.size(), mark - hidden.size()));
        expectOldFiles(c.folder);
    }
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, outputNames()) << "a trial file beside each output";
}

// Two signals cannot be caught. SIGSTOP pauses a run, which goes on after SIGCONT and puts
// its outputs in place; SIGKILL ends it at once and leaves the new files it was writing,
// each hidden beside its output, with the old files as they were. Here each comes while the
// outputs wait, written, to be put in place.
TEST_F(HsOutputSignalsTest, TheSignalsThatCannotBeCaughtPauseARunOrLeaveItsHiddenFiles) {
    for (const int signal : {SIGSTOP, SIGKILL}) {
        SCOPED_TRACE(nameOf(signal));
        const std::string folder = homeFile("uncaught-" + std::to_string(signal));
        writeOldFiles(folder);
        const std::vector<std::string> args = everyOutput(folder, {"--quiet"});
        const pid_t child = startChild([&](std::ostream& o, std::ostream& e) {
            PendingFileHooks hooks({{}, [&] { ::raise(signal); }, {}, {}});
            return hostsimTo(args, o, e);
        });
        ASSERT_GT(child, 0);
        if (signal == SIGSTOP) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
            EXPECT_TRUE(WIFSTOPPED(status));
            for (const std::string& name : outputNames()) {
                EXPECT_EQ(writtenNewFiles(folder, name), 1u) << name << " waits while the run is paused";
                EXPECT_EQ(kxtest::readFile(folder + "/" + name), "old " + name);
            }
            ASSERT_EQ(::kill(child, SIGCONT), 0);
            const ChildEnd end = waitForChild(child);
            EXPECT_TRUE(end.exited(kExitOk)) << end.describe();
            expectNewFiles(folder);
            continue;
        }
        const ChildEnd end = waitForChild(child);
        EXPECT_TRUE(end.endedBy(SIGKILL)) << end.describe();
        std::vector<std::string> left;
        for (const std::string& name : namesIn(folder)) {
            const std::string kept = name.substr(0, name.find(".hostsim-"));
            if (kept != name) {
                EXPECT_EQ(name.size(), kept.size() + std::strlen(".hostsim-") + 10) << name;
                left.push_back(kept.substr(1));
            } else {
                EXPECT_EQ(kxtest::readFile(folder + "/" + name), "old " + name);
            }
        }
        EXPECT_EQ(left, outputNames()) << "a hidden new file beside each output";
    }
}
