// Every way a run can fail to save the plug-in's settings, or to read them, is told once
// in the run, with its reason, though two copies of the settings store meet it: hostsim's
// own (which reads the preset folder the settings name) and the bundle's (which reads and
// saves them as the plug-in starts). Each run is a render in a child process that takes
// the case's user's ids and the user's HOME; what it prints to standard error is read back.
#include "HsAudioFile.h"
#include "HsPluginSide.h"
#include "HsRun.h"
#include "KxCaseName.h"
#include "KxChildProcess.h"
#include "KxFileSizeLimit.h"
#include "KxFullDisk.h"
#include "KxNewFilePermissions.h"
#include "KxPlistFiles.h"
#include "KxSignals.h"
#include "KxTestHome.h"
#include "PrefDomain.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#ifdef KX_ZELVATREM_BUNDLE

namespace {

namespace fs = std::filesystem;

// Passed as the owner and as the group of what the cases make, so this one number is used both as
// a user id and as a group id.
constexpr uid_t kUser = kxtest::kUnprivileged;
const std::string kSettingsName = "com.quintavelle.Zelvatrem.plist";

// Less than the plug-in's settings take, more than what the run prints (which goes to a file).
constexpr rlim_t kSizeLimit = 2048;

// Whose ids the render has. The case's files are laid out as root either way, since that gives
// files to other users.
enum class Who { Root, User };
// What the system does while the run writes.
enum class Trouble { None, FullDisk, SizeLimit };

// `prepare` may be empty for a FullDisk case alone, because the test body sets that one up itself.
// With any other trouble the body calls it, and calling an empty std::function throws.
struct NoticeCase {
    const char* name;
    Who who;
    Trouble trouble;
    // As root, with the user's home (owned by the user, empty) and its preferences folder's path.
    std::function<bool(const std::string& home, const std::string& folder)> prepare;
    // The one notice about the settings ({file} and {home} expanded).
    const char* told;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure;
// without it the parameter would show as raw bytes.
void PrintTo(const NoticeCase& c, std::ostream* out) { *out << c.name; }

// The chmod sets the mode exactly, whatever the umask took from the created folder. Missing
// parents are created too but stay root's, so callers make a user's tree level by level from the
// top.
bool ownedFolder(const std::string& path, uid_t owner, mode_t mode) {
    fs::create_directories(path);
    return ::chown(path.c_str(), owner, owner) == 0 && ::chmod(path.c_str(), mode) == 0;
}

// `mode` goes to Preferences alone. With 0500 the user can list and enter the folder but not
// create a file in it, which gives "Permission denied"; root would not be stopped by that.
bool preferencesFolder(const std::string& home, mode_t mode) {
    return ownedFolder(home + "/Library", kUser, 0700) && ownedFolder(home + "/Library/Preferences", kUser, mode);
}

// Settings with an entry the plug-in does not read: it saves its own beside it.
std::string foreignSettings() {
    macos::PrefDomain domain;
    domain.set("note", macos::PrefValue::text("kept"));
    return domain.bytes().value_or("");
}

bool userFile(const std::string& path, const std::string& bytes, mode_t mode) {
    return kxtest::makeOwnedFile(path, bytes, kUser, kUser, mode, {});
}

// A link of the user's at the settings file's name, to `to` (relative to the folder).
bool linkAtName(const std::string& folder, const std::string& to) {
    // The system keeps `to` as written and resolves it from the link's folder. lchown changes the
    // link itself: chown would follow it, and fail where it leads nowhere.
    const std::string at = folder + "/" + kSettingsName;
    return ::symlink(to.c_str(), at.c_str()) == 0 && ::lchown(at.c_str(), kUser, kUser) == 0;
}

const char* const kLinkNotSaved = "saving settings to {file} failed: it is a symbolic link, and settings are never "
                                  "saved through one; the settings stay as set until the program ends";

// Shared by the two 50,000-level cases, so both forms of the file must be refused with the same
// words.
const char* const kNestedTooDeep = "reading settings from {file} failed: it nests arrays and dictionaries deeper than "
                                   "the 128 levels a settings file is read to; the defaults are used, and the file is "
                                   "left as it is";

const std::vector<NoticeCase>& noticeCases() {
    static const std::vector<NoticeCase> cases = {
        {"a read-only preferences folder", Who::User, Trouble::None,
         [](const std::string& home, const std::string&) { return preferencesFolder(home, 0500); },
         "saving settings to {file} failed: Permission denied; the settings stay as set until the program ends"},
        {"a full disk", Who::User, Trouble::FullDisk, nullptr,
         "saving settings to {file} failed: No space left on device; the settings stay as set until the program ends"},
        {"a file-size limit", Who::User, Trouble::SizeLimit,
         [](const std::string& home, const std::string&) { return preferencesFolder(home, 0700); },
         "saving settings to {file} failed: File too large; the settings stay as set until the program ends"},
        {"a link at its name to the user's own file", Who::User, Trouble::None,
         [](const std::string& home, const std::string& folder) {
             // From Library/Preferences, "../../settings.plist" climbs two folders to the home,
             // where the file was just made. The target is the user's own and readable, so the
             // link itself is the one reason left to refuse.
             return preferencesFolder(home, 0700) && userFile(home + "/settings.plist", foreignSettings(), 0600) &&
                    linkAtName(folder, "../../settings.plist");
         },
         kLinkNotSaved},
        {"a link at its name that leads nowhere", Who::User, Trouble::None,
         [](const std::string& home, const std::string& folder) {
             // Nothing makes gone.plist. The notice is the same as for a link to a real file, so
             // the refusal must not depend on what the link leads to.
             return preferencesFolder(home, 0700) && linkAtName(folder, "../../gone.plist");
         },
         kLinkNotSaved},
        {"a folder at its name", Who::User, Trouble::None,
         [](const std::string& home, const std::string& folder) {
             return preferencesFolder(home, 0700) && ownedFolder(folder + "/" + kSettingsName, kUser, 0700);
         },
         "saving settings to {file} failed: Is a directory; the settings stay as set until the program ends"},
        {"a pipe at its name", Who::User, Trouble::None,
         [](const std::string& home, const std::string& folder) {
             // Opening a pipe to read waits for a writer unless the open is non-blocking, and none
             // comes here, so a plain open would hang the run instead of giving a notice.
             const std::string pipe = folder + "/" + kSettingsName;
             return preferencesFolder(home, 0700) && ::mkfifo(pipe.c_str(), 0600) == 0 &&
                    ::chown(pipe.c_str(), kUser, kUser) == 0;
         },
         "saving settings to {file} failed: it is not a regular file; the settings stay as set until the program "
         "ends"},
        {"a file cut short", Who::User, Trouble::None,
         [](const std::string& home, const std::string& folder) {
             // The first half of a valid list: its start looks right and its end is gone. The file
             // can be read, so the notice is about a save that would lose its contents.
             const std::string whole = foreignSettings();
             return preferencesFolder(home, 0700) &&
                    userFile(folder + "/" + kSettingsName, whole.substr(0, whole.size() / 2), 0600);
         },
         "saving settings to {file} failed: it is not a whole property list, and a save would lose what it holds; "
         "the settings stay as set until the program ends"},
        {"a file past the read limit", Who::User, Trouble::None,
         [](const std::string& home, const std::string& folder) {
             // truncate grows the file with zero bytes to 67,108,864 + 1, one byte past 64 MiB,
             // without writing them out. The exact excess tests the edge of the limit.
             const std::string file = folder + "/" + kSettingsName;
             return preferencesFolder(home, 0700) && userFile(file, foreignSettings(), 0600) &&
                    ::truncate(file.c_str(), (64 << 20) + 1) == 0;
         },
         "saving settings to {file} failed: it is larger than the 64 MiB a settings file is read up to; the "
         "settings stay as set until the program ends"},
        {"a file nested 50,000 levels deep", Who::User, Trouble::None,
         [](const std::string& home, const std::string& folder) {
             return preferencesFolder(home, 0700) &&
                    userFile(folder + "/" + kSettingsName, kxtest::nestedSettings(50000, false), 0600);
         },
         kNestedTooDeep},
        {"a binary file nested 50,000 levels deep", Who::User, Trouble::None,
         [](const std::string& home, const std::string& folder) {
             return preferencesFolder(home, 0700) &&
                    userFile(folder + "/" + kSettingsName, kxtest::nestedSettings(50000, true), 0600);
         },
         kNestedTooDeep},
        {"another program's binary file holding a text with a NUL", Who::User, Trouble::None,
         [](const std::string& home, const std::string& folder) {
             kxtest::BinaryPlist file;
             // The length of 14 is needed: "keep" is 4, the NUL 1 and "this tail" 9. Built from
             // the literal alone, the string would end at the NUL and hold just "keep".
             const std::string bytes =
                 file.bytes(file.dictionary({{file.ascii("note"), file.ascii(std::string("keep\0this tail", 14))}}));
             return preferencesFolder(home, 0700) && userFile(folder + "/" + kSettingsName, bytes, 0600);
         },
         "saving settings to {file} failed: its entries could not all be written back as they are; the settings stay "
         "as set until the program ends"},
        {"the user's file that root made its own", Who::User, Trouble::None,
         [](const std::string& home, const std::string& folder) {
             // Owner 0 with mode 0600 shuts the user out of the file though the folder is the
             // user's. The run fails at reading, so the notice is the one for reading.
             return preferencesFolder(home, 0700) &&
                    kxtest::makeOwnedFile(folder + "/" + kSettingsName, foreignSettings(), 0, 0, 0600, {});
         },
         "reading settings from {file} failed: Permission denied; the defaults are used, and the file is left as it "
         "is"},
        {"a Library that is the user's link to daemon's, in a run as root", Who::Root, Trouble::None,
         [](const std::string& home, const std::string&) {
             // A sibling of the user's home. The link at Library belongs to the user, while its
             // target is daemon's, so its maker is neither root nor the target's owner.
             // preferencesFolder is not called here: a real Library would make symlink fail.
             const std::string other = fs::path(home).parent_path().string() + "/daemon";
             return ownedFolder(other, kxtest::kDaemon, 0755) && ownedFolder(other + "/Library", kxtest::kDaemon, 0700) &&
                    ownedFolder(other + "/Library/Preferences", kxtest::kDaemon, 0700) &&
                    ::symlink((other + "/Library").c_str(), (home + "/Library").c_str()) == 0 &&
                    ::lchown((home + "/Library").c_str(), kUser, kUser) == 0;
         },
         "reading and saving settings at {file} refused: {home}/Library is a link of nobody's to a folder of "
         "daemon's, and a link is followed only where root or the owner of what it leads to made it; the defaults "
         "are used, and the settings stay as set until the program ends"},
    };
    return cases;
}

// The search resumes after the inserted path, so a token inside the path is left alone. With
// "/tmp/u" put in at 0, it goes on from 6. `token` must not be empty, or the loop would not end.
std::string expand(std::string text, const std::string& token, const std::string& path) {
    for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + path.size())) {
        text.replace(at, token.size(), path);
    }
    return text;
}

// [in the run's child] A render of `input` through the plug-in, its standard error caught;
// the lines about the settings that it printed.
std::string renderTellingOfSettings(const std::string& input, const std::string& output, Trouble trouble) {
    // Text still buffered belongs to the old standard error, so it goes out before descriptor 2 is
    // turned to the file.
    std::fflush(stderr);
    const std::string caught = output + ".err";
    // The catch is made at the descriptor, not at a stream, so it also takes what the bundle's own
    // code writes to standard error. This copy is what puts the old one back.
    const int saved = ::dup(2);
    const int into = ::open(caught.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // The returned text equals no expected notice, so a failed catch fails the test instead of
    // passing for silence.
    if (saved < 0 || into < 0 || ::dup2(into, 2) < 0) return "standard error cannot be caught";
    ::close(into);
    {
        // The limit's life ends with this block, right after the render.
        std::optional<kxtest::FileSizeLimit> limit;
        if (trouble == Trouble::SizeLimit) limit.emplace(kSizeLimit);
        // hostsim's own messages go to these streams and are dropped, as is the run's result.
        // Under the size limit the output file cannot be whole either: 4096 frames on two channels
        // pass 2048 bytes at even one byte a sample.
        std::ostringstream out, err;
        hostsim::run({"--plugin", KX_ZELVATREM_BUNDLE, input, output}, "", hostsim::pluginSide(), out, err);
    }
    // Flushed while descriptor 2 is still the file; after the switch back, buffered notices would
    // miss it.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::istringstream printed(kxtest::readFile(caught));
    std::string report;
    for (std::string line; std::getline(printed, line);) {
        // Matches the notice's own tag and also any line naming the preferences folder, so an
        // extra or differently worded message about the settings reaches the comparison too.
        if (line.find("Preferences") != std::string::npos) report += line + "\n";
    }
    return report;
}

class HsSettingsNoticesTest : public kxtest::TempHomeTest, public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(HsSettingsNoticesTest, EachFailedSaveIsToldOnceARunThoughHostsimAndTheBundleBothMeetIt) {
    const NoticeCase& c = GetParam();
    if (::geteuid() != 0) GTEST_SKIP() << "only root makes files of other users and runs as them";
    // The unprivileged child must pass through this folder to reach the input and its own home.
    ASSERT_EQ(::chmod(home().c_str(), 0755), 0);
    hostsim::HsAudio audio;
    const auto sine = kxtest::sine(4096, 440.0, audio.sampleRate, 0.5f);
    audio.channels = {sine, sine};
    const std::string input = homeFile("in.wav");
    std::string error;
    ASSERT_TRUE(hostsim::writeAudioFile(input, audio, &error)) << error;
    // Root wrote the input, and the user's run has to read it.
    ASSERT_EQ(::chmod(input.c_str(), 0644), 0);
    const std::string userHome = homeFile("user");
    const std::string folder = userHome + "/Library/Preferences";
    ASSERT_TRUE(ownedFolder(userHome, kUser, 0755));

    // Runs as root in a child. It returns 0 when a report was made, 1 when the case could not be
    // laid out, 2 when the render's child failed, and kChildCannot when the system does not permit
    // the setup, which becomes a skip.
    const auto body = [&](std::string& report) {
        if (c.trouble == Trouble::FullDisk) {
            if (!preferencesFolder(userHome, 0700)) return 1;
            // A filesystem mounted on the folder shows a root directory with an owner of its own,
            // so the ownership set by preferencesFolder does not carry over to it.
            const auto own = [&] { return ::chown(folder.c_str(), kUser, kUser) == 0; };
            if (!kxtest::mountFullDisk(folder, own, report)) return kxtest::kChildCannot;
        } else if (!c.prepare(userHome, folder)) {
            report = std::string("cannot prepare the case: ") + std::strerror(errno);
            return 1;
        }
        // A second child, because giving up root cannot be taken back and the outer one needs it
        // for the setup. The changed HOME stays in here as well.
        const kxtest::ChildResult run = kxtest::runInChild([&](std::string& told) {
            if (c.who == Who::User && !kxtest::becomeUnprivileged(told)) return kxtest::kChildCannot;
            ::setenv("HOME", userHome.c_str(), 1);
            told = renderTellingOfSettings(input, userHome + "/out.wav", c.trouble);
            return 0;
        });
        report = run.report;
        return run.exitCode == 0 ? 0 : run.exitCode == kxtest::kChildCannot ? kxtest::kChildCannot : 2;
    };
    // A full disk is mounted, so that case runs with mounts of its own; the inner child inherits
    // them.
    const kxtest::ChildResult told =
        c.trouble == Trouble::FullDisk ? kxtest::runWithOwnMounts(body) : kxtest::runInChild(body);
    // Checked before the exit code is asserted, so that a system lacking the needed rights skips
    // the case instead of failing it.
    if (told.exitCode == kxtest::kChildCannot) GTEST_SKIP() << told.report;
    ASSERT_EQ(told.exitCode, 0) << "signal " << told.signal << ": " << told.report;
    // {file} is expanded first, then {home}; the case run as root uses both in one notice.
    const std::string expected =
        "[notice] Preferences: " + expand(expand(c.told, "{file}", folder + "/" + kSettingsName), "{home}", userHome);
    // Equality with a single line is what proves "once": the same notice from the second copy of
    // the store would add a line and fail here, and so would silence.
    EXPECT_EQ(told.report, expected + "\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, HsSettingsNoticesTest, ::testing::ValuesIn(noticeCases()), kxtest::CaseName());

} // namespace

#endif
