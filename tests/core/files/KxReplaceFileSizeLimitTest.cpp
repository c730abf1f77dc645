// A save past the file-size limit (a shell's `ulimit -f 1`) fails instead of ending the
// program with its new file left beside the file it was to replace: the library's writers
// and the settings store hold SIGXFSZ while a new file stands, so the write fails with
// EFBIG, the new file goes, and only then does the signal act as the program set it. At
// its default it ends the program, ignored it is lost, and a handler runs; one that asks
// whether it may act (as hostsim's does) acts once every hold of the program is over.
// Each save runs in a child process, which the signal may end.
#include "CFPreferences.h"
#include "KxChildProcess.h"
#include "KxNoticeRecorder.h"
#include "KxReplaceFile.h"
#include "KxTestHome.h"
#include "StopSignals.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The limit `ulimit -f 1` sets, and a save that passes it.
constexpr rlim_t kLimit = 1024;
constexpr std::size_t kSaved = 5000;
constexpr const char* kDomain = "com.quintavelle.sizelimit";

// What the child's handler saw: written in the handler alone.
volatile sig_atomic_t gActed = 0;            // times it acted
volatile sig_atomic_t gEntriesWhenActed = 0; // the folder's entries the last time it acted
int gFolder = -1;                            // the folder of the saved file, open

// The folder's entries but "." and "..", read with calls a handler may make.
int entriesOf(int folder) {
    if (::lseek(folder, 0, SEEK_SET) != 0) return -1;
    alignas(8) char buffer[4096];
    int entries = 0;
    for (;;) {
        const long n = ::syscall(SYS_getdents64, folder, buffer, sizeof buffer);
        if (n < 0) return -1;
        if (n == 0) return entries;
        for (long at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            const bool dots = std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0;
            entries += dots ? 0 : 1;
            at += entry->d_reclen;
        }
    }
}

void act() {
    gActed = gActed + 1;
    gEntriesWhenActed = entriesOf(gFolder);
}

extern "C" void actAtOnce(int) {
    const int saved = errno;
    act();
    errno = saved;
}

extern "C" void actWhenLetGo(int signal) {
    const int saved = errno;
    if (macos::stopSignalMayAct(signal)) act();
    errno = saved;
}

enum class Action { Default, Ignored, Handler, HandlerAskingWhenHeldByTheProgram };

// A save of kSaved bytes over a file that exists, as `folder`/`name` under the home folder.
struct Writer {
    const char* what;
    std::string folder, name;
    std::function<void(const std::string& path)> writeOld;
    std::function<bool(const std::string& path)> save;
};

std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

class FileSizeLimit : public kxtest::TempHomeTest {};

TEST_F(FileSizeLimit, ASavePastTheLimitFailsLeavesTheOldFileAloneAndOnlyThenTheSignalActs) {
    const std::string bytes(kSaved, 'n');
    const Writer writers[] = {
        {"the library's writer (a preset)", "Presets", "Lead.kxe",
         [](const std::string& path) { ASSERT_TRUE(kxtest::writeFile(path, "an old preset")); },
         [&](const std::string& path) { return writeFileReplacing(path, bytes.data(), bytes.size()); }},
        {"a replacement written as a stream (a sample, a chunk file)", "Samples", "Loop.wav",
         [](const std::string& path) { ASSERT_TRUE(kxtest::writeFile(path, "an old sample")); },
         [&](const std::string& path) {
             KxReplacement file(path);
             std::FILE* out = file.stream();
             return out != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() &&
                    file.commit();
         }},
        {"the settings store", "Library/Preferences", std::string(kDomain) + ".plist",
         [](const std::string&) {
             const macos::PrefValue old = macos::PrefValue::text("kept");
             CFPreferencesSetAppValue("old", &old, kDomain);
             ASSERT_TRUE(CFPreferencesAppSynchronize(kDomain));
         },
         [&](const std::string&) {
             const macos::PrefValue value = macos::PrefValue::text(bytes);
             CFPreferencesSetAppValue("new", &value, kDomain);
             return CFPreferencesAppSynchronize(kDomain);
         }},
    };
    struct Case {
        const char* what;
        Action action;
        const char* report; // what the child says when it is not ended
    };
    const Case cases[] = {
        {"at its default action", Action::Default, nullptr},
        {"ignored", Action::Ignored, "not saved: File too large; acted 0"},
        {"handled", Action::Handler, "not saved: File too large; acted 1; entries then 1"},
        {"handled by a handler that asks whether it may act, the program holding the stop signals too",
         Action::HandlerAskingWhenHeldByTheProgram,
         "not saved: File too large; acted 0 in the program's hold; acted 1; entries then 1"},
    };
    for (const Writer& writer : writers) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(writer.what) + ", SIGXFSZ " + c.what);
            const std::string folder = homeFile(writer.folder);
            const std::string path = folder + "/" + writer.name;
            std::filesystem::remove_all(folder);
            kxtest::makeFolders(folder);
            writer.writeOld(path);
            const std::string old = kxtest::readFile(path);
            ASSERT_FALSE(old.empty());
            const kxtest::ChildResult end = kxtest::runInChild([&](std::string& report) {
                // The settings store tells of its failed save: kept, not printed where a write
                // to a file past the limit would raise the signal once more.
                const kxtest::NoticeRecorder notices;
                // Nothing of the child's end may be written as a core file.
                const rlimit noCore{0, 0};
                ::setrlimit(RLIMIT_CORE, &noCore);
                struct sigaction action {};
                sigemptyset(&action.sa_mask);
                action.sa_handler = c.action == Action::Default   ? SIG_DFL
                                    : c.action == Action::Ignored ? SIG_IGN
                                    : c.action == Action::Handler ? actAtOnce
                                                                  : actWhenLetGo;
                if (c.action == Action::HandlerAskingWhenHeldByTheProgram) action.sa_mask = macos::stopSignals();
                if (::sigaction(SIGXFSZ, &action, nullptr) != 0) return 90;
                gFolder = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                rlimit limit{};
                ::getrlimit(RLIMIT_FSIZE, &limit);
                limit.rlim_cur = kLimit;
                if (gFolder < 0 || ::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 91;
                std::optional<macos::HeldStopSignals> programsHold;
                if (c.action == Action::HandlerAskingWhenHeldByTheProgram) programsHold.emplace();
                errno = 0;
                const bool saved = writer.save(path);
                const int reason = errno;
                report = std::string(saved ? "saved" : "not saved") + ": " + std::strerror(reason);
                if (programsHold) {
                    report += "; acted " + std::to_string(gActed) + " in the program's hold";
                    programsHold.reset();
                }
                report += "; acted " + std::to_string(gActed);
                if (gActed > 0) report += "; entries then " + std::to_string(gEntriesWhenActed);
                return 0;
            });
            if (c.report == nullptr) {
                EXPECT_EQ(end.signal, SIGXFSZ) << "exit " << end.exitCode << ": " << end.report;
            } else {
                EXPECT_EQ(end.signal, 0) << strsignal(end.signal);
                EXPECT_EQ(end.exitCode, 0);
                EXPECT_EQ(end.report, c.report);
            }
            EXPECT_EQ(namesIn(folder), std::set<std::string>{writer.name});
            EXPECT_EQ(kxtest::readFile(path), old);
        }
    }
}

} // namespace
