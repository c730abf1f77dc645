// The new file each output is written to before it is put in place: made under a name no
// one can foresee and never through what already stands at a name (a link, a file, a
// named pipe, what a killed run left), with a name the folder takes beside any output
// name it takes; put in place only once every byte of it is written, the last ones a
// FLAC file writes as it closes included; and never more of them at once than a run
// can remove when a signal stops it.
#include "HsOutputFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <memory>

using namespace hostsim;
using namespace hstest;

namespace {

using HsNewFileTest = HsOutputTest;

// The name tail every new file beside out.wav tries first, and the name it gives.
constexpr const char* kTakenTail = "taken";
const std::string kTakenName = ".out.wav.hostsim-taken";

// Whether `text` is whole UTF-8 characters (no sequence cut short).
bool wholeUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (length == 0 || i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

} // namespace

// Whatever stands at the name a new file tries first is passed by: the run takes another
// name, writes every output and leaves what stood there as it was. Each new file beside
// out.wav (the check's trial file and the render's) tries the taken name first.
TEST_F(HsNewFileTest, WhatStandsAtANewFilesNameIsNeitherFollowedNorInTheWay) {
    const std::string victim = homeFile("victim.txt");
    struct Case {
        const char* what;
        // Makes the entry at `path` in `folder`; false when it cannot.
        std::function<bool(const std::string& folder, const std::string& path)> make;
    };
    int pipeHeld = -1;
    const Case cases[] = {
        {"a link to a file elsewhere",
         [&](const std::string&, const std::string& path) { return ::symlink(victim.c_str(), path.c_str()) == 0; }},
        {"a link to nothing",
         [&](const std::string& folder, const std::string& path) {
             return ::symlink((folder + "/nowhere").c_str(), path.c_str()) == 0;
         }},
        {"a file", [](const std::string&, const std::string& path) { return kxtest::writeFile(path, "planted"); }},
        // Held open for reading and writing, so that a run that opened it for writing
        // would go on (and be seen) rather than wait for a reader.
        {"a named pipe",
         [&](const std::string&, const std::string& path) {
             return ::mkfifo(path.c_str(), 0600) == 0 && (pipeHeld = ::open(path.c_str(), O_RDWR | O_NONBLOCK)) >= 0;
         }},
        // A run killed (SIGKILL, the out-of-memory killer) while its render's new file
        // stood under the taken name.
        {"the new file of a killed run",
         [&](const std::string& folder, const std::string& path) {
             const std::vector<std::string> args = everyOutput(folder, {"--quiet", "--realtime", "--tail", "3600"});
             const pid_t child = startChild([&](std::ostream& o, std::ostream& e) {
                 PendingFileHooks hooks({[](const std::string&) { return std::string(kTakenTail); }, {}, {}});
                 return hostsimTo(args, o, e);
             });
             const bool started = waitFor([&] { return writtenNewFiles(folder, "out.wav") == 1; });
             ::kill(child, SIGKILL);
             waitForChild(child);
             return started && fs::is_regular_file(path);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(kxtest::writeFile(victim, "precious\n"));
        const std::string folder = homeFile(std::string("taken-") + std::to_string(&c - cases));
        writeOldFiles(folder);
        const std::string taken = folder + "/" + kTakenName;
        ASSERT_TRUE(c.make(folder, taken)) << std::strerror(errno);
        struct stat before {};
        ASSERT_EQ(::lstat(taken.c_str(), &before), 0);
        const std::string held = S_ISREG(before.st_mode) ? kxtest::readFile(taken) : std::string();
        bool first = false;
        PendingFileHooks hooks({[&](const std::string& output) {
                                    if (output != "out.wav") {
                                        return std::string();
                                    }
                                    first = !first;
                                    return first ? std::string(kTakenTail) : std::string();
                                },
                                {},
                                {}});
        EXPECT_EQ(hostsim(everyOutput(folder)), kExitOk) << err.str();
        if (pipeHeld >= 0) {
            ::close(pipeHeld);
            pipeHeld = -1;
        }
        HsAudio written;
        std::string error;
        EXPECT_TRUE(readAudioFile(folder + "/out.wav", written, &error)) << error;
        EXPECT_EQ(written.frames(), 800u);
        EXPECT_EQ(kxtest::readFile(victim), "precious\n");
        struct stat after {};
        ASSERT_EQ(::lstat(taken.c_str(), &after), 0) << "what stood at the name was removed";
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        if (S_ISREG(before.st_mode)) {
            EXPECT_EQ(kxtest::readFile(taken), held);
        }
        std::vector<std::string> names = outputNames();
        names.push_back(kTakenName);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(namesIn(folder), names) << "no new file is left";
    }
}

// An output whose name is as long as the folder takes, in bytes or in characters of
// several bytes, has a new file beside it: the hidden name gives up the end of the
// output's stem, never half a character, and keeps its extension.
TEST_F(HsNewFileTest, EveryOutputNameTheFolderTakesHasANewFileBesideIt) {
    const std::string folder = homeFile("long");
    fs::create_directories(folder);
    const long most = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    ASSERT_GT(most, 40);
    const auto longest = static_cast<std::size_t>(std::min<long>(most, NAME_MAX));
    // "é" is two bytes, "𝄞" four: the longest stems of them that fit leave a character cut
    // short at any byte where the name is shortened.
    struct Case {
        const char* what;
        std::string unit;
    };
    const Case cases[] = {{"single bytes", "a"}, {"two-byte characters", "\xC3\xA9"},
                          {"four-byte characters", "\xF0\x9D\x84\x9E"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string render, plot;
        while (render.size() + c.unit.size() + 4 <= longest) {
            render += c.unit;
        }
        plot = render + ".png";
        render += ".wav";
        std::vector<std::string> hidden;
        PendingFileHooks hooks({{}, [&] { hidden = namesIn(folder); }, {}});
        EXPECT_EQ(hostsim({input, folder + "/" + render, "--plot", folder + "/" + plot, "--quiet"}), kExitOk)
            << err.str();
        EXPECT_EQ(namesIn(folder), (std::vector<std::string>{plot, render}));
        ASSERT_EQ(hidden.size(), 2u);
        for (const std::string& name : hidden) {
            EXPECT_LE(name.size(), longest) << name;
            EXPECT_TRUE(wholeUtf8(name)) << name;
            const std::string extension = name.find(".wav.hostsim-") != std::string::npos ? ".wav" : ".png";
            const std::string stem = name.substr(1, name.find(extension + ".hostsim-") - 1);
            EXPECT_EQ(render.rfind(stem, 0), 0u) << name << " is not beside " << render;
            EXPECT_GT(stem.size(), 0u) << name;
        }
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
}

// A file-size limit just below the finished file's size makes the last writes fail: a
// FLAC file's last block and its header are written as it closes, after every frame was
// handed over. Each format, at several margins, is refused with the system's reason and
// leaves the old file and no new one.
TEST_F(HsNewFileTest, AFileWhoseLastWritesFailIsNeverReportedWrittenNorPutInPlace) {
    // Noise that no encoder shrinks much, long enough for several FLAC blocks.
    input = homeFile("noise.wav");
    HsAudio noise;
    noise.sampleRate = 48000.0;
    noise.channels = {kxtest::noise(12000, 1, 0.9f), kxtest::noise(12000, 2, 0.9f)};
    std::string error;
    ASSERT_TRUE(writeAudioFile(input, noise, &error)) << error;
    struct Format {
        const char* name;
        const char* bits;
    };
    for (const Format& format : {Format{"o.flac", "16"}, Format{"o.flac", "24"}, Format{"o.wav", "16"},
                                 Format{"o.aiff", "24"}}) {
        const std::string whole = homeFile(std::string("whole-") + format.bits + format.name);
        ASSERT_EQ(hostsim({input, whole, "--bits", format.bits, "--quiet"}), kExitOk) << err.str();
        const auto size = fs::file_size(whole);
        for (const std::uintmax_t margin : {1u, 100u, 2000u}) {
            SCOPED_TRACE(std::string(format.name) + " at " + format.bits + " bits, limit " + std::to_string(margin) +
                         " bytes below its " + std::to_string(size));
            const std::string folder = homeFile(std::string("short-") + format.bits + format.name + "-" +
                                                std::to_string(margin));
            writeOldFiles(folder, {format.name});
            const std::string path = folder + "/" + format.name;
            const std::vector<std::string> args = {input, path, "--bits", format.bits, "--quiet"};
            const ChildEnd end = inChild([&](std::ostream& o, std::ostream& e) { return hostsimTo(args, o, e); },
                                         [&] {
                                             rlimit small{};
                                             ::getrlimit(RLIMIT_FSIZE, &small);
                                             small.rlim_cur = size - margin;
                                             ::setrlimit(RLIMIT_FSIZE, &small);
                                         });
            EXPECT_TRUE(end.exited(kExitFailed)) << end.describe();
            EXPECT_EQ(end.err, "hostsim: cannot write " + path + ": " + std::strerror(EFBIG) + "\n");
            EXPECT_EQ(end.out, "");
            expectOldFiles(folder, {format.name});
        }
    }
}

// Every output waits in its new file until all are written, and a run holds at most 256
// of them, which is as many as a stop signal can remove: one more output is refused
// before anything is rendered or made, and the 257th new file held at once is refused.
TEST_F(HsNewFileTest, MoreOutputsThanARunHoldsAreRefusedBeforeRendering) {
    const std::string folder = homeFile("many");
    fs::create_directories(folder);
    std::vector<std::string> args = {input, folder + "/out.wav", "--quiet"};
    for (int i = 1; i <= kMostTemporaries; ++i) {
        args.insert(args.end(), {"--editor", folder + "/w" + std::to_string(i) + ".png"});
    }
    EXPECT_EQ(hostsim(args), kExitBadUsage);
    EXPECT_EQ(err.str(), "hostsim: more than 256 files would be written at once (257)\n"
                         "run hostsim --help for the options\n");
    EXPECT_TRUE(fs::is_empty(folder)) << "nothing is written";

    std::vector<std::unique_ptr<HsPendingFile>> held;
    std::string error;
    for (int i = 0; i < kMostTemporaries; ++i) {
        held.push_back(std::make_unique<HsPendingFile>(folder + "/f" + std::to_string(i)));
        ASSERT_TRUE(held.back()->create(&error)) << error;
    }
    HsPendingFile extra(folder + "/extra");
    EXPECT_FALSE(extra.create(&error));
    EXPECT_EQ(error, "cannot write " + folder + "/extra: more than 256 files would be written at once");
    held.clear();
    EXPECT_TRUE(fs::is_empty(folder)) << "every new file held is removed";
}

// An output path longer than the system takes is refused, before anything is rendered,
// with the system's reason, whether its folder's path fits or not.
TEST_F(HsNewFileTest, AnOutputPathLongerThanTheSystemTakesIsRefusedWithItsReason) {
    // Folders nested deeper than a path to them can name, each made from the one above.
    const std::string part(200, 'd');
    std::vector<int> folders = {::open(home().c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC)};
    std::string deep = home();
    while (deep.size() < PATH_MAX + part.size()) {
        ASSERT_EQ(::mkdirat(folders.back(), part.c_str(), 0700), 0) << std::strerror(errno);
        folders.push_back(::openat(folders.back(), part.c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC));
        ASSERT_GE(folders.back(), 0) << std::strerror(errno);
        deep += "/" + part;
    }
    // A folder whose own path fits, with a name in it that passes the limit.
    std::string fits = home();
    while (fits.size() + 1 + part.size() + 12 < PATH_MAX) {
        fits += "/" + part;
    }
    const std::string outputs[] = {fits + "/" + std::string(PATH_MAX - fits.size() - 4, 'o') + ".wav",
                                   deep + "/out.wav"};
    for (const std::string& output : outputs) {
        SCOPED_TRACE(std::to_string(output.size()) + " bytes");
        ASSERT_GE(output.size(), static_cast<std::size_t>(PATH_MAX));
        EXPECT_EQ(hostsim({input, output}), kExitFailed);
        EXPECT_EQ(err.str(), "hostsim: cannot write " + output + ": " + std::strerror(ENAMETOOLONG) + "\n");
        EXPECT_EQ(out.str(), "");
    }
    // Removed from the deepest up, each through the folder above it.
    for (std::size_t i = folders.size() - 1; i > 0; --i) {
        ::close(folders[i]);
        EXPECT_EQ(::unlinkat(folders[i - 1], part.c_str(), AT_REMOVEDIR), 0) << std::strerror(errno);
    }
    ::close(folders[0]);
}
