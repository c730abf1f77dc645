// The uninstaller without a window: listing the plan, and runs with scripted
// boxes and password answers, in process and as the built program.
#include "UninstallFixture.h"

#include "UninstallCommandLine.h"

#include "KxChildProcess.h"
#include "NSTask.h"

#include <fcntl.h>
#include <filesystem>
#include <map>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kxtest {
namespace {

struct Ran {
    // Stays -1 when the program could not be started or did not end by an exit of its own, a value
    // no expectation here accepts.
    int status = -1;
    std::string out, err;
};

class UninstallCommandLineTest : public UninstallTest {
protected:
    Ran run(std::vector<const char*> args) {
        // The parser gets a main-style argument list, so the program's name has to take the first
        // place before the real arguments.
        args.insert(args.begin(), "Uninstall");
        std::ostringstream out, err;
        Ran r;
        r.status = uninstall::runCommandLine(static_cast<int>(args.size()), args.data(), out, err);
        r.out = out.str();
        r.err = err.str();
        return r;
    }

    // run in a child that gave up root: its output as the report, its status as the exit code.
    ChildResult runUnprivileged(std::vector<const char*> args) {
        return runInChild([&](std::string& report) {
            std::string why;
            // Root has to go before the command line runs, or file modes would not stop it. When
            // that fails, the reason becomes the report and kChildCannot tells the caller that
            // nothing was tested.
            if (!becomeUnprivileged(why)) {
                report = why;
                return kChildCannot;
            }
            const Ran r = run(args);
            report = r.out + r.err;
            return r.status;
        });
    }

    // The built program, with this test's HOME and its output in files.
    Ran runProgram(const std::vector<std::string>& args) {
        std::vector<std::string> argv{KX_UNINSTALL_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> cargv;
        // These pointers lead into the strings of argv, so argv must not grow or change from here
        // until the program has been started.
        for (std::string& a : argv) cargv.push_back(a.data());
        // posix_spawn finds the end of the arguments by this null pointer.
        cargv.push_back(nullptr);
        std::string homeVar = "HOME=" + home();
        std::string asan = "ASAN_OPTIONS=detect_leaks=1";
        // This is the whole environment of the program: nothing else is inherited from the test
        // process, and HOME is set by hand to the temporary home.
        char* env[] = {homeVar.data(), asan.data(), nullptr};
        const std::string outFile = homeFile("out.txt"), errFile = homeFile("err.txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Descriptors 1 and 2 go to files instead of pipes, so a long output cannot fill a pipe
        // and block the program while the test waits for it to end.
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        Ran r;
        // posix_spawn returns 0 on success and an error number otherwise, and it does not search
        // PATH. After a failure there is no child to wait for, and r keeps its status of -1.
        if (posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), env) == 0) {
            int raw = 0;
            waitpid(pid, &raw, 0);
            // A program ended by a signal has no exit code; -1 keeps a crash from passing for one
            // of the expected statuses 0, 1 and 2.
            r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        r.out = readFile(outFile);
        r.err = readFile(errFile);
        // Both files lie in the home folder that some tests compare before and after a run, so
        // they have to be gone by the time this returns.
        std::remove(outFile.c_str());
        std::remove(errFile.c_str());
        return r;
    }
};

TEST_F(UninstallCommandLineTest, ListPrintsThePlanWithoutAskingForRights) {
    const Installed i = installAll();
    const Ran r = run({"--list"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The numbers are matched with the text, so these lines also fix the order of the plan: AU
    // first, the instruments folder seventh, the daemon ninth and the documents folder thirteenth.
    EXPECT_NE(r.out.find("1. AU: " + i.au + " [administrator]\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("7. instruments folder: " + i.instruments + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("9. preferences daemon: /usr/bin/killall -9 cfprefsd\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("13. maker's documents folder: " + home() + "/Documents/Quintavelle (when empty)\n"),
              std::string::npos) << r.out;
    EXPECT_TRUE(notices->notices().empty());
    // A listing must not start a tool, not even one that needs no rights.
    EXPECT_TRUE(kxmac::toolRuns().empty());
    EXPECT_TRUE(fileExists(i.au));
}

TEST_F(UninstallCommandLineTest, ListShowsWhyAnItemIsRefused) {
    // The preference holds the path of a file and the plan takes the folder above it: "/x" gives
    // "/", which is what the listing below has to refuse.
    storeInstrumentsPath("/x");
    const Ran r = run({"--list", "--check", "au,vst,vst3,aax,app"});
    // A refused item does not make a listing fail; the same refusal in a real run exits with 1.
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("7. instruments folder: / -- refused: outside the maker's folders in the home folder\n"),
              std::string::npos) << r.out;
    // The presets' box is not named, so the plan must not hold them at all, not even as a refused
    // item.
    EXPECT_EQ(r.out.find("presets:"), std::string::npos) << r.out;
}

TEST_F(UninstallCommandLineTest, ARunPrintsEachItemAndExitsNonZeroWhenOneFailed) {
    const Installed i = installAll();
    Ran r = run({"--check", "vst,vst3", "--password-answer", "ok"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // The whole output is compared, so an extra line fails too. The support folder goes although
    // no box names it, while both maker's folders stay because the application and the presets are
    // still inside.
    EXPECT_EQ(r.out, "removed VST: " + i.vst + "\nremoved VST3: " + i.vst3 + "\nremoved support folder: " + i.support +
                         "\nkept maker's applications folder: " + applications() + "/Quintavelle (when empty) (not empty)\n"
                         "kept maker's documents folder: " + home() + "/Documents/Quintavelle (when empty) (not empty)\n");
    // The removal tool is scripted to exit with 1 for this one path. The AU plug-in asked for in
    // the same run still has to go: one failure spoils the exit status but does not stop the other
    // removals.
    kxmac::scriptToolExit(i.aax, 1);
    r = run({"--check", "aax,au", "--password-answer", "ok"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("failed AAX: " + i.aax + " (the removal tool exited with 1)\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("removed AU: " + i.au + "\n"), std::string::npos) << r.out;
    EXPECT_TRUE(fileExists(i.aax));
}

TEST_F(UninstallCommandLineTest, ARunExitsWithOneForEachWayAnItemIsRefusedAndZeroWhenAllWereRemovedOrAbsent) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        // Runs after installAll and before the command line, to turn a full installation into the
        // state the case is about.
        std::function<void(const Installed&)> make;
        const char* check;
        int status;
        std::string line; // a line of the report, with the home folder as "~"
    };
    const std::vector<Case> cases = {
        {"everything removed", [](const Installed&) {}, "all", 0,
         "removed presets: ~/Documents/Quintavelle/Zelvatrem\n"},
        {"everything absent", [this](const Installed&) { fs::remove_all(home()); makeFolders(home()); }, "all", 0,
         "absent presets: ~/Documents/Quintavelle/Zelvatrem\n"},
        {"a link at the item",
         [this](const Installed& i) {
             // The real folder is replaced by a link whose target does not exist, so the refusal
             // has to come from the link itself and not from what it leads to.
             fs::remove_all(i.presets);
             fs::create_directory_symlink(homeFile("elsewhere"), i.presets);
         },
         "presets", 1,
         "refused presets: ~/Documents/Quintavelle/Zelvatrem (a symbolic link at ~/Documents/Quintavelle/Zelvatrem)\n"},
        {"a link on the way",
         [this](const Installed&) {
             // The items stay reachable through the link, so only the check of each folder on the
             // way can refuse them. The report names the link, not the item.
             fs::rename(homeFile("Documents"), homeFile("elsewhere"));
             fs::create_directory_symlink(homeFile("elsewhere"), homeFile("Documents"));
         },
         "presets", 1, "refused presets: ~/Documents/Quintavelle/Zelvatrem (a symbolic link at ~/Documents)\n"},
        {"an instruments folder outside the maker's folders", [this](const Installed&) { storeInstrumentsPath("/x"); },
         "au,vst,vst3,aax,app", 1, "refused instruments folder: / (outside the maker's folders in the home folder)\n"},
        {"a path longer than the path buffer",
         [this](const Installed&) {
             // Two names of 120 and the slash between them make 241 characters. With another slash
             // before them and the 32 of "/Documents/Quintavelle/Zelvatrem" that is 274, over 256
             // before the temporary home's own path is counted. A single name that long would risk
             // the file system's limit for one name.
             const std::string deep = homeFile(std::string(120, 'h') + "/" + std::string(120, 'o'));
             makeFolders(deep);
             setenv("HOME", deep.c_str(), 1);
         },
         "presets", 1, "(longer than the 256-byte path buffer)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases delete, rename or link parts of the home folder, so each one starts from an empty
        // home and a new installation.
        fs::remove_all(home());
        makeFolders(home());
        c.make(installAll());
        const Ran r = run({"--check", c.check, "--password-answer", "ok"});
        // One case moves HOME to a deeper folder. It is put back before the checks, so the next
        // case installs into the usual home whatever the outcome of this one.
        setenv("HOME", home().c_str(), 1);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        std::string line = c.line;
        // A line can hold more than one "~", as the one for a link at the item does, so the search
        // goes on until none is left.
        for (size_t at = line.find('~'); at != std::string::npos; at = line.find('~', at)) line.replace(at, 1, home());
        EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
    }
}

// Another user's home cannot be looked into: its items are refused as beyond
// checking, and the run fails. A root test process gives up root in a child.
TEST_F(UninstallCommandLineTest, AnItemThatCannotBeCheckedFailsTheRun) {
    // The presets alone: every other item of the run is absent.
    const std::string maker = home() + "/Documents/Quintavelle", presets = maker + "/Zelvatrem";
    writeFile(presets + "/Init.kxe", "preset");
    // Others may pass through the home folder but not list it, so the unprivileged child gets as
    // far as the maker's folder, whose mode of 0 then stops it.
    ASSERT_EQ(::chmod(home().c_str(), 0711), 0);
    ASSERT_EQ(::chmod(maker.c_str(), 0), 0);
    const ChildResult child = runUnprivileged({"--check", "presets", "--password-answer", "ok"});
    ::chmod(maker.c_str(), 0755);
    // The mode is put back before this check, because a failed ASSERT leaves the test at once and
    // would skip it.
    ASSERT_NE(child.exitCode, kChildCannot) << child.report;
    EXPECT_EQ(child.exitCode, 1) << child.report;
    EXPECT_EQ(child.report, "refused presets: " + presets + " (cannot be checked: " + presets + ")\n"
                            "absent support folder: " + library() + "/Application Support/Quintavelle/Zelvatrem\n"
                            "absent maker's applications folder: " + applications() + "/Quintavelle (when empty)\n"
                            "refused maker's documents folder: " + maker +
                                " (when empty) (cannot be listed: Permission denied)\n");
    EXPECT_EQ(readFile(presets + "/Init.kxe"), "preset");
}

// A maker's folder its owner may enter and write but not list (mode 0300):
// the presets inside go, the folder is refused as beyond listing, and that
// alone fails the run.
TEST_F(UninstallCommandLineTest, AMakersFolderThatCannotBeListedFailsTheRun) {
    const std::string maker = home() + "/Documents/Quintavelle", presets = maker + "/Zelvatrem";
    writeFile(presets + "/Init.kxe", "preset");
    // A file the plan does not list. Its survival shows that the folder was left alone when its
    // contents could not be read.
    writeFile(maker + "/Mine.kxe", "mine");
    // The unprivileged user owns this home, as a user owns theirs.
    if (::geteuid() == 0) {
        // The iterator below yields what is inside the home folder but not the folder itself, so
        // that one is changed here. lchown changes a link and not what it points to.
        ASSERT_EQ(::lchown(home().c_str(), 65534, 65534), 0);
        for (const auto& e : std::filesystem::recursive_directory_iterator(home()))
            ASSERT_EQ(::lchown(e.path().c_str(), 65534, 65534), 0) << e.path();
    }
    ASSERT_EQ(::chmod(maker.c_str(), 0300), 0);
    const ChildResult child = runUnprivileged({"--check", "presets", "--password-answer", "ok"});
    ::chmod(maker.c_str(), 0755);
    ASSERT_NE(child.exitCode, kChildCannot) << child.report;
    EXPECT_EQ(child.exitCode, 1) << child.report;
    EXPECT_EQ(child.report, "removed presets: " + presets + "\n"
                            "absent support folder: " + library() + "/Application Support/Quintavelle/Zelvatrem\n"
                            "absent maker's applications folder: " + applications() + "/Quintavelle (when empty)\n"
                            "refused maker's documents folder: " + maker +
                                " (when empty) (cannot be listed: Permission denied)\n");
    EXPECT_FALSE(fileExists(presets));
    EXPECT_EQ(readFile(maker + "/Mine.kxe"), "mine");
}

TEST_F(UninstallCommandLineTest, ACancelledPasswordRemovesNothingAndExitsNonZero) {
    const Installed i = installAll();
    // All boxes are named, also those whose items need no administrator rights. A cancelled
    // password stops the whole run, so even these stay and no tool is started.
    const Ran r = run({"--check", "all", "--password-answer", "cancel"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "administrator rights were not granted: nothing was removed\n");
    EXPECT_TRUE(fileExists(i.au));
    EXPECT_TRUE(kxmac::toolRuns().empty());
}

TEST_F(UninstallCommandLineTest, UsageErrorsExitWithTwo) {
    // In turn: a run without a password answer, an unknown name in the list, an unknown option, an
    // answer that is neither ok nor cancel, and --check without its list.
    for (const std::vector<const char*>& args :
         {std::vector<const char*>{"--check", "all"}, {"--list", "--check", "au,bogus"}, {"--bogus"},
          {"--password-answer", "maybe"}, {"--check"}}) {
        const Ran r = run(args);
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_NE(r.err.find("usage: Uninstall"), std::string::npos) << r.err;
    }
}

// Every entry under the folder, with a file's bytes.
std::map<std::string, std::string> everythingIn(const std::string& folder) {
    // Two of these maps are equal when the same paths exist and the files hold the same bytes;
    // changed modes or times do not show.
    std::map<std::string, std::string> found;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        found[e.path().string()] = e.is_regular_file() ? readFile(e.path().string()) : "(folder)";
    return found;
}

// Compared as a whole, so any change to the program's usage text has to be made here too. It goes
// to the error output after a mistake and to the normal output for --help.
const std::string kUsage = "usage: Uninstall --list [--check LIST]\n"
                           "       Uninstall --check LIST --password-answer ok|cancel\n"
                           "LIST: all, none, or names from au,vst,vst3,aax,app,presets separated by commas\n";

// The window starts with every box checked, the presets' among them: a run
// removes only the boxes it names, and a command line that names none, or
// names them with nothing, gives the usage and removes nothing.
TEST_F(UninstallCommandLineTest, ARunThatNamesNoBoxesGivesTheUsageAndRemovesNothing) {
    struct Case {
        std::vector<std::string> args;
        std::string err; // before the usage
    };
    const Case cases[] = {
        {{"--password-answer", "ok"}, "Uninstall: a run needs --check LIST\n"},
        {{"--password-answer", "cancel"}, "Uninstall: a run needs --check LIST\n"},
        {{}, ""},
        {{"--check", "", "--password-answer", "ok"}, "Uninstall: --check needs a LIST\n"},
        {{"--password-answer", "ok", "--check", ""}, "Uninstall: --check needs a LIST\n"},
        {{"--list", "--check", ""}, "Uninstall: --check needs a LIST\n"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += " \"" + a + "\"";
        SCOPED_TRACE("Uninstall" + line);
        std::filesystem::remove_all(home());
        makeFolders(home());
        installAll();
        // A preset of the user's own, deep inside the presets folder: the loss that a run without
        // named boxes must not cause.
        writeFile(home() + "/Documents/Quintavelle/Zelvatrem/Presets/User/my.kxe", "mine");
        // Taken after everything is installed and before the program starts, so any difference
        // later is the program's doing.
        const std::map<std::string, std::string> before = everythingIn(home());
        const Ran r = runProgram(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.err + kUsage);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(everythingIn(home()), before);
    }
}

// What removes nothing stays as it was: the listing shows the window's own
// boxes when told none, and the usage asked for is no error.
TEST_F(UninstallCommandLineTest, TheModesThatRemoveNothingStayAsTheyWere) {
    const Installed i = installAll();
    const std::map<std::string, std::string> before = everythingIn(home());
    Ran r = runProgram({"--list"});
    EXPECT_EQ(r.status, 0) << r.err;
    // A search backwards from position 0 can match only at the start, so this asks whether the
    // output begins with the line.
    EXPECT_EQ(r.out.rfind("1. AU: " + i.au + " [administrator]\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("presets: " + i.presets + "\n"), std::string::npos) << r.out;
    r = runProgram({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kUsage);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(everythingIn(home()), before);
}

TEST_F(UninstallCommandLineTest, TheBuiltProgramListsAndRunsInTheHomeItIsGiven) {
    const Installed i = installAll();
    Ran r = runProgram({"--list", "--check", "presets"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The presets are number 1 here, while AU is number 1 when all boxes count: the numbers follow
    // the items in the plan, not fixed places.
    EXPECT_EQ(r.out.rfind("1. presets: " + i.presets + "\n", 0), 0u) << r.out;
    // The cancelled run comes before the accepted one, since it can show that the presets stay
    // only while they are still there.
    r = runProgram({"--check", "presets", "--password-answer", "cancel"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(fileExists(i.presets));
    r = runProgram({"--check", "presets", "--password-answer", "ok"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("removed presets: " + i.presets + "\n", 0), 0u) << r.out;
    EXPECT_FALSE(fileExists(i.presets));
    // The box of this plug-in was not named, so the run that removed the presets must have left
    // it.
    EXPECT_TRUE(fileExists(i.au));
}

} // namespace
} // namespace kxtest
