// What a run's outputs keep of the files they replace, through the fake effect's bundle:
// a replaced output keeps its mode (and its owner, where the system allows, and its group
// where the user may give it; in another group, it gives that group nothing), its new
// file open to no one else until it is put in place; a file the user may not write, or
// another user's, is refused with the reason before anything is rendered, and nothing is
// put in place; a new output gets what the system gives a file made in its folder, by the
// umask or a default ACL; and each takes the access that stands at its name when it is
// put in place, not when the run began.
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
// new file is made open to its owner alone (as the check's trial file beside it shows),
// stays so until the outputs are put in place, and has the old file's mode before it is
// renamed (as the files still waiting after the first rename show).
TEST_F(HsOutputModeTest, AReplacedOutputKeepsTheModeOfTheFileItReplaces) {
    const kxtest::ScopedUmask mask(022);
    for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0644}}) {
        SCOPED_TRACE(octal(mode));
        const std::string folder = homeFile("mode-" + octal(mode));
        writeOldFiles(folder);
        for (const std::string& name : outputNames()) {
            ASSERT_EQ(::chmod((folder + "/" + name).c_str(), mode), 0);
        }
        std::map<std::string, mode_t> trials, waiting, renaming;
        PendingFileHooks hooks({{},
                                [&] { waiting = newFileModes(folder); },
                                [&](std::size_t placed) {
                                    if (placed == 1) {
                                        renaming = newFileModes(folder);
                                    }
                                },
                                [&](const std::string& file) {
                                    const std::string name = fs::path(file).filename().string();
                                    trials[name.substr(1, name.find(".hostsim-") - 1)] = modeOf(file);
                                }});
        ASSERT_EQ(hostsim(everyOutput(folder, {"--quiet"})), kExitOk) << err.str();
        expectNewFiles(folder);
        for (const std::string& name : outputNames()) {
            EXPECT_EQ(octal(modeOf(folder + "/" + name)), octal(mode)) << name;
            EXPECT_EQ(octal(trials[name]), "0600") << name << " while it is written";
            EXPECT_EQ(octal(waiting[name]), "0600") << name << " until the outputs are put in place";
            if (name != std::string(kOutputs[0].name)) {
                EXPECT_EQ(octal(renaming[name]), octal(mode)) << name << " before it is renamed";
            }
        }
        EXPECT_EQ(renaming.size(), std::size(kOutputs) - 1);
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
// Root may write any file, so the runs go as an ordinary user in a child process, over
// files of their own; run as root (in a child too), the same file is replaced and stays
// read-only and the user's.
TEST_F(HsOutputModeTest, AReadOnlyOutputIsRefusedForAnOrdinaryUserAndNothingIsPutInPlace) {
    // An ordinary user reaches the folders and may make files in them.
    ASSERT_EQ(::chmod(home().c_str(), 0755), 0);
    for (const Output& locked : kOutputs) {
        SCOPED_TRACE(locked.name);
        const std::string folder = homeFile(std::string("locked-") + locked.name);
        writeOldFiles(folder);
        ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
        for (const std::string& name : outputNames()) {
            const std::string file = folder + "/" + name;
            ASSERT_TRUE(::geteuid() != 0 || ::chown(file.c_str(), kxtest::kUnprivileged, kxtest::kUnprivileged) == 0);
            ASSERT_EQ(::chmod(file.c_str(), name == locked.name ? 0444 : 0666), 0);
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

namespace {

// How the run names an output in its refusals: "the output PATH", or the option and PATH.
std::string named(const Output& output, const std::string& path) {
    return std::string(output.option) == "OUTPUT" ? "the output " + path : std::string(output.option) + " " + path;
}

// A run's fault with an output, headed by the option that names it.
std::string headedBy(const Output& output, const std::string& fault) {
    return std::string(output.option) == "OUTPUT" ? fault : std::string(output.option) + ": " + fault;
}

} // namespace

// Another user's file is never taken from them: where an output could not stay its
// owner's (the user is neither root nor the owner), the run is refused before anything is
// rendered or made beside it (no trial file), exit 2, naming the output and its owner;
// every old file stays byte for byte with its owner, group, mode and ACL. The user's own
// files and root's runs go on as before. Only root can make such files and users, so each
// run goes as the case's user in a child process.
TEST_F(HsOutputModeTest, AnotherUsersOutputIsRefusedBeforeAnythingIsRendered) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root makes files of other users";
    }
    ASSERT_EQ(kxtest::ownerLabel(kxtest::kDaemon), "daemon") << "the system's name for user 1";
    ASSERT_EQ(::chmod(home().c_str(), 0755), 0);
    int index = 0;
    for (const kxtest::OwnerCase& c : kxtest::ownerCases()) {
        for (const Output& theirs : kOutputs) {
            SCOPED_TRACE(std::string(c.name) + " at " + theirs.name);
            const std::string folder = homeFile("owners-" + std::to_string(index++));
            writeOldFiles(folder);
            ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
            std::map<std::string, std::string> before;
            for (const std::string& name : outputNames()) {
                const std::string file = folder + "/" + name;
                if (name == theirs.name) {
                    if (!kxtest::prepareOwnedFile(file, c)) {
                        if (errno == EOPNOTSUPP) {
                            GTEST_SKIP() << "the file system keeps no ACL";
                        }
                        FAIL() << "cannot make the old file: " << std::strerror(errno);
                    }
                    ASSERT_TRUE(kxtest::writeFile(file, "old " + name));
                } else {
                    // The others are the user's own.
                    const uid_t user = c.asRoot ? 0 : kxtest::kUnprivileged;
                    ASSERT_EQ(::chown(file.c_str(), user, user), 0);
                }
                before[name] = kxtest::ownerAndAccess(file);
            }
            const std::vector<std::string> args = everyOutput(folder, {"--quiet"});
            const kxtest::ChildResult told = kxtest::runInChild([&](std::string& report) {
                if (!kxtest::becomeCaseUser(report, c)) {
                    return kxtest::kChildCannot;
                }
                int trials = 0;
                PendingFileHooks hooks({{}, {}, {}, [&](const std::string& file) {
                                            trials += fs::path(file).filename().string().rfind(
                                                          std::string(".") + theirs.name + ".hostsim-", 0) == 0;
                                        }});
                std::ostringstream o, e;
                const int code = hostsimTo(args, o, e);
                report = o.str() + e.str() + "trials beside it: " + std::to_string(trials);
                return code;
            });
            ASSERT_NE(told.exitCode, kxtest::kChildCannot) << told.report;
            const std::string path = folder + "/" + theirs.name;
            if (c.refusedFor != nullptr) {
                EXPECT_EQ(told.exitCode, kExitBadUsage) << told.report;
                EXPECT_EQ(told.report, "hostsim: " + named(theirs, path) + " belongs to " + c.refusedFor +
                                           ", and only its owner may replace it; choose another name\n"
                                           "run hostsim --help for the options\ntrials beside it: 0");
                expectOldFiles(folder);
                for (const std::string& name : outputNames()) {
                    EXPECT_EQ(kxtest::ownerAndAccess(folder + "/" + name), before[name]) << name;
                }
            } else {
                EXPECT_EQ(told.exitCode, kExitOk) << told.report;
                expectNewFiles(folder);
                EXPECT_EQ(kxtest::ownerAndAccess(path), c.replaced);
            }
        }
    }
}

// An output begun over the user's own file, where another user's file stands at its name
// by the time the outputs are put in place (moved there: the folder lets anyone rename),
// is refused then: the owner is learnt again, no output is put in place, that file stays
// as it is and no new file is left.
TEST_F(HsOutputModeTest, AnOutputThatIsAnotherUsersWhenItIsPutInPlaceIsRefusedAndNothingIsPutInPlace) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root makes files of other users";
    }
    ASSERT_EQ(::chmod(home().c_str(), 0755), 0);
    for (const Output& theirs : kOutputs) {
        SCOPED_TRACE(theirs.name);
        const std::string folder = homeFile(std::string("moved-") + theirs.name);
        writeOldFiles(folder);
        ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
        for (const std::string& name : outputNames()) {
            ASSERT_EQ(::chown((folder + "/" + name).c_str(), kxtest::kUnprivileged, kxtest::kUnprivileged), 0);
        }
        const std::string path = folder + "/" + theirs.name, daemons = folder + "/daemons";
        ASSERT_TRUE(kxtest::writeFile(daemons, "old " + std::string(theirs.name)));
        ASSERT_EQ(::chown(daemons.c_str(), kxtest::kDaemon, kxtest::kDaemon), 0);
        ASSERT_EQ(::chmod(daemons.c_str(), 0666), 0);
        const std::vector<std::string> args = everyOutput(folder, {"--quiet"});
        const kxtest::ChildResult told = kxtest::runInChild([&](std::string& report) {
            if (!kxtest::becomeUnprivileged(report)) {
                return kxtest::kChildCannot;
            }
            std::string moved = "not moved";
            PendingFileHooks hooks({{}, [&] { moved = ::rename(daemons.c_str(), path.c_str()) == 0 ? "" : "not moved"; }, {}});
            std::ostringstream o, e;
            const int code = hostsimTo(args, o, e);
            report = o.str() + e.str() + moved;
            return code;
        });
        ASSERT_NE(told.exitCode, kxtest::kChildCannot) << told.report;
        EXPECT_EQ(told.exitCode, kExitFailed) << told.report;
        EXPECT_EQ(told.report, "hostsim: " + headedBy(theirs, "cannot write " + path +
                                                              ": it belongs to daemon, and only its owner may replace it") +
                                   "\n");
        expectOldFiles(folder);
        EXPECT_EQ(kxtest::ownerGroupMode(path), "1:1 0666");
    }
}

// Root may lack the right to give a file back to its owner (in a user namespace where
// that owner has no number): the system's answer when the outputs are put in place
// decides, and the output stays theirs; nothing is put in place.
TEST_F(HsOutputModeTest, AnOutputTheSystemCannotGiveBackToItsOwnerIsRefusedAndNothingIsPutInPlace) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root makes files of other users";
    }
    const std::string folder = homeFile("namespace");
    writeOldFiles(folder);
    const std::string path = folder + "/" + kOutputs[0].name;
    ASSERT_EQ(::chown(path.c_str(), kxtest::kDaemon, kxtest::kDaemon), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    const std::vector<std::string> args = everyOutput(folder, {"--quiet"});
    const kxtest::ChildResult told = kxtest::runInChild([&](std::string& report) {
        if (!kxtest::enterNamespaceOfRootAlone(report)) {
            return kxtest::kChildCannot;
        }
        std::ostringstream o, e;
        const int code = hostsimTo(args, o, e);
        report = o.str() + e.str();
        return code;
    });
    if (told.exitCode == kxtest::kChildCannot) {
        GTEST_SKIP() << told.report;
    }
    EXPECT_EQ(told.exitCode, kExitFailed) << told.report;
    EXPECT_EQ(told.report, "hostsim: cannot write " + path + ": it belongs to nobody, and only its owner may replace it\n");
    expectOldFiles(folder);
    EXPECT_EQ(kxtest::ownerGroupMode(path), "1:1 0666");
}

// What stands at an output's name when the outputs are put in place decides its access,
// however long the render took: an old file's mode, group or ACL changed meanwhile, an old
// file removed (the output then gets what the system gives a file made there), a folder's
// default ACL changed; compared with what the system gives at that moment.
TEST_F(HsOutputModeTest, AnOutputTakesTheAccessThatStandsWhenItIsPutInPlaceNotWhenTheRunBegan) {
    const auto folderFor = [this](int index) { return homeFile("change-" + std::to_string(index)); };
    kxtest::forEachAccessChange(folderFor, outputNames(), [this](const std::string& folder,
                                                                 const kxtest::AccessChange& c) {
        std::map<std::string, std::string> standing;
        std::string changeFault;
        PendingFileHooks hooks({{}, [&] {
                                    for (const std::string& name : outputNames()) {
                                        if (!c.meanwhile(folder, name)) {
                                            changeFault = std::strerror(errno);
                                        }
                                        standing[name] = kxtest::accessStandingAt(folder, name);
                                    }
                                }, {}});
        ASSERT_EQ(hostsim(everyOutput(folder, {"--quiet"})), kExitOk) << err.str();
        ASSERT_EQ(changeFault, "");
        EXPECT_EQ(namesIn(folder), outputNames());
        for (const std::string& name : outputNames()) {
            const std::string path = folder + "/" + name;
            EXPECT_EQ(kxtest::describe(kxtest::permissionsOf(path)), c.after) << name;
            EXPECT_EQ(kxtest::ownerAndAccess(path), standing[name]) << name << ": what the system gives then";
        }
    });
}
