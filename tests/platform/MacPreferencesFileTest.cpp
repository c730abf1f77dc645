// What a settings write leaves of a domain's file, whoever writes it and whatever the
// system does meanwhile: root saving a user's settings keeps them the user's, with their
// mode and ACL; a user whom the mode of another user's file lets write does not take it
// from them; a full disk, a file-size limit and a stop signal never leave the file half
// written nor a new file beside it; a file the user may not read stays as it is. Each
// problem is told once in a run however often the store's callers write, and the values
// set stay in memory whatever the write does. The settings are written in a child process
// that takes the case's user's ids (root stays root in the child that looks at the file
// after), on a disk of its own where the case fills it.
#include "CFPreferences.h"
#include "KxCaseName.h"
#include "KxChildProcess.h"
#include "KxFileSizeLimit.h"
#include "KxFullDisk.h"
#include "KxNewFilePermissions.h"
#include "KxNoticeRecorder.h"
#include "KxTestHome.h"
#include "PrefDomain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kxtest::AclEntry;

const std::string kDomain = "com.example.owned";
const std::string kOldFolder = "/Users/x/Presets/";

// Who writes the settings: root, or the unprivileged user whose home it is.
enum class Writer { Root, User };
// What the system does while the settings are written.
enum class Trouble { None, FullDisk, SizeLimit, StopSignal };
// What comes of it.
enum class Outcome {
    Saved,      // the file holds the new settings
    Kept,       // the write fails; the old file stays: told once
    Refused,    // not replaced, as it would not stay its owner's: told once
    Unreadable, // not read nor written: told once, the defaults stand
    Stopped,    // the signal ends the writer once the new settings are in place
};

struct SettingsCase {
    const char* name;
    uid_t owner;
    gid_t group;
    mode_t mode;
    std::vector<AclEntry> acl; // none when empty
    Writer writer;
    Trouble trouble;
    Outcome outcome;
};

void PrintTo(const SettingsCase& c, std::ostream* out) { *out << c.name; }

constexpr uid_t kUser = kxtest::kUnprivileged;

const SettingsCase kCases[] = {
    {"root saves the user's 0600 file", kUser, kUser, 0600, {}, Writer::Root, Trouble::None, Outcome::Saved},
    {"root saves the user's 0640 file whose ACL lets daemon read", kUser, kUser, 0640,
     {{kxtest::kAclUserObj, 6, 0}, {kxtest::kAclUser, 4, kxtest::kDaemon}, {kxtest::kAclGroupObj, 0, 0},
      {kxtest::kAclMask, 4, 0}, {kxtest::kAclOther, 0, 0}},
     Writer::Root, Trouble::None, Outcome::Saved},
    {"the user saves daemon's 0666 file", kxtest::kDaemon, kxtest::kDaemon, 0666, {}, Writer::User, Trouble::None,
     Outcome::Refused},
    {"the user saves daemon's 0600 file whose ACL lets the user write", kxtest::kDaemon, kxtest::kDaemon, 0600,
     {{kxtest::kAclUserObj, 6, 0}, {kxtest::kAclUser, 6, kUser}, {kxtest::kAclGroupObj, 0, 0},
      {kxtest::kAclMask, 6, 0}, {kxtest::kAclOther, 0, 0}},
     Writer::User, Trouble::None, Outcome::Refused},
    {"the user saves their file on a full disk", kUser, kUser, 0600, {}, Writer::User, Trouble::FullDisk,
     Outcome::Kept},
    {"root saves the user's file on a full disk", kUser, kUser, 0600, {}, Writer::Root, Trouble::FullDisk,
     Outcome::Kept},
    {"the user saves their file past the file-size limit", kUser, kUser, 0600, {}, Writer::User,
     Trouble::SizeLimit, Outcome::Kept},
    {"the user saves their file and SIGTERM comes during the write", kUser, kUser, 0600, {}, Writer::User,
     Trouble::StopSignal, Outcome::Stopped},
    {"the user's settings file that root made its own, 0600", 0, 0, 0600, {}, Writer::User, Trouble::None,
     Outcome::Unreadable},
    {"the user's own 0200 file, which they may write but not read", kUser, kUser, 0200, {}, Writer::User,
     Trouble::None, Outcome::Unreadable},
};

std::string oldSettings() {
    macos::PrefDomain domain;
    domain.set("presetpath0", macos::PrefValue::text(kOldFolder));
    return domain.bytes().value_or("");
}

// The file the stop signal comes to: the writing thread itself, as its new file waits to
// be put in place.
void stopTheWrite(const char*) {
    macos::setPreferencesWriteHook(nullptr);
    ::raise(SIGTERM);
}

// [in the writing child] Sets a value and synchronises it three times, as the store's
// callers retry, and reads both values back; what it saw and what it was told.
std::string writeTheSettings(Trouble trouble) {
    kxtest::NoticeRecorder notices;
    const macos::PrefValue value = macos::PrefValue::text("new");
    CFPreferencesSetAppValue("key", &value, kDomain);
    std::string report = "synchronised:";
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::optional<kxtest::FileSizeLimit> limit;
        if (trouble == Trouble::SizeLimit) limit.emplace(64);
        if (trouble == Trouble::StopSignal) macos::setPreferencesWriteHook(stopTheWrite);
        report += CFPreferencesAppSynchronize(kDomain) ? " yes" : " no";
    }
    const auto kept = CFPreferencesCopyAppValue("key", kDomain);
    const auto read = CFPreferencesCopyAppValue("presetpath0", kDomain);
    report += "; in memory: " + (kept ? kept->bytes : "nothing");
    report += "; from the file: " + (read ? read->bytes : "nothing");
    // The file is read again, as a reader of every value would.
    CFPreferencesCopyAppValue("presetpath0", kDomain);
    report += "; notices: [";
    for (const std::string& text : notices.texts()) report += text + "|";
    return report + "]";
}

// What stands in the settings folder: the file as the old one, the new settings (both
// values, read whole) or anything else, its owner and access, and every other name there.
std::string settingsFolderState(const std::string& folder, const std::string& old, const std::string& accessBefore) {
    const std::string path = folder + "/" + kDomain + ".plist";
    const std::string bytes = kxtest::readFile(path);
    std::string state;
    if (bytes == old) {
        state = "the old file";
    } else {
        const auto domain = macos::PrefDomain::parse(bytes.data(), bytes.size());
        const bool both = domain && domain->value("key") && domain->value("key")->bytes == "new" &&
                          domain->value("presetpath0") && domain->value("presetpath0")->bytes == kOldFolder;
        state = both ? "the new settings" : "damaged settings";
    }
    const std::string access = kxtest::ownerAndAccess(path);
    state += access == accessBefore ? "; its owner and access kept" : "; its owner and access now " + access;
    std::vector<std::string> others;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name != kDomain + ".plist" && name != "filler") others.push_back(name);
    }
    std::sort(others.begin(), others.end());
    state += "; beside it: [";
    for (const std::string& name : others) state += name + "|";
    return state + "]";
}

class SettingsFileWrite : public kxtest::TempHomeTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(SettingsFileWrite, KeepsTheFileItsOwnersAndWholeAndTellsAProblemOnce) {
    const SettingsCase& c = GetParam();
    if (::geteuid() != 0) GTEST_SKIP() << "only root makes files of other users and writes as them";
    // The user's home and preferences folder.
    ASSERT_EQ(::chmod(home().c_str(), 0755), 0);
    const std::string library = homeFile("Library"), folder = library + "/Preferences";
    fs::create_directories(folder);
    const std::string file = folder + "/" + kDomain + ".plist";
    const std::string old = oldSettings();
    ASSERT_FALSE(old.empty());
    const auto body = [&](std::string& report) {
        std::string accessBefore;
        const auto prepare = [&] {
            if (::chown(library.c_str(), kUser, kUser) != 0 || ::chown(folder.c_str(), kUser, kUser) != 0 ||
                ::chmod(folder.c_str(), 0700) != 0 || !kxtest::makeOwnedFile(file, old, c.owner, c.group, c.mode, c.acl)) {
                return false;
            }
            accessBefore = kxtest::ownerAndAccess(file);
            return true;
        };
        if (c.trouble == Trouble::FullDisk) {
            if (!kxtest::mountFullDisk(folder, prepare, report)) return kxtest::kChildCannot;
        } else if (!prepare()) {
            report = std::string("cannot make the old file: ") + std::strerror(errno);
            return errno == EOPNOTSUPP ? kxtest::kChildCannot : 1;
        }
        const kxtest::ChildResult written = kxtest::runInChild([&](std::string& told) {
            if (c.writer == Writer::User && !kxtest::becomeUnprivileged(told)) return kxtest::kChildCannot;
            told = writeTheSettings(c.trouble);
            return 0;
        });
        if (written.exitCode == kxtest::kChildCannot) {
            report = written.report;
            return kxtest::kChildCannot;
        }
        report = written.signal != 0 ? std::string("ended by ") + sigabbrev_np(written.signal)
                                     : "exit " + std::to_string(written.exitCode) + "; " + written.report;
        report += "; " + settingsFolderState(folder, old, accessBefore);
        return 0;
    };
    const kxtest::ChildResult told = c.trouble == Trouble::FullDisk ? kxtest::runWithOwnMounts(body) : kxtest::runInChild(body);
    if (told.exitCode == kxtest::kChildCannot) GTEST_SKIP() << told.report;
    ASSERT_EQ(told.exitCode, 0) << told.report;

    const std::string said = c.outcome == Outcome::Refused
                                 ? "saving settings to " + file + " failed: it belongs to " + kxtest::ownerLabel(c.owner) +
                                       ", and only its owner may replace it; the settings stay as set until the program ends|"
                             : c.outcome == Outcome::Unreadable
                                 ? "reading settings from " + file +
                                       " failed: Permission denied; the defaults are used, and the file is left as it is|"
                             : c.outcome == Outcome::Kept
                                 ? "saving settings to " + file + " failed: " +
                                       (c.trouble == Trouble::FullDisk ? "No space left on device" : "File too large") +
                                       "; the settings stay as set until the program ends|"
                                 : "";
    const bool saved = c.outcome == Outcome::Saved;
    const std::string writer = c.outcome == Outcome::Stopped
                                   ? "ended by TERM"
                                   : std::string("exit 0; synchronised: ") + (saved ? "yes yes yes" : "no no no") +
                                         "; in memory: new; from the file: " +
                                         (c.outcome == Outcome::Unreadable ? "nothing" : kOldFolder) + "; notices: [" +
                                         said + "]";
    const bool replaced = saved || c.outcome == Outcome::Stopped;
    EXPECT_EQ(told.report, writer + "; " + (replaced ? "the new settings" : "the old file") +
                               "; its owner and access kept; beside it: []");
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsFileWrite, ::testing::ValuesIn(kCases), kxtest::CaseName());

} // namespace
