// What a run does to the files at its outputs' names, through the fake effect's
// bundle: only a regular file is ever replaced (a named pipe, a device or a socket,
// or a link to one, is refused before anything is rendered, and again before the
// first output is put in place, and stays as it was); a write that fails puts no
// output in place and says why; and the messages name the option, or the demo's own
// file, at fault.
#include "HsOutputFixture.h"
#include "KxFileSizeLimit.h"
#include "KxOddEntries.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

using namespace hostsim;
using namespace hstest;

namespace {

const std::string kSeeHelp = "run hostsim --help for the options\n";

// What stands at a name, and whether it is still that.
struct Standing {
    mode_t type = 0;
    dev_t device = 0;
};

Standing standingAt(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return {};
    }
    return {static_cast<mode_t>(status.st_mode & S_IFMT), status.st_rdev};
}

using HsOutputSafetyTest = HsOutputTest;

} // namespace

// A named pipe, a device node, /dev/null through a link, a socket and a link to a pipe
// at each output's name: the run is refused before anything is rendered, names the
// option and the path as written, and leaves what stood there as it was.
TEST_F(HsOutputSafetyTest, AnOutputThatIsNoRegularFileIsRefusedAndLeftAsItWas) {
    struct Kind {
        const char* name;
        std::function<bool(const std::string& path)> make;
    };
    const std::string elsewhere = homeFile("elsewhere");
    fs::create_directories(elsewhere);
    const Kind kinds[] = {
        {"a named pipe", [](const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }},
        {"a device node", kxtest::makeDeviceEntry},
        {"/dev/null through a link",
         [](const std::string& path) { return ::symlink("/dev/null", path.c_str()) == 0; }},
        {"a socket", kxtest::makeSocketEntry},
        {"a link to a named pipe",
         [&](const std::string& path) {
             const std::string pipe = elsewhere + "/pipe-" + fs::path(path).filename().string();
             return ::mkfifo(pipe.c_str(), 0600) == 0 && ::symlink(pipe.c_str(), path.c_str()) == 0;
         }},
    };
    for (const Kind& kind : kinds) {
        for (const Output& o : kOutputs) {
            SCOPED_TRACE(std::string(kind.name) + " as " + o.option);
            const std::string folder = homeFile(std::string("k") + std::to_string(&kind - kinds) + o.name);
            fs::create_directories(folder);
            const std::string special = folder + "/" + o.name;
            if (!kind.make(special)) {
                // A device node needs the right to make one; the link to /dev/null stands in.
                EXPECT_STREQ(kind.name, "a device node") << std::strerror(errno);
                continue;
            }
            const Standing before = standingAt(special);
            ASSERT_NE(before.type, S_IFREG);
            EXPECT_EQ(hostsim(everyOutput(folder)), kExitFailed);
            const std::string message = std::string(o.option) == "OUTPUT"
                                            ? "the output " + special + " is not a regular file"
                                            : std::string(o.option) + ": " + special + " is not a regular file";
            EXPECT_EQ(err.str(), "hostsim: " + message + "\n");
            EXPECT_EQ(out.str(), "");
            const Standing after = standingAt(special);
            EXPECT_EQ(after.type, before.type);
            EXPECT_EQ(after.device, before.device);
            EXPECT_EQ(namesIn(folder), std::vector<std::string>{o.name}) << "nothing else is written";
        }
    }
}

// The demo's own files are checked before it writes the first: a pipe at its drum
// loop's or its picture's name is refused, named as the demo's.
TEST_F(HsOutputSafetyTest, TheDemosOwnFilesAreNoSpecialFileEither) {
    struct Case {
        const char* name;
        const char* role;
    };
    for (const Case& c : {Case{"drumloop.wav", "drum loop"}, Case{"editor.png", "picture"},
                          Case{"drumloop-zelvatrem.png", "plot"}, Case{"drumloop-zelvatrem.wav", "render"}}) {
        const std::string folder = homeFile(std::string("demo-") + c.name);
        fs::create_directories(folder);
        const std::string pipe = folder + "/" + c.name;
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        EXPECT_EQ(hostsim({"--demo", "--quiet", "--out-dir", folder}), kExitFailed) << c.name;
        EXPECT_EQ(err.str(), "hostsim: the demo's " + std::string(c.role) + " " + pipe + " is not a regular file\n");
        EXPECT_EQ(standingAt(pipe).type, S_IFIFO);
        EXPECT_EQ(namesIn(folder), std::vector<std::string>{c.name}) << "nothing else is written";
    }
}

// The demo makes the folder of its files before it checks them; refused, it takes away the
// folders it made, and leaves one that was there before.
TEST_F(HsOutputSafetyTest, ARefusedDemoLeavesNoFolderItMade) {
    struct Case {
        const char* what;
        std::string editor;
        int code;
    };
    const std::string made = homeFile("newdemo"), folder = made + "/x";
    const Case cases[] = {
        {"its own picture given again", folder + "/editor.png", kExitBadUsage},
        {"a picture in a folder that does not exist", homeFile("none/x.png"), kExitFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool there : {false, true}) {
            if (there) {
                fs::create_directories(made);
            }
            EXPECT_EQ(hostsim({"--demo", "--quiet", "--out-dir", folder, "--editor", c.editor}), c.code) << err.str();
            EXPECT_EQ(fs::exists(made), there) << (there ? "the folder that was there" : "the folders made");
            EXPECT_FALSE(fs::exists(folder));
            fs::remove_all(made);
        }
    }
}

// The check before the run may be long past when an output is put in place: what stands
// at its name then is replaced only when it is a regular file.
TEST(HsPendingFileTest, AFileIsPutInPlaceOnlyOverARegularFileOrNone) {
    kxtest::TempHome home;
    const std::string folder = home.file("placed");
    fs::create_directories(folder);
    const std::string target = folder + "/out.png";
    struct Case {
        const char* what;
        std::function<void()> make;
        bool placed;
    };
    const Case cases[] = {
        {"nothing", [] {}, true},
        {"a regular file", [&] { kxtest::writeFile(target, "old"); }, true},
        {"a named pipe", [&] { ::mkfifo(target.c_str(), 0600); }, false},
        {"a link to /dev/null", [&] { ::symlink("/dev/null", target.c_str()); }, false},
        {"a folder", [&] { fs::create_directory(target); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(target);
        HsPendingFile file(target);
        std::string error;
        ASSERT_TRUE(file.fill(bytesWriter({'n', 'e', 'w'}), &error)) << error;
        c.make();
        const Standing before = standingAt(target);
        EXPECT_EQ(file.commit(&error), c.placed);
        if (c.placed) {
            EXPECT_EQ(kxtest::readFile(target), "new");
        } else {
            EXPECT_EQ(error, "cannot write " + target + ": it is not a regular file");
            EXPECT_EQ(standingAt(target).type, before.type);
        }
        EXPECT_EQ(namesIn(folder), std::vector<std::string>{"out.png"}) << "no new file is left";
    }
}

// Under a file-size limit each output in turn is the one that cannot be written: the run
// fails with the system's reason, names the option, and puts no output in place (the
// ones written before the fault included), leaving no temporary file.
TEST_F(HsOutputSafetyTest, AWriteThatFailsPutsNoOutputInPlaceAndSaysWhy) {
    // A render of one frame is smaller than every other output.
    input = homeFile("one.wav");
    std::string error;
    ASSERT_TRUE(writeAudioFile(input, tone(1, 8000.0), &error)) << error;
    // The sizes of the outputs written whole.
    const std::string measured = homeFile("measured");
    fs::create_directories(measured);
    ASSERT_EQ(hostsim(everyOutput(measured, {"--quiet"})), kExitOk) << err.str();
    std::map<std::string, std::uintmax_t> sizes;
    for (const Output& o : kOutputs) {
        sizes[o.option] = fs::file_size(measured + "/" + o.name);
    }
    for (const Output& failing : kOutputs) {
        SCOPED_TRACE(failing.option);
        const std::string folder = homeFile(std::string("limit-") + failing.name);
        writeOldFiles(folder);
        // The limit stops the failing output; every other output is written whole to its
        // temporary first, or (the render) is the first written.
        std::vector<std::string> args = {input, folder + "/out.wav", "--quiet"};
        const std::uintmax_t limit = sizes[failing.option] - 1;
        const bool renderFails = std::string(failing.option) == "OUTPUT";
        ASSERT_TRUE(renderFails || sizes["OUTPUT"] < limit);
        for (const Output& o : kOutputs) {
            if (std::string(o.option) != "OUTPUT" && (renderFails || o.name == failing.name || sizes[o.option] < limit)) {
                args.insert(args.end(), {o.option, folder + "/" + o.name});
            }
        }
        ASSERT_GE(args.size(), 5u) << "another output besides the render is written before the fault";
        int code = 0;
        {
            kxtest::FileSizeLimit small(limit);
            code = hostsim(args);
        }
        EXPECT_EQ(code, kExitFailed);
        const std::string path = folder + "/" + failing.name;
        const std::string head = std::string(failing.option) == "OUTPUT" ? "" : std::string(failing.option) + ": ";
        EXPECT_EQ(err.str().rfind("hostsim: " + head + "cannot write " + path + ": ", 0), 0u) << err.str();
        EXPECT_NE(err.str().find("File too large"), std::string::npos) << err.str();
        EXPECT_EQ(out.str(), "");
        expectOldFiles(folder);
    }
}

// A shell's file-size limit leaves SIGXFSZ at its default, which would end the run with
// its temporaries in place: the run fails as on a full disk instead, in a child process
// that starts as a shell leaves it.
TEST_F(HsOutputSafetyTest, AFileSizeLimitFailsTheRunWithItsReasonInsteadOfEndingIt) {
    const std::string folder = homeFile("ulimit");
    writeOldFiles(folder);
    const std::vector<std::string> args = everyOutput(folder, {"--quiet"});
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit small{};
        getrlimit(RLIMIT_FSIZE, &small);
        small.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &small);
        ::_exit(hostsim(args) == kExitFailed && err.str().find("File too large") != std::string::npos ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by " << strsignal(WTERMSIG(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the run did not fail with \"File too large\"";
    expectOldFiles(folder);
}

// The names are checked again once every output is written, before the first is put in
// place: whatever now stands at one of them that is not a regular file (here made just
// before that check) puts no output in place, and every old file stays.
TEST_F(HsOutputSafetyTest, ANameSpoiledWhileTheRenderRanPutsNoOutputInPlace) {
    struct Case {
        const char* what;
        Output at;
        std::function<bool(const std::string& path)> make;
    };
    const Case cases[] = {
        {"a named pipe", kOutputs[2], [](const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }},
        {"a folder", kOutputs[3], [](const std::string& path) { return fs::create_directory(path); }},
        {"a link to /dev/null", kOutputs[0],
         [](const std::string& path) { return ::symlink("/dev/null", path.c_str()) == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " at " + c.at.name);
        const std::string folder = homeFile(std::string("spoiled-") + c.at.name);
        writeOldFiles(folder);
        const std::string spoiled = folder + "/" + c.at.name;
        PendingFileHooks hooks({{}, [&] { ASSERT_TRUE(fs::remove(spoiled) && c.make(spoiled)); }, {}});
        EXPECT_EQ(hostsim(everyOutput(folder)), kExitFailed);
        const std::string head = std::string(c.at.option) == "OUTPUT" ? "" : std::string(c.at.option) + ": ";
        EXPECT_EQ(err.str(), "hostsim: " + head + "cannot write " + spoiled + ": it is not a regular file\n");
        EXPECT_EQ(out.str(), "");
        ASSERT_TRUE(fs::remove(spoiled));
        ASSERT_TRUE(kxtest::writeFile(spoiled, std::string("old ") + c.at.name));
        expectOldFiles(folder);
    }
}

// A new file that something else took the place of while the run went on (another file
// renamed over it) is not the run's any more: no output is put in place, and that file is
// neither put in place nor removed.
TEST_F(HsOutputSafetyTest, ANewFileReplacedBeforeItIsPutInPlaceIsNeitherPutInPlaceNorRemoved) {
    const std::string folder = homeFile("replaced");
    writeOldFiles(folder);
    std::string stranger;
    PendingFileHooks hooks({{},
                            [&] {
                                for (const std::string& name : namesIn(folder)) {
                                    if (name.rfind(".out.wav.hostsim-", 0) == 0) {
                                        stranger = folder + "/" + name;
                                    }
                                }
                                ASSERT_TRUE(kxtest::writeFile(folder + "/stranger", "not the run's"));
                                fs::rename(folder + "/stranger", stranger);
                            },
                            {}});
    EXPECT_EQ(hostsim(everyOutput(folder)), kExitFailed);
    ASSERT_FALSE(stranger.empty()) << "the render's new file was not found";
    EXPECT_EQ(err.str(), "hostsim: cannot write " + folder + "/out.wav: its new file " + stranger +
                             " was moved or replaced before it was put in place\n");
    EXPECT_EQ(kxtest::readFile(stranger), "not the run's");
    fs::remove(stranger);
    expectOldFiles(folder);
}

// Putting the outputs in place stops at the first the system will not rename once the
// checks are past: the ones already in place are named with the fault. Here a folder
// appears at the plot's name once the render and the picture are in place.
TEST_F(HsOutputSafetyTest, AnOutputThatCannotBePutInPlaceNamesTheOnesAlreadyInPlace) {
    const std::string folder = homeFile("late");
    writeOldFiles(folder);
    const std::string plot = folder + "/plot.png";
    PendingFileHooks hooks({{}, {}, [&](std::size_t placed) {
                                if (placed == 2) {
                                    ASSERT_TRUE(fs::remove(plot) && fs::create_directory(plot));
                                }
                            }});
    EXPECT_EQ(hostsim(everyOutput(folder)), kExitFailed);
    EXPECT_EQ(err.str(), "hostsim: --plot: cannot write " + plot + ": " + std::strerror(EISDIR) +
                             "; already put in place: " + folder + "/out.wav, " + folder + "/window.png\n");
    EXPECT_EQ(out.str().rfind("wrote " + folder + "/out.wav ("), 0u) << out.str();
    EXPECT_NE(out.str().find("\neditor: " + folder + "/window.png ("), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("plot:"), std::string::npos) << out.str();
    EXPECT_TRUE(fs::is_directory(plot));
    EXPECT_EQ(kxtest::readFile(folder + "/state.axhs"), "old state.axhs");
    EXPECT_EQ(namesIn(folder), outputNames()) << "no new file is left";
}

// A write fault names the option whose file it is; the demo's own files are named as the
// demo's, not as options the user never gave.
TEST_F(HsOutputSafetyTest, AFaultNamesTheOptionOrTheDemosOwnFile) {
    const std::string output = homeFile("out.wav");
    fs::create_directories(homeFile("d.png"));
    fs::create_directories(homeFile("d.axhs"));
    fs::create_directories(homeFile("d.wav"));
    const std::string demo = homeFile("demo");
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string message;
    };
    const Case cases[] = {
        {{input, output, "--plot", homeFile("d.png")}, kExitFailed,
         "--plot: cannot write " + homeFile("d.png") + ": it is a folder"},
        {{input, output, "--editor", homeFile("d.png")}, kExitFailed,
         "--editor: cannot write " + homeFile("d.png") + ": it is a folder"},
        {{input, output, "--save-state", homeFile("d.axhs")}, kExitFailed,
         "--save-state: cannot write " + homeFile("d.axhs") + ": it is a folder"},
        {{input, homeFile("d.wav")}, kExitFailed, "cannot write " + homeFile("d.wav") + ": it is a folder"},
        {{"--demo", "--out-dir", demo, "--editor", demo + "/editor.png"}, kExitBadUsage,
         "--editor " + demo + "/editor.png is the demo's own picture; choose another name"},
        {{"--demo", "--out-dir", demo, "--editor", demo + "/drumloop-zelvatrem.png"}, kExitBadUsage,
         "--editor " + demo + "/drumloop-zelvatrem.png is the demo's own plot; choose another name"},
        {{"--demo", "--out-dir", demo, "--editor", demo + "/drumloop-zelvatrem.wav"}, kExitBadUsage,
         "--editor " + demo + "/drumloop-zelvatrem.wav is the demo's own render; choose another name"},
        {{"--demo", "--out-dir", demo, "--editor", demo + "/drumloop.wav"}, kExitBadUsage,
         "--editor " + demo + "/drumloop.wav is the demo's own drum loop; choose another name"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hostsim(c.args), c.code) << c.message;
        EXPECT_EQ(err.str(), "hostsim: " + c.message + "\n" + (c.code == kExitBadUsage ? kSeeHelp : ""));
        EXPECT_EQ(out.str(), "") << c.message;
        EXPECT_FALSE(fs::exists(output)) << c.message;
    }
    EXPECT_FALSE(fs::exists(demo)) << "the demo writes nothing it would not keep, not even its folder";
}
