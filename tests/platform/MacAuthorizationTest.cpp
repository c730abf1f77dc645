// Authorization, tasks, the file manager's listing and named user defaults:
// what the uninstaller relies on of the platform.
#include "Authorization.h"
#include "CFPreferences.h"
#include "Foundation.h"
#include "KxNoticeRecorder.h"
#include "KxTestHome.h"
#include "NSTask.h"
#include "NSWorkspace.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// The rights set points at this item, and the tests share the pair by address, so a test that
// altered either would change what later tests ask for.
AuthorizationItem adminItem = {kAuthorizationRightExecute, 0, nullptr, 0};
AuthorizationRights adminRights = {1, &adminItem};
// The interaction flag is what lets a question be shown. Without it the request ends in
// errAuthorizationInteractionNotAllowed, even under a recorder that would answer Default.
constexpr AuthorizationFlags kAsk =
    kAuthorizationFlagInteractionAllowed | kAuthorizationFlagExtendRights | kAuthorizationFlagPreAuthorize;

// Makes one request for the right and returns the status of that request alone. It takes a new
// reference each time, because a granted right stays with its reference and a second request on it
// would ask nothing, whatever the recorder's answer.
OSStatus askWith(macos::NoticeAnswer answer, AuthorizationFlags flags = kAsk, bool denied = false) {
    kxtest::NoticeRecorder rec(answer);
    kxmac::setAuthorizationDenied(denied);
    AuthorizationRef ref = nullptr;
    EXPECT_EQ(AuthorizationCreate(nullptr, nullptr, kAuthorizationFlagDefaults, &ref), errAuthorizationSuccess);
    const OSStatus status = AuthorizationCopyRights(ref, &adminRights, nullptr, flags, nullptr);
    AuthorizationFree(ref, kAuthorizationFlagDefaults);
    // The switch belongs to the process and not to the reference, so it must be put back here or
    // requests made by later tests would be denied too.
    kxmac::setAuthorizationDenied(false);
    return status;
}

TEST(MacAuthorization, ThePasswordDialogIsARecordedQuestionThatCancelsUnlessAnswered) {
    EXPECT_EQ(askWith(macos::NoticeAnswer::Default), errAuthorizationSuccess);
    EXPECT_EQ(askWith(macos::NoticeAnswer::Safe), errAuthorizationCanceled);
    EXPECT_EQ(askWith(macos::NoticeAnswer::Alternate), errAuthorizationCanceled);
    EXPECT_EQ(askWith(macos::NoticeAnswer::Cancel), errAuthorizationCanceled);
    // A dialog that cannot be shown gives the same status as a request that forbids interaction,
    // and a different one from a dialog that was shown and not agreed to.
    EXPECT_EQ(askWith(macos::NoticeAnswer::CannotShow), errAuthorizationInteractionNotAllowed);
    EXPECT_EQ(askWith(macos::NoticeAnswer::Default, kAuthorizationFlagExtendRights), errAuthorizationInteractionNotAllowed);
    // Denial outweighs the answer: Default would grant the right here if the switch were off.
    EXPECT_EQ(askWith(macos::NoticeAnswer::Default, kAsk, true), errAuthorizationDenied);
    EXPECT_EQ(kxmac::liveAuthorizations(), 0);
}

TEST(MacAuthorization, AGrantedRightIsKeptAndToolsRunWithItFromAnArgumentVector) {
    kxtest::NoticeRecorder rec(macos::NoticeAnswer::Default);
    kxmac::clearToolRuns();
    AuthorizationRef ref = nullptr;
    // Created without rights, so the reference is valid but the first attempt to run a tool with
    // it is refused.
    ASSERT_EQ(AuthorizationCreate(nullptr, nullptr, kAuthorizationFlagDefaults, &ref), errAuthorizationSuccess);
    std::string word = "a b;c", other = "$(x)";
    // Holds only what follows the tool's path and ends with a null pointer. The entries point into
    // word and other, which must stay alive and unchanged while the vector is in use.
    char* const args[] = {word.data(), other.data(), nullptr};
    FILE* pipe = nullptr;
    // Without the right, nothing starts.
    EXPECT_EQ(AuthorizationExecuteWithPrivileges(ref, "/bin/echo", kAuthorizationFlagDefaults, args, &pipe),
              errAuthorizationDenied);
    // A refusal for want of the right leaves no record, which is why the count near the end is
    // two.
    EXPECT_TRUE(kxmac::toolRuns().empty());
    ASSERT_EQ(AuthorizationCopyRights(ref, &adminRights, nullptr, kAsk, nullptr), errAuthorizationSuccess);
    ASSERT_EQ(AuthorizationCopyRights(ref, &adminRights, nullptr, kAsk, nullptr), errAuthorizationSuccess);
    EXPECT_EQ(rec.notices().size(), 1u); // the second request asks nothing
    ASSERT_EQ(AuthorizationExecuteWithPrivileges(ref, "/bin/echo", kAuthorizationFlagDefaults, args, &pipe),
              errAuthorizationSuccess);
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[64];
    // Reads to the end of the stream before waiting for the tool; a tool with more output than the
    // pipe holds would otherwise block while its caller waited for it to exit.
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    std::fclose(pipe);
    EXPECT_EQ(out, "a b;c $(x)\n"); // no shell saw the arguments
    EXPECT_EQ(kxmac::waitForPrivilegedTool(ref), 0);
    // A start that works reports success even though the tool then exits with 1; that status comes
    // only from the wait. No pipe is asked for, so there is none to close.
    EXPECT_EQ(AuthorizationExecuteWithPrivileges(ref, "/bin/false", kAuthorizationFlagDefaults, nullptr, nullptr),
              errAuthorizationSuccess);
    EXPECT_EQ(kxmac::waitForPrivilegedTool(ref), 1);
    // A path that does not begin at the root is refused and adds no record, so only the echo and
    // false runs are counted below.
    EXPECT_EQ(AuthorizationExecuteWithPrivileges(ref, "bin/echo", kAuthorizationFlagDefaults, nullptr, nullptr),
              errAuthorizationToolExecuteFailure);
    const auto runs = kxmac::toolRuns();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].argv, (std::vector<std::string>{"/bin/echo", "a b;c", "$(x)"}));
    EXPECT_TRUE(runs[0].privileged);
    EXPECT_TRUE(runs[0].started);
    AuthorizationFree(ref, kAuthorizationFlagDefaults);
}

TEST(MacTask, RunsWaitsAndReportsTheExitStatus) {
    kxmac::clearToolRuns();
    // Here launches is what launch() returns, while started is whether the record says a process
    // really ran. They differ for killall and rm, which report a launch and an exit status with
    // nothing started.
    struct Case {
        std::string path;
        std::vector<std::string> args;
        bool launches;
        int status;
        bool started;
    };
    // Gives a run that names this target the exit status 7, which the rm case expects; the killall
    // case has no script and ends with 0.
    kxmac::scriptToolExit("scripted-target", 7);
    for (const Case& c : {Case{"/bin/true", {}, true, 0, true}, Case{"/bin/false", {}, true, 1, true},
                          Case{"/no/such/tool", {}, false, -1, false},
                          Case{"/usr/bin/killall", {"-9", "cfprefsd"}, true, 0, false},
                          Case{"/bin/rm", {"-rf", "--", "scripted-target"}, true, 7, false}}) {
        NSTask* t = new NSTask;
        t->launchPath = c.path;
        t->arguments = c.args;
        EXPECT_EQ(t->launch(), c.launches) << c.path;
        t->waitUntilExit();
        // A task that never launched reports -1, which keeps it apart from a tool that ran and
        // exited with 0 or 1.
        EXPECT_EQ(t->terminationStatus(), c.status) << c.path;
        t->release();
        // The last record is looked at only after a successful launch, when it is known to belong
        // to this case.
        if (c.launches) {
            EXPECT_EQ(kxmac::toolRuns().back().started, c.started) << c.path;
            EXPECT_FALSE(kxmac::toolRuns().back().privileged);
        }
    }
    // Scripts outlive the test that set them, so they are cleared before another test runs a tool.
    kxmac::clearToolScripts();
}

class MacToolFolder : public kxtest::TempHomeTest {};

// A tool given a folder's descriptor starts in that folder wherever its path
// has gone since it was opened, as recorded and as the start hook sees it; a
// descriptor it cannot enter starts nothing anywhere else.
TEST_F(MacToolFolder, AToolStartsInTheFolderItsDescriptorHoldsWhereverItsPathNowLeads) {
    namespace fs = std::filesystem;
    kxtest::NoticeRecorder rec(macos::NoticeAnswer::Default);
    kxmac::clearToolRuns();
    kxtest::makeFolders(homeFile("opened"));
    kxtest::writeFile(homeFile("file"), "not a folder");
    // The descriptor refers to the folder itself and not to its name, so it still leads there
    // after the rename in the hook. O_PATH is enough for entering a folder and needs no read
    // access.
    const int folder = ::open(homeFile("opened").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const int file = ::open(homeFile("file").c_str(), O_PATH | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    ASSERT_GE(file, 0);
    std::vector<std::string> hooked;
    // The hook runs after the run's folder name is noted and before the tool starts. It holds
    // references to locals of this test, so it has to be removed before they go out of scope.
    kxmac::setToolStartHook([&](const kxmac::ToolRun& run) {
        hooked.push_back(run.folder);
        // Moved between the caller's check and the start; a decoy stands at the old path.
        if (!fs::exists(homeFile("moved"))) {
            // Done on the first run only, as "moved" exists from then on. A second rename would
            // take the decoy and try to put it over the real folder.
            fs::rename(homeFile("opened"), homeFile("moved"));
            kxtest::makeFolders(homeFile("opened"));
        }
    });
    // Reports only whether the launch worked. The file name is relative, so the place where "made"
    // turns up shows which folder the tool started in.
    auto touch = [](int in) {
        NSTask* t = new NSTask;
        t->launchPath = "/usr/bin/touch";
        t->arguments = {"made"};
        t->currentDirectoryDescriptor = in;
        const bool launched = t->launch();
        t->waitUntilExit();
        t->release();
        return launched;
    };
    EXPECT_TRUE(touch(folder));
    EXPECT_TRUE(fs::exists(homeFile("moved/made")));
    EXPECT_FALSE(fs::exists(homeFile("opened/made")));
    // A plain file cannot be a working folder, so the launch fails. The hook is still called and
    // the run recorded, with started false, which is why three runs are expected below.
    EXPECT_FALSE(touch(file));

    AuthorizationRef ref = nullptr;
    // The right is asked for while the reference is created, so no separate request is needed
    // before the tool runs.
    ASSERT_EQ(AuthorizationCreate(&adminRights, nullptr, kAsk, &ref), errAuthorizationSuccess);
    FILE* pipe = nullptr;
    ASSERT_EQ(kxmac::executeWithPrivilegesIn(folder, ref, "/bin/pwd", kAuthorizationFlagDefaults, nullptr, &pipe),
              errAuthorizationSuccess);
    ASSERT_NE(pipe, nullptr);
    char line[4096] = {};
    EXPECT_NE(std::fgets(line, sizeof line, pipe), nullptr);
    std::fclose(pipe);
    EXPECT_EQ(kxmac::waitForPrivilegedTool(ref), 0);
    // The tool itself prints where it stands: the folder's new path, although the descriptor was
    // opened under the old one.
    EXPECT_EQ(std::string(line), homeFile("moved") + "\n");
    AuthorizationFree(ref, kAuthorizationFlagDefaults);
    kxmac::setToolStartHook({});

    const auto runs = kxmac::toolRuns();
    ASSERT_EQ(runs.size(), 3u);
    // The third name is the new one because the descriptor's path is looked up for each run, and
    // by then the first run's hook had moved the folder.
    EXPECT_EQ(hooked, (std::vector<std::string>{homeFile("opened"), homeFile("file"), homeFile("moved")}));
    EXPECT_EQ(runs[0].folder, homeFile("opened")); // named as it was when the run was asked for
    EXPECT_TRUE(runs[0].started);
    EXPECT_FALSE(runs[1].started);
    EXPECT_TRUE(runs[2].privileged);
    ::close(folder);
    ::close(file);
}

class MacFileManager : public kxtest::TempHomeTest {};

TEST_F(MacFileManager, ListsAFolderInNameOrderAndSkipsHiddenFilesWhenAsked) {
    kxtest::writeFile(homeFile("f/b"), "b");
    kxtest::writeFile(homeFile("f/a/x"), "a");
    kxtest::writeFile(homeFile("f/.h"), "h");
    NSFileManager* fm = NSFileManager::defaultManager();
    // Lists one folder and returns the paths in the order received. The caller owns each entry, so
    // its path is copied out before it is released; ok tells a failed listing from an empty
    // folder.
    auto list = [&](const std::string& path, unsigned long options, bool& ok) {
        NSURL* url = NSURL::fileURLWithPath(path.c_str(), true);
        std::vector<NSURL*> entries;
        std::string error;
        ok = fm->contentsOfDirectoryAtURL(url, {NSURLNameKey}, options, &entries, &error);
        std::vector<std::string> paths;
        for (NSURL* e : entries) {
            paths.push_back(e->path());
            e->release();
        }
        url->release();
        return paths;
    };
    bool ok = false;
    // Only direct children are listed: the file x inside f/a does not appear, though f/a does.
    EXPECT_EQ(list(homeFile("f"), NSDirectoryEnumerationSkipsHiddenFiles, ok),
              (std::vector<std::string>{homeFile("f/a"), homeFile("f/b")}));
    EXPECT_TRUE(ok);
    EXPECT_EQ(list(homeFile("f"), 0, ok), (std::vector<std::string>{homeFile("f/.h"), homeFile("f/a"), homeFile("f/b")}));
    // A plain file and a missing path both fail with no entries, so a caller that looked only at
    // the list would take them for empty folders.
    EXPECT_TRUE(list(homeFile("f/b"), 0, ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(list(homeFile("none"), 0, ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(fm->fileExistsAtPath(homeFile("f/b").c_str()));
    // The link exists but its target does not. The check follows links, so it answers for the
    // target.
    std::filesystem::create_symlink(homeFile("gone"), homeFile("dangling"));
    EXPECT_FALSE(fm->fileExistsAtPath(homeFile("dangling").c_str()));
    EXPECT_FALSE(fm->fileExistsAtPath(""));
}

TEST_F(MacFileManager, NamedUserDefaultsReadTheDomainsStringsAndTheHomeFolderIsHome) {
    EXPECT_EQ(NSHomeDirectory(), home());
    const macos::PrefValue text = macos::PrefValue::text("/a/b"), data = macos::PrefValue::data("\x01");
    CFPreferencesSetAppValue("Path", &text, "com.example.test");
    CFPreferencesSetAppValue("Blob", &data, "com.example.test");
    ASSERT_TRUE(CFPreferencesAppSynchronize("com.example.test"));
    EXPECT_EQ(NSUserDefaults::initWithSuiteName(""), nullptr);
    NSUserDefaults* d = NSUserDefaults::initWithSuiteName("com.example.test");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->stringForKey("Path"), std::optional<std::string>("/a/b"));
    EXPECT_TRUE(d->hasObjectForKey("Blob"));
    // A value of another type counts as present but is not turned into text, so presence alone
    // does not promise a string.
    EXPECT_EQ(d->stringForKey("Blob"), std::nullopt);
    EXPECT_FALSE(d->hasObjectForKey("Missing"));
    d->release();
}

} // namespace
