// What a run's outputs keep of the files they replace, through the fake effect's bundle:
// a replaced output keeps its mode (and its owner, where the system allows, and its group
// where the user may give it; in another group, it gives that group nothing), its new
// file open to no one else while it is written; a file the user may not write is refused
// with the reason before anything is rendered, and nothing is put in place; a new output
// gets what the system gives a file made in its folder, by the umask or a default ACL.
#include "HsOutputFixture.h"
#include "KxChildProcess.h"
#include "KxNewFilePermissions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

using namespace hostsim;
using namespace hstest;

namespace {

using HsOutputModeTest = HsOutputTest;

mode_t modeOf(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

using kxtest::octal;

// The modes of the hidden new files in `folder`, by the output they stand beside.
std::map<std::string, mode_t> newFileModes(const std::string& folder) {
    std::map<std::string, mode_t> modes;
    for (const std::string& name : namesIn(folder)) {
        const std::size_t mark = name.find(".hostsim-");
        if (name.front() == '.' && mark != std::string::npos) {
            modes[name.substr(1, mark - 1)] = modeOf(folder + "/" + name);
        }
    }
    return modes;
}

} // namespace

// Every output replaced keeps the mode of the file it replaces, whatever the umask. Its
// new file is made open to its owner alone (as the check's trial file beside it shows)
// and has the old file's mode before it is put in place.
TEST_F(HsOutputModeTest, AReplacedOutputKeepsTheModeOfTheFileItReplaces) {
    const kxtest::ScopedUmask mask(022);
    for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0644}}) {
        SCOPED_TRACE(octal(mode));
        const std::string folder = homeFile("mode-" + octal(mode));
        writeOldFiles(folder);
        for (const std::string& name : outputNames()) {
            ASSERT_EQ(::chmod((folder + "/" + name).c_str(), mode), 0);
        }
        std::map<std::string, mode_t> trials, waiting;
        PendingFileHooks hooks({{},
                                [&] { waiting = newFileModes(folder); },
                                {},
                                [&](const std::string& file) {
                                    const std::string name = fs::path(file).filename().string();
                                    trials[name.substr(1, name.find(".hostsim-") - 1)] = modeOf(file);
                                }});
        ASSERT_EQ(hostsim(everyOutput(folder, {"--quiet"})), kExitOk) << err.str();
        expectNewFiles(folder);
        for (const std::string& name : outputNames()) {
            EXPECT_EQ(octal(modeOf(folder + "/" + name)), octal(mode)) << name;
            EXPECT_EQ(octal(trials[name]), "0600") << name << " while it is written";
            EXPECT_EQ(octal(waiting[name]), octal(mode)) << name << " before it is put in place";
        }
    }
}

// Where the system allows it (root writing a user's file) the new file also takes the
// owner and group of the file it replaces.
TEST_F(HsOutputModeTest, AReplacedOutputKeepsItsOwnerWhereTheSystemAllows) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root gives a file to another user";
    }
    constexpr uid_t kNobody = 65534;
    const std::string folder = homeFile("owned");
    writeOldFiles(folder);
    for (const std::string& name : outputNames()) {
        ASSERT_EQ(::chown((folder + "/" + name).c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(::chmod((folder + "/" + name).c_str(), 0640), 0);
    }
    ASSERT_EQ(hostsim(everyOutput(folder, {"--quiet"})), kExitOk) << err.str();
    expectNewFiles(folder);
    for (const std::string& name : outputNames()) {
        struct stat status {};
        ASSERT_EQ(::stat((folder + "/" + name).c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, kNobody) << name;
        EXPECT_EQ(status.st_gid, kNobody) << name;
        EXPECT_EQ(octal(status.st_mode & 07777), "0640") << name;
    }
}

// An output made where none stood gets what the system gives a file made plainly in its
// folder, whether the folder's default ACL or the umask decides, and is open to its owner
// alone while it is written (as the check's trial file beside it shows), whatever the
// folder would give.
TEST_F(HsOutputModeTest, ANewOutputGetsThePermissionsTheSystemGivesAFileMadeInItsFolder) {
    const auto folderFor = [this](int index) { return homeFile("setting-" + std::to_string(index)); };
    kxtest::forEachNewFileSetting(folderFor, [this](const std::string& folder, const kxtest::Permissions& system) {
        std::map<std::string, mode_t> trials;
        PendingFileHooks hooks({{}, {}, {}, [&](const std::string& file) {
                                    const std::string name = fs::path(file).filename().string();
                                    trials[name.substr(1, name.find(".hostsim-") - 1)] = modeOf(file);
                                }});
        ASSERT_EQ(hostsim(everyOutput(folder, {"--quiet"})), kExitOk) << err.str();
        EXPECT_EQ(namesIn(folder), outputNames());
        for (const std::string& name : outputNames()) {
            EXPECT_EQ(kxtest::describe(kxtest::permissionsOf(folder + "/" + name)), kxtest::describe(system)) << name;
            EXPECT_EQ(octal(trials[name]), "0600") << name << " while it is written";
        }
    });
}

// A run by a user who is a member of a replaced output's group keeps that group and what
// the file gave it; one who may not give that group gets an output of their own group that
// gives its group nothing and others what the old file gave them. Only root can make such
// files and users, so each run goes as an ordinary user in a child process.
TEST_F(HsOutputModeTest, AReplacedOutputKeepsItsGroupWhereTheUserMayGiveItAndOtherwiseGivesItsGroupNothing) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root makes files of another group and users in it";
    }
    ASSERT_EQ(::chmod(home().c_str(), 0755), 0);
    int index = 0;
    for (const kxtest::GroupCase& c : kxtest::groupCases()) {
        SCOPED_TRACE(c.name);
        const std::string folder = homeFile("group-" + std::to_string(index++));
        writeOldFiles(folder);
        ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
        for (const std::string& name : outputNames()) {
            ASSERT_TRUE(kxtest::prepareOldFile(folder + "/" + name, c));
        }
        const std::vector<std::string> args = everyOutput(folder, {"--quiet"});
        const kxtest::ChildResult told = kxtest::runInChild([&](std::string& report) {
            const std::vector<gid_t> groups = c.member ? std::vector<gid_t>{kxtest::kOtherGroup} : std::vector<gid_t>{};
            if (!kxtest::becomeUnprivileged(report, groups)) {
                return kxtest::kChildCannot;
            }
            std::ostringstream o, e;
            const int code = hostsimTo(args, o, e);
            report = o.str() + e.str();
            return code;
        });
        ASSERT_EQ(told.exitCode, kExitOk) << told.report;
        expectNewFiles(folder);
        for (const std::string& name : outputNames()) {
            EXPECT_EQ(kxtest::ownerGroupMode(folder + "/" + name), kxtest::expectedOwnerGroupMode(c)) << name;
        }
    }
}

// A replaced output lets in whom the old file let in: the users and groups its own ACL
// names, and none that the folder's default ACL would give a file newly made there.
TEST_F(HsOutputModeTest, AReplacedOutputKeepsTheOldFilesACLAndTakesNoneFromItsFolder) {
    const auto folderFor = [this](int index) { return homeFile("acl-" + std::to_string(index)); };
    kxtest::forEachReplacedAclCase(folderFor, outputNames(), [this](const std::string& folder,
                                                                    const kxtest::Permissions& old) {
        ASSERT_EQ(hostsim(everyOutput(folder, {"--quiet"})), kExitOk) << err.str();
        expectNewFiles(folder);
        for (const std::string& name : outputNames()) {
            EXPECT_EQ(kxtest::describe(kxtest::permissionsOf(folder + "/" + name)), kxtest::describe(old)) << name;
        }
    });
}

// A read-only output is one the user may not write: the run is refused before anything is
// rendered, naming the option and the system's reason, and every file stays as it was.
// Root may write any file, so the runs go as an ordinary user in a child process; run as
// root (in a child too), the same file is replaced and stays read-only.
TEST_F(HsOutputModeTest, AReadOnlyOutputIsRefusedForAnOrdinaryUserAndNothingIsPutInPlace) {
    // An ordinary user reaches the folders and may make files in them.
    ASSERT_EQ(::chmod(home().c_str(), 0755), 0);
    for (const Output& locked : kOutputs) {
        SCOPED_TRACE(locked.name);
        const std::string folder = homeFile(std::string("locked-") + locked.name);
        writeOldFiles(folder);
        ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
        for (const std::string& name : outputNames()) {
            ASSERT_EQ(::chmod((folder + "/" + name).c_str(), name == locked.name ? 0444 : 0666), 0);
        }
        const std::vector<std::string> args = everyOutput(folder, {"--quiet"});
        const kxtest::ChildResult told = kxtest::runInChild([&](std::string& report) {
            if (!kxtest::becomeUnprivileged(report)) {
                return kxtest::kChildCannot;
            }
            std::ostringstream o, e;
            const int code = hostsimTo(args, o, e);
            report = o.str() + e.str();
            return code;
        });
        ASSERT_NE(told.exitCode, kxtest::kChildCannot) << told.report;
        const std::string path = folder + "/" + locked.name;
        const std::string option = locked.option;
        EXPECT_EQ(told.exitCode, kExitFailed) << told.report;
        EXPECT_EQ(told.report, "hostsim: " + (option == "OUTPUT" ? std::string() : option + ": ") + "cannot write " +
                                   path + ": " + std::strerror(EACCES) + "\n");
        expectOldFiles(folder);
        EXPECT_EQ(octal(modeOf(path)), "0444");
        if (::geteuid() == 0) {
            const kxtest::ChildResult asRoot = kxtest::runInChild([&](std::string& report) {
                std::ostringstream o, e;
                const int code = hostsimTo(args, o, e);
                report = e.str();
                return code;
            });
            EXPECT_EQ(asRoot.exitCode, kExitOk) << asRoot.report;
            expectNewFiles(folder);
            EXPECT_EQ(octal(modeOf(path)), "0444");
        }
    }
}
