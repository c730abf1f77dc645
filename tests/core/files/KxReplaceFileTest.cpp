// Saving over a file through a new file beside it: what the replaced file keeps (its
// mode, a link that leads to it) and which files are never replaced (one the user may
// not write, anything but a regular file).
#include "KxChildProcess.h"
#include "KxChunkFile.h"
#include "KxChunkableClass.h"
#include "KxFileio.h"
#include "KxNoticeRecorder.h"
#include "KxOddEntries.h"
#include "KxReplaceFile.h"
#include "KxStreamChunk.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kOld = "old words";

// The writers that save a whole file at a path: true when they report success.
struct PathWriter {
    const char* name;
    std::function<bool(const std::string& path)> save;
};

struct OneWord : KxChunkableClass {
    void write(KxChunk& c) override { c.addInt(42); }
    int read(KxChunk&, bool) override { return 1; }
};

const PathWriter kWriters[] = {
    {"writeFileReplacing", [](const std::string& p) { return writeFileReplacing(p, "new words", 9); }},
    {"KxFileio::writetopath",
     [](const std::string& p) {
         KxFileio io;
         return io.writetopath(p.c_str(), "new words", 9) == 1;
     }},
    {"KxStreamChunk",
     [](const std::string& p) {
         KxStreamChunk c;
         return c.WriteToFile(p.c_str(), false) && c.finish();
     }},
    {"saveClassWithPath",
     [](const std::string& p) {
         OneWord o;
         return saveClassWithPath(&o, p.c_str());
     }},
};

mode_t modeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class ReplaceFileTest : public kxtest::TempHomeTest {
protected:
    void SetUp() override {
        kxtest::TempHomeTest::SetUp();
        oldMask = ::umask(022);
    }
    void TearDown() override {
        ::umask(oldMask);
        kxtest::TempHomeTest::TearDown();
    }
    mode_t oldMask = 0;
};

TEST_F(ReplaceFileTest, AReplacedFileKeepsItsModeAndANewOneFollowsTheUmask) {
    for (const PathWriter& w : kWriters) {
        SCOPED_TRACE(w.name);
        for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0604}, mode_t{0755}}) {
            SCOPED_TRACE(mode);
            const std::string path = homeFile("moded.kxe");
            ASSERT_TRUE(kxtest::writeFile(path, kOld));
            ASSERT_EQ(::chmod(path.c_str(), mode), 0);
            ASSERT_TRUE(w.save(path));
            EXPECT_NE(kxtest::readFile(path), kOld);
            EXPECT_EQ(modeOf(path), mode);
            fs::remove(path);
        }
        const std::string fresh = homeFile("fresh.kxe");
        ASSERT_TRUE(w.save(fresh));
        EXPECT_EQ(modeOf(fresh), 0644u);
        fs::remove(fresh);
        EXPECT_TRUE(namesIn(home()).empty());
    }
}

// A file the user made read-only is refused, as opening it for writing would be: for
// root that is no refusal, so the writers run as an ordinary user in a child process.
TEST_F(ReplaceFileTest, AFileTheUserMayNotWriteIsRefusedAndKept) {
    const std::string folder = homeFile("shared");
    fs::create_directories(folder);
    // An ordinary user reaches the folder and may make files in it.
    ASSERT_EQ(::chmod(home().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    const std::string locked = folder + "/locked.kxe";
    const std::string open = folder + "/open.kxe";
    ASSERT_TRUE(kxtest::writeFile(locked, kOld));
    ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
    for (const PathWriter& w : kWriters) {
        SCOPED_TRACE(w.name);
        ASSERT_TRUE(kxtest::writeFile(open, kOld));
        ASSERT_EQ(::chmod(open.c_str(), 0666), 0);
        const kxtest::ChildResult told = kxtest::runInChild([&](std::string& report) {
            if (!kxtest::becomeUnprivileged(report)) return 1;
            kxtest::NoticeRecorder notices;
            report = std::string("locked: ") + (w.save(locked) ? "saved" : "refused");
            report += std::string(", open: ") + (w.save(open) ? "saved" : "refused");
            for (const std::string& t : notices.texts()) report += "; " + t;
            return 0;
        });
        const std::string notice = std::string(w.name) == "saveClassWithPath" ? "; saving preset to " + locked + " failed" : "";
        EXPECT_EQ(told.exitCode, 0) << "signal " << told.signal;
        EXPECT_EQ(told.report, "locked: refused, open: saved" + notice);
        EXPECT_EQ(kxtest::readFile(locked), kOld);
        EXPECT_EQ(modeOf(locked), 0444u);
        EXPECT_NE(kxtest::readFile(open), kOld);
        EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"locked.kxe", "open.kxe"}));
    }
}

TEST_F(ReplaceFileTest, ALinkIsWrittenThroughAndStays) {
    for (const PathWriter& w : kWriters) {
        SCOPED_TRACE(w.name);
        const std::string folder = homeFile(w.name);
        ASSERT_TRUE(kxtest::writeFile(folder + "/real.kxe", kOld));
        fs::create_symlink("real.kxe", folder + "/link.kxe");
        fs::create_symlink(folder + "/link.kxe", folder + "/second.kxe");
        fs::create_symlink("made.kxe", folder + "/dangling.kxe");
        ASSERT_TRUE(w.save(folder + "/second.kxe"));
        ASSERT_TRUE(w.save(folder + "/dangling.kxe"));
        EXPECT_TRUE(fs::is_symlink(folder + "/link.kxe"));
        EXPECT_TRUE(fs::is_symlink(folder + "/second.kxe"));
        EXPECT_TRUE(fs::is_symlink(folder + "/dangling.kxe"));
        const std::string saved = kxtest::readFile(folder + "/real.kxe");
        EXPECT_NE(saved, kOld);
        EXPECT_EQ(kxtest::readFile(folder + "/made.kxe"), saved);
        EXPECT_EQ(namesIn(folder),
                  (std::vector<std::string>{"dangling.kxe", "link.kxe", "made.kxe", "real.kxe", "second.kxe"}));
    }
}

TEST_F(ReplaceFileTest, OnlyARegularFileIsReplaced) {
    const std::string folder = homeFile("odd");
    fs::create_directories(folder + "/folder.kxe");
    kxtest::FifoWatch pipe(folder + "/pipe.kxe");
    ASSERT_TRUE(pipe.created());
    ASSERT_TRUE(kxtest::makeSocketEntry(folder + "/socket.kxe"));
    std::vector<std::string> entries = {"folder.kxe", "pipe.kxe", "socket.kxe"};
    // A device of the test's own (only root may make one): a writer that failed this
    // test must never get near the system's devices.
    if (kxtest::makeDeviceEntry(folder + "/device.kxe")) entries.insert(entries.begin(), "device.kxe");
    kxtest::NoticeRecorder notices;
    for (const PathWriter& w : kWriters) {
        SCOPED_TRACE(w.name);
        for (const std::string& name : entries) {
            SCOPED_TRACE(name);
            const fs::file_type before = fs::symlink_status(folder + "/" + name).type();
            EXPECT_FALSE(w.save(folder + "/" + name));
            EXPECT_EQ(fs::symlink_status(folder + "/" + name).type(), before);
        }
        EXPECT_EQ(namesIn(folder), entries);
    }
    EXPECT_EQ(pipe.readersSeen(), 0);
}

} // namespace
