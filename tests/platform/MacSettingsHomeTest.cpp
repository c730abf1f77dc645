// What runs of a program as root and as the user do to the user's settings, from the
// home folder down to the file: what root makes in a user's folder (the home folder where
// it is missing, the folders on the way and the file) is the user's, so that the user's
// next run reads and saves it; a link on the way is followed only where root or the owner
// of what it leads to made it, and otherwise nothing there is read or written and the run
// says so once; a run that changes nothing leaves the file as it was, the same file with
// the same bytes. Each run is a child process that takes the run's user's ids and the
// user's HOME; the folders and files are looked at by the test, as root, after every run.
#include "CFPreferences.h"
#include "KxCaseName.h"
#include "KxChildProcess.h"
#include "KxFileIdentity.h"
#include "KxNewFilePermissions.h"
#include "KxNoticeRecorder.h"
#include "KxTestHome.h"
#include "PrefDomain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kDomain = "com.example.home";
const std::string kFileName = kDomain + ".plist";
constexpr uid_t kUser = kxtest::kUnprivileged;
constexpr uid_t kOther = kxtest::kDaemon;

// The homes of a case: the user's, whose settings the runs write, and another user's
// (daemon's) that a link may lead to. Paths in a case's texts name them as {home} and
// {other}.
struct Homes {
    std::string user; // in a folder of the user's
    std::string other;
    std::string folder() const { return fs::path(user).parent_path().string(); }
    std::string settings() const { return user + "/Library/Preferences/" + kFileName; }
    std::string expand(std::string text) const {
        for (const auto& [token, path] : {std::pair<std::string, std::string>{"{home}", user}, {"{other}", other}}) {
            for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + path.size())) {
                text.replace(at, token.size(), path);
            }
        }
        return text;
    }
};

bool ownedFolder(const std::string& path, uid_t owner, mode_t mode) {
    fs::create_directories(path);
    return ::chown(path.c_str(), owner, owner) == 0 && ::chmod(path.c_str(), mode) == 0;
}

bool ownedLink(const std::string& to, const std::string& at, uid_t owner) {
    return ::symlink(to.c_str(), at.c_str()) == 0 && ::lchown(at.c_str(), owner, owner) == 0;
}

// Settings of another user's, that no run of this user's may read or change.
bool othersSettings(const Homes& homes) {
    macos::PrefDomain domain;
    domain.set("presetpath0", macos::PrefValue::text("/daemon/"));
    const std::string folder = homes.other + "/Library/Preferences";
    return ownedFolder(homes.other, kOther, 0755) && ownedFolder(homes.other + "/Library", kOther, 0700) &&
           ownedFolder(folder, kOther, 0700) &&
           kxtest::makeOwnedFile(folder + "/" + kFileName, domain.bytes().value_or(""), kOther, kOther, 0600, {});
}

bool userHome(const Homes& homes) {
    return ownedFolder(homes.folder(), kUser, 0755) && ownedFolder(homes.user, kUser, 0755);
}

enum class Who { Root, User };

struct SavingRun {
    Who who;
    const char* value; // what the run sets its key to
    std::string told;  // what the run reports ({home} and {other} expanded)
};

struct HomeCase {
    const char* name;
    std::function<bool(const Homes&)> prepare;
    std::vector<SavingRun> runs;
    // What stands at each path after the runs (ownerGroupMode, what became of a file,
    // what a folder holds).
    std::vector<std::pair<const char*, const char*>> after;
};

void PrintTo(const HomeCase& c, std::ostream* out) { *out << c.name; }

// What a run as root reports where `link` (under {home}) is the user's link to daemon's
// folder or file: nothing read or saved, told once.
std::string refusedRun(const std::string& link, const std::string& ledTo) {
    return "saved: no no no; key: first; presetpath0: nothing; notices: [reading and saving settings at "
           "{home}/Library/Preferences/com.example.home.plist refused: {home}/" +
           link + " is a link of nobody's to a " + ledTo +
           " of daemon's, and a link is followed only where root or the owner of what it leads to made it; the "
           "defaults are used, and the settings stay as set until the program ends|]; the file: untouched";
}

// Daemon's settings as they were prepared, and nothing beside them.
const std::vector<std::pair<const char*, const char*>> kDaemonsUntouched = {
    {"{other}/Library/Preferences", "1:1 0700 holding [com.example.home.plist]"},
    {"{other}/Library/Preferences/com.example.home.plist", "1:1 0600 untouched"}};

const HomeCase kCases[] = {
    {"root on the user's new home makes the folders and the file the user's",
     userHome,
     {{Who::Root, "first", "saved: yes yes yes; key: first; presetpath0: nothing; notices: []; the file: made"},
      {Who::User, "second", "saved: yes yes yes; key: second; presetpath0: nothing; notices: []; the file: replaced"},
      {Who::User, "second", "saved: yes yes yes; key: second; presetpath0: nothing; notices: []; the file: untouched"}},
     {{"{home}/Library", "65534:65534 0700 holding [Preferences]"},
      {"{home}/Library/Preferences", "65534:65534 0700 holding [com.example.home.plist]"},
      {"{home}/Library/Preferences/com.example.home.plist", "65534:65534 0644"}}},
    {"root on the user's home that does not exist yet makes it and what is in it the user's",
     [](const Homes& homes) { return ownedFolder(homes.folder(), kUser, 0755); },
     {{Who::Root, "first", "saved: yes yes yes; key: first; presetpath0: nothing; notices: []; the file: made"},
      {Who::User, "second", "saved: yes yes yes; key: second; presetpath0: nothing; notices: []; the file: replaced"}},
     {{"{home}", "65534:65534 0700 holding [Library]"},
      {"{home}/Library", "65534:65534 0700 holding [Preferences]"},
      {"{home}/Library/Preferences", "65534:65534 0700 holding [com.example.home.plist]"},
      {"{home}/Library/Preferences/com.example.home.plist", "65534:65534 0644"}}},
    {"root on the user's home that has its preferences folder makes the file the user's",
     [](const Homes& homes) {
         return userHome(homes) && ownedFolder(homes.user + "/Library", kUser, 0700) &&
                ownedFolder(homes.user + "/Library/Preferences", kUser, 0700);
     },
     {{Who::Root, "first", "saved: yes yes yes; key: first; presetpath0: nothing; notices: []; the file: made"},
      {Who::User, "second", "saved: yes yes yes; key: second; presetpath0: nothing; notices: []; the file: replaced"}},
     {{"{home}/Library/Preferences/com.example.home.plist", "65534:65534 0644"}}},
    {"a Library that is the user's link to daemon's is neither read nor written by root",
     [](const Homes& homes) {
         return userHome(homes) && othersSettings(homes) &&
                ownedLink(homes.other + "/Library", homes.user + "/Library", kUser);
     },
     {{Who::Root, "first", refusedRun("Library", "folder")}},
     kDaemonsUntouched},
    {"a Preferences that is the user's link to daemon's is neither read nor written by root",
     [](const Homes& homes) {
         return userHome(homes) && othersSettings(homes) && ownedFolder(homes.user + "/Library", kUser, 0700) &&
                ownedLink(homes.other + "/Library/Preferences", homes.user + "/Library/Preferences", kUser);
     },
     {{Who::Root, "first", refusedRun("Library/Preferences", "folder")}},
     kDaemonsUntouched},
    {"a settings file that is the user's link to daemon's is neither read nor written by root",
     [](const Homes& homes) {
         return userHome(homes) && othersSettings(homes) && ownedFolder(homes.user + "/Library", kUser, 0700) &&
                ownedFolder(homes.user + "/Library/Preferences", kUser, 0700) &&
                ownedLink(homes.other + "/Library/Preferences/" + kFileName, homes.settings(), kUser);
     },
     {{Who::Root, "first", refusedRun("Library/Preferences/com.example.home.plist", "file")}},
     kDaemonsUntouched},
    {"a Library that root linked to daemon's is followed, and daemon's file stays daemon's",
     [](const Homes& homes) {
         return userHome(homes) && othersSettings(homes) &&
                ownedLink(homes.other + "/Library", homes.user + "/Library", 0);
     },
     {{Who::Root, "first",
       "saved: yes yes yes; key: first; presetpath0: /daemon/; notices: []; the file: replaced"}},
     {{"{other}/Library/Preferences", "1:1 0700 holding [com.example.home.plist]"},
      {"{other}/Library/Preferences/com.example.home.plist", "1:1 0600 replaced"}}},
    {"a Library that is the user's link to a folder of their own is followed, and what root makes there is theirs",
     [](const Homes& homes) {
         return userHome(homes) && ownedFolder(homes.user + "/.dotfiles", kUser, 0700) &&
                ownedFolder(homes.user + "/.dotfiles/Library", kUser, 0700) &&
                ownedLink(".dotfiles/Library", homes.user + "/Library", kUser);
     },
     {{Who::Root, "first", "saved: yes yes yes; key: first; presetpath0: nothing; notices: []; the file: made"},
      {Who::User, "second", "saved: yes yes yes; key: second; presetpath0: nothing; notices: []; the file: replaced"}},
     {{"{home}/.dotfiles/Library/Preferences", "65534:65534 0700 holding [com.example.home.plist]"},
      {"{home}/.dotfiles/Library/Preferences/com.example.home.plist", "65534:65534 0644"}}},
};

// ownerGroupMode, with what became of a file, or what a folder holds.
std::string described(const std::string& path, const std::map<std::string, kxtest::FileSeen>& prepared) {
    std::string text = kxtest::ownerGroupMode(path);
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        text += " holding [";
        for (size_t i = 0; i < names.size(); ++i) text += (i > 0 ? "|" : "") + names[i];
        text += "]";
    } else if (const auto before = prepared.find(path); before != prepared.end() && before->second.exists) {
        text += " " + kxtest::becameOf(before->second, kxtest::seen(path));
    }
    return text;
}

// [in the run's child] What a program does with its settings: sets the key and
// synchronises three times, as the store's callers retry, then reads the key and
// another value back.
std::string runThatSaves(const char* value) {
    kxtest::NoticeRecorder notices;
    const macos::PrefValue set = macos::PrefValue::text(value);
    CFPreferencesSetAppValue("key", &set, kDomain);
    std::string report = "saved:";
    for (int attempt = 0; attempt < 3; ++attempt) report += CFPreferencesAppSynchronize(kDomain) ? " yes" : " no";
    const auto key = CFPreferencesCopyAppValue("key", kDomain);
    const auto other = CFPreferencesCopyAppValue("presetpath0", kDomain);
    report += "; key: " + (key ? key->bytes : "nothing");
    report += "; presetpath0: " + (other ? other->bytes : "nothing") + "; notices: [";
    for (const std::string& text : notices.texts()) report += text + "|";
    return report + "]";
}

class SettingsHome : public kxtest::TempHomeTest, public ::testing::WithParamInterface<HomeCase> {};

TEST_P(SettingsHome, RunsAsRootAndAsTheUserLeaveTheUsersSettingsTheirsAndFollowNoOtherUsersLink) {
    const HomeCase& c = GetParam();
    if (::geteuid() != 0) GTEST_SKIP() << "only root makes files of other users and runs as them";
    ASSERT_EQ(::chmod(home().c_str(), 0755), 0);
    const Homes homes{homeFile("user/home"), homeFile("other")};
    ASSERT_TRUE(c.prepare(homes)) << std::strerror(errno);
    std::map<std::string, kxtest::FileSeen> prepared;
    for (const auto& [path, expected] : c.after) prepared[homes.expand(path)] = kxtest::seen(homes.expand(path));
    for (size_t i = 0; i < c.runs.size(); ++i) {
        const SavingRun& run = c.runs[i];
        SCOPED_TRACE("run " + std::to_string(i + 1) + (run.who == Who::Root ? ", as root" : ", as the user"));
        const kxtest::FileSeen before = kxtest::seen(homes.settings());
        const kxtest::ChildResult result = kxtest::runInChild([&](std::string& report) {
            if (run.who == Who::User && !kxtest::becomeUnprivileged(report)) return kxtest::kChildCannot;
            ::setenv("HOME", homes.user.c_str(), 1);
            ::umask(022);
            report = runThatSaves(run.value);
            return 0;
        });
        if (result.exitCode == kxtest::kChildCannot) GTEST_SKIP() << result.report;
        ASSERT_EQ(result.exitCode, 0) << "signal " << result.signal << ": " << result.report;
        EXPECT_EQ(result.report + "; the file: " + kxtest::becameOf(before, kxtest::seen(homes.settings())),
                  homes.expand(run.told));
    }
    for (const auto& [path, expected] : c.after) {
        EXPECT_EQ(described(homes.expand(path), prepared), expected) << path;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsHome, ::testing::ValuesIn(kCases), kxtest::CaseName());

} // namespace
