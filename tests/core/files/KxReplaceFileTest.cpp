// Saving over a file through a new file beside it: what the replaced file keeps (its
// mode, its group where the user may give it, a link that leads to it), what a new file
// gets (what the system gives a file made in its folder), who may read the new file
// while it is written, which names it takes, and which files are never replaced (one
// the user may not write, anything but a regular file, a loop of links; for the
// library's own files, anything but a regular file at their own name) and the reason
// the caller is given.
#include "KxChildProcess.h"
#include "KxChunkFile.h"
#include "KxChunkableClass.h"
#include "KxFileio.h"
#include "KxNewFilePermissions.h"
#include "KxNoticeRecorder.h"
#include "KxOddEntries.h"
#include "KxReplaceFile.h"
#include "KxStreamChunk.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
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

// The names in folder that are not `but`.
std::vector<std::string> othersIn(const std::string& folder, const std::string& but) {
    std::vector<std::string> names = namesIn(folder);
    names.erase(std::remove(names.begin(), names.end(), but), names.end());
    return names;
}

// Whether text is whole UTF-8 characters (lead bytes each followed by all their
// continuation bytes).
bool wholeCharacters(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

std::string repeated(const std::string& piece, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i) text += piece;
    return text;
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
// root that is no refusal, so the writers run as an ordinary user in a child process,
// over files of their own.
TEST_F(ReplaceFileTest, AFileTheUserMayNotWriteIsRefusedAndKept) {
    const std::string folder = homeFile("shared");
    fs::create_directories(folder);
    // An ordinary user reaches the folder and may make files in it.
    ASSERT_EQ(::chmod(home().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    const std::string locked = folder + "/locked.kxe";
    const std::string open = folder + "/open.kxe";
    const auto ownedByTheUser = [](const std::string& path) {
        return ::geteuid() != 0 || ::chown(path.c_str(), kxtest::kUnprivileged, kxtest::kUnprivileged) == 0;
    };
    ASSERT_TRUE(kxtest::writeFile(locked, kOld));
    ASSERT_TRUE(ownedByTheUser(locked));
    ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
    for (const PathWriter& w : kWriters) {
        SCOPED_TRACE(w.name);
        ASSERT_TRUE(kxtest::writeFile(open, kOld));
        ASSERT_TRUE(ownedByTheUser(open));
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

// The new content of a file only its owner may read must not lie in a file others may
// read, even for a moment, nor stay in one after a crash: the new file is made for its
// owner alone and gets its mode only at the commit.
TEST_F(ReplaceFileTest, TheNewFileIsForItsOwnerAloneUntilTheCommitGivesItItsMode) {
    struct Case {
        const char* name;
        mode_t oldMode; // 0: no file before
        mode_t mask;
        mode_t whileWritten;
        mode_t committed;
    };
    const Case cases[] = {
        {"a 0600 file", 0600, 022, 0600, 0600},
        {"a 0644 file", 0644, 022, 0600, 0644},
        {"a 0640 file under umask 077", 0640, 077, 0600, 0640},
        {"a 0400 file", 0400, 022, 0400, 0400},
        {"a new file under umask 022", 0, 022, 0600, 0644},
        {"a new file under umask 077", 0, 077, 0600, 0600},
        {"a new file under umask 002", 0, 002, 0600, 0664},
        {"a new file under umask 0", 0, 0, 0600, 0666},
    };
    const std::string path = homeFile("secret.kxp");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::umask(c.mask);
        if (c.oldMode != 0) {
            ASSERT_TRUE(kxtest::writeFile(path, kOld));
            ASSERT_EQ(::chmod(path.c_str(), c.oldMode), 0);
        }
        {
            KxReplacement file(path);
            ASSERT_TRUE(file.isOpen());
            ASSERT_TRUE(file.write("new words", 9));
            const std::vector<std::string> beside = othersIn(home(), "secret.kxp");
            ASSERT_EQ(beside.size(), 1u);
            EXPECT_EQ(modeOf(homeFile(beside.front())), c.whileWritten);
            ASSERT_TRUE(file.commit());
        }
        EXPECT_EQ(modeOf(path), c.committed);
        EXPECT_EQ(kxtest::readFile(path), "new words");
        EXPECT_EQ(namesIn(home()), std::vector<std::string>{"secret.kxp"});
        fs::remove(path);
    }
}

// The system gives up on a loop of links after so many, with its reason, and so does a
// save: the links stay links, nothing is made, and the caller learns why.
TEST_F(ReplaceFileTest, ALoopOfLinksOrALinkToItselfIsRefusedWithTheSystemsReason) {
    const std::string folder = homeFile("loops");
    fs::create_directories(folder);
    fs::create_symlink("b.kxe", folder + "/a.kxe");
    fs::create_symlink("a.kxe", folder + "/b.kxe");
    fs::create_symlink("self.kxe", folder + "/self.kxe");
    const std::vector<std::string> entries = {"a.kxe", "b.kxe", "self.kxe"};
    kxtest::NoticeRecorder notices;
    for (const PathWriter& w : kWriters) {
        SCOPED_TRACE(w.name);
        for (const std::string& name : {std::string("a.kxe"), std::string("self.kxe")}) {
            SCOPED_TRACE(name);
            errno = 0;
            EXPECT_FALSE(w.save(folder + "/" + name));
            EXPECT_STREQ(std::strerror(errno), "Too many levels of symbolic links");
        }
        EXPECT_EQ(namesIn(folder), entries);
        EXPECT_EQ(fs::read_symlink(folder + "/a.kxe"), "b.kxe");
        EXPECT_EQ(fs::read_symlink(folder + "/b.kxe"), "a.kxe");
        EXPECT_EQ(fs::read_symlink(folder + "/self.kxe"), "self.kxe");
    }
}

// A name of the longest length the folder takes, in characters of one, two and three
// bytes, each placed so that the new file's cut name would fall inside a character at
// some point: the file is saved new and over an old one, and the new file's name beside
// it is whole characters.
TEST_F(ReplaceFileTest, ANameOfTheLongestLengthIsSavedNewAndOverAnOldFile) {
    const std::string two = "\xc3\xa9", three = "\xe3\x81\x82";
    struct Case {
        const char* name;
        std::string fileName;
    };
    const Case cases[] = {
        {"one byte", repeated("a", 251) + ".kxe"},
        {"two bytes", repeated(two, 125) + "a.kxe"},
        {"two bytes, shifted by one", "a" + repeated(two, 125) + ".kxe"},
        {"three bytes", repeated(three, 83) + "ab.kxe"},
        {"three bytes, shifted by one", "a" + repeated(three, 83) + "b.kxe"},
        {"three bytes, shifted by two", "ab" + repeated(three, 83) + ".kxe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.fileName.size(), 255u);
        const std::string path = home() + "/" + c.fileName;
        for (const bool old : {false, true}) {
            SCOPED_TRACE(old ? "over an old file" : "new");
            if (old) {
                ASSERT_TRUE(kxtest::writeFile(path, kOld));
            }
            KxReplacement file(path);
            ASSERT_TRUE(file.isOpen()) << std::strerror(errno);
            const std::vector<std::string> beside = othersIn(home(), c.fileName);
            ASSERT_EQ(beside.size(), 1u);
            EXPECT_TRUE(wholeCharacters(beside.front())) << beside.front();
            // Hidden: a dot, then the name's start.
            EXPECT_EQ(beside.front().compare(0, 101, "." + c.fileName.substr(0, 100)), 0) << beside.front();
            ASSERT_TRUE(file.write("new words", 9));
            ASSERT_TRUE(file.commit());
            EXPECT_EQ(kxtest::readFile(path), "new words");
            EXPECT_EQ(namesIn(home()), std::vector<std::string>{c.fileName});
        }
        for (const PathWriter& w : kWriters) {
            SCOPED_TRACE(w.name);
            ASSERT_TRUE(kxtest::writeFile(path, kOld));
            EXPECT_TRUE(w.save(path));
            EXPECT_NE(kxtest::readFile(path), kOld);
            fs::remove(path);
            EXPECT_TRUE(w.save(path));
            EXPECT_TRUE(fs::is_regular_file(path));
            EXPECT_EQ(namesIn(home()), std::vector<std::string>{c.fileName});
        }
        fs::remove(path);
    }
}

// What may stand at the name of a file the library writes of its own accord: each kind
// of entry, and what the write leaves of it.
struct PlantedEntry {
    const char* name;
    std::function<bool(const std::string& at, const std::string& elsewhere)> plant;
};

const PlantedEntry kPlanted[] = {
    {"a link to a file elsewhere",
     [](const std::string& at, const std::string& elsewhere) {
         return kxtest::writeFile(elsewhere + "/thesis.txt", kOld) && ::symlink((elsewhere + "/thesis.txt").c_str(), at.c_str()) == 0;
     }},
    {"a dangling link",
     [](const std::string& at, const std::string& elsewhere) { return ::symlink((elsewhere + "/made.txt").c_str(), at.c_str()) == 0; }},
    {"a folder", [](const std::string& at, const std::string&) { return ::mkdir(at.c_str(), 0755) == 0; }},
    {"a pipe", [](const std::string& at, const std::string&) { return ::mkfifo(at.c_str(), 0644) == 0; }},
    {"a socket", [](const std::string& at, const std::string&) { return kxtest::makeSocketEntry(at); }},
};

// What stands at a name, told so that a change of kind, target or content shows.
std::string entryAt(const std::string& at, const std::string& elsewhere) {
    const fs::file_status status = fs::symlink_status(at);
    std::string seen = std::to_string(static_cast<int>(status.type()));
    if (fs::is_symlink(status)) seen += " -> " + fs::read_symlink(at).string();
    for (const std::string& name : namesIn(elsewhere)) seen += "; " + name + ": " + kxtest::readFile(elsewhere + "/" + name);
    return seen;
}

TEST_F(ReplaceFileTest, TheLibrarysOwnFileIsWrittenOnlyAsARegularFileAtItsName) {
    const std::string folder = homeFile("pack"), elsewhere = homeFile("mydocs");
    fs::create_directories(folder);
    fs::create_directories(elsewhere);
    const std::string at = folder + "/kick.kxaf";
    for (const PlantedEntry& p : kPlanted) {
        SCOPED_TRACE(p.name);
        ASSERT_TRUE(p.plant(at, elsewhere));
        const std::string before = entryAt(at, elsewhere);
        EXPECT_FALSE(writeFileReplacing(at, "table", 5, KxReplaceTarget::OwnFile));
        EXPECT_EQ(entryAt(at, elsewhere), before);
        EXPECT_EQ(namesIn(folder), std::vector<std::string>{"kick.kxaf"});
        fs::remove_all(at);
        fs::remove_all(elsewhere);
        fs::create_directories(elsewhere);
    }
    // Nothing there, or a regular file: written.
    EXPECT_TRUE(writeFileReplacing(at, "table", 5, KxReplaceTarget::OwnFile));
    EXPECT_EQ(kxtest::readFile(at), "table");
    EXPECT_TRUE(writeFileReplacing(at, "again", 5, KxReplaceTarget::OwnFile));
    EXPECT_EQ(kxtest::readFile(at), "again");
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"kick.kxaf"});
}

// What takes the name while the file is written, where there was nothing or a regular
// file, stays there unless it is a regular file in place of the old one; the new file goes.
TEST_F(ReplaceFileTest, WhatTakesTheLibrarysOwnFileNameWhileItIsWrittenStays) {
    const std::string folder = homeFile("pack"), elsewhere = homeFile("mydocs");
    fs::create_directories(folder);
    fs::create_directories(elsewhere);
    const std::string at = folder + "/kick.kxaf";
    for (const bool old : {false, true}) {
        for (const PlantedEntry& p : kPlanted) {
            SCOPED_TRACE(std::string(p.name) + (old ? " in place of the old file" : " where there was none"));
            if (old) {
                ASSERT_TRUE(kxtest::writeFile(at, kOld));
            }
            KxReplacement file(at, KxReplaceTarget::OwnFile);
            ASSERT_TRUE(file.write("table", 5));
            fs::remove(at);
            ASSERT_TRUE(p.plant(at, elsewhere));
            const std::string before = entryAt(at, elsewhere);
            EXPECT_FALSE(file.commit());
            EXPECT_EQ(entryAt(at, elsewhere), before);
            EXPECT_EQ(namesIn(folder), std::vector<std::string>{"kick.kxaf"});
            fs::remove_all(at);
            fs::remove_all(elsewhere);
            fs::create_directories(elsewhere);
        }
        // A regular file is no link, folder or pipe: it is replaced where one was found,
        // and kept where there was none.
        SCOPED_TRACE(old ? "another file in place of the old one" : "a file where there was none");
        if (old) {
            ASSERT_TRUE(kxtest::writeFile(at, kOld));
        }
        KxReplacement file(at, KxReplaceTarget::OwnFile);
        ASSERT_TRUE(file.write("table", 5));
        fs::remove(at);
        ASSERT_TRUE(kxtest::writeFile(at, "someone else's"));
        EXPECT_EQ(file.commit(), old);
        EXPECT_EQ(kxtest::readFile(at), old ? "table" : "someone else's");
        EXPECT_EQ(namesIn(folder), std::vector<std::string>{"kick.kxaf"});
        fs::remove(at);
    }
}

// A default ACL on the folder decides a new file's permissions over the umask, for every
// program: a saved file gets what the system gives a file made there plainly (its mode
// and, under an ACL with named entries, those entries), never more, and is for its owner
// alone while it is written, whatever the folder would give.
TEST_F(ReplaceFileTest, ANewFileGetsThePermissionsTheSystemGivesAFileMadeInItsFolder) {
    const auto folderFor = [this](int index) { return homeFile("setting-" + std::to_string(index)); };
    kxtest::forEachNewFileSetting(folderFor, [](const std::string& folder, const kxtest::Permissions& system) {
        std::vector<std::string> saved;
        for (const PathWriter& w : kWriters) {
            SCOPED_TRACE(w.name);
            const std::string name = std::string(w.name).substr(0, 10) + ".kxe";
            ASSERT_TRUE(w.save(folder + "/" + name));
            EXPECT_EQ(kxtest::describe(kxtest::permissionsOf(folder + "/" + name)), kxtest::describe(system));
            saved.push_back(name);
        }
        std::sort(saved.begin(), saved.end());
        {
            KxReplacement file(folder + "/written.kxe");
            ASSERT_TRUE(file.write("new words", 9));
            const std::vector<std::string> beside = namesIn(folder);
            std::vector<std::string> made;
            std::set_difference(beside.begin(), beside.end(), saved.begin(), saved.end(), std::back_inserter(made));
            ASSERT_EQ(made.size(), 1u);
            EXPECT_EQ(kxtest::octal(kxtest::permissionsOf(folder + "/" + made.front()).mode), "0600") << "while written";
            ASSERT_TRUE(file.commit());
        }
        EXPECT_EQ(kxtest::describe(kxtest::permissionsOf(folder + "/written.kxe")), kxtest::describe(system));
        saved.push_back("written.kxe");
        std::sort(saved.begin(), saved.end());
        EXPECT_EQ(namesIn(folder), saved) << "nothing else is left in the folder";
    });
}

// A user who replaces their own file of a group of theirs keeps that group and what the
// file gave it; one who may not give that group (not a member) gets a file of their own
// group that gives its group nothing and others what the old file gave them. Only root can
// make such files and users, so each save runs as an ordinary user in a child process.
TEST_F(ReplaceFileTest, AReplacementKeepsTheOldGroupWhereTheUserMayGiveItAndOtherwiseGivesItsGroupNothing) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root makes files of another group and users in it";
    const std::string folder = homeFile("shared");
    fs::create_directories(folder);
    ASSERT_EQ(::chmod(home().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    const std::string path = folder + "/mix.kxe";
    for (const kxtest::GroupCase& c : kxtest::groupCases()) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(kxtest::prepareOldFile(path, c));
        const kxtest::ChildResult told = kxtest::runInChild([&](std::string& report) {
            const std::vector<gid_t> groups = c.member ? std::vector<gid_t>{kxtest::kOtherGroup} : std::vector<gid_t>{};
            if (!kxtest::becomeUnprivileged(report, groups)) return kxtest::kChildCannot;
            report = writeFileReplacing(path, "new words", 9) ? kxtest::ownerGroupMode(path)
                                                              : std::string("refused: ") + std::strerror(errno);
            return 0;
        });
        ASSERT_EQ(told.exitCode, 0) << told.report;
        EXPECT_EQ(told.report, kxtest::expectedOwnerGroupMode(c));
        EXPECT_EQ(kxtest::ownerGroupMode(path), kxtest::expectedOwnerGroupMode(c));
        EXPECT_EQ(kxtest::readFile(path), "new words");
        EXPECT_EQ(namesIn(folder), std::vector<std::string>{"mix.kxe"});
        fs::remove(path);
    }
}

// A replacement lets in whom the old file let in: the users and groups its own ACL names,
// and none that the folder's default ACL would give a file newly made there.
TEST_F(ReplaceFileTest, AReplacementKeepsTheOldFilesACLAndTakesNoneFromItsFolder) {
    const auto folderFor = [this](int index) { return homeFile("acl-" + std::to_string(index)); };
    std::vector<std::string> names;
    for (const PathWriter& w : kWriters) names.push_back(std::string(w.name).substr(0, 10) + ".kxe");
    kxtest::forEachReplacedAclCase(folderFor, names, [&](const std::string& folder, const kxtest::Permissions& old) {
        for (std::size_t i = 0; i < std::size(kWriters); ++i) {
            SCOPED_TRACE(kWriters[i].name);
            const std::string path = folder + "/" + names[i];
            ASSERT_TRUE(kWriters[i].save(path));
            EXPECT_NE(kxtest::readFile(path), "old words");
            EXPECT_EQ(kxtest::describe(kxtest::permissionsOf(path)), kxtest::describe(old));
        }
    });
}

// A name refused because of what stands there gives the reason in errno: what an open for
// writing says where it refuses the entry (a folder; a link, which the library's own file
// never follows), and "Operation not supported" for a pipe, a socket or a device. A link
// the user's save writes through is no refusal.
TEST_F(ReplaceFileTest, ARefusedNameGivesTheReasonForWhatStandsThere) {
    // The user's files, which entryAt reads, and a folder and a pipe that links lead to.
    const std::string folder = homeFile("refused"), elsewhere = homeFile("mydocs"), targets = homeFile("targets");
    fs::create_directories(folder);
    fs::create_directories(targets + "/folder");
    ASSERT_TRUE(kxtest::writeFile(elsewhere + "/thesis.txt", kOld));
    ASSERT_EQ(::mkfifo((targets + "/pipe").c_str(), 0644), 0);
    struct Case {
        const char* name;
        std::function<bool(const std::string& at)> plant;
        const char* suffix; // after the name saved to
        int ownFile;        // errno for the library's own file
        int userFile;       // errno for the user's file; 0: written through
        bool openRefuses;   // an open for writing gives the same reason
    };
    const auto linkTo = [](const std::string& to) {
        return [to](const std::string& at) { return ::symlink(to.c_str(), at.c_str()) == 0; };
    };
    std::vector<Case> cases = {
        {"a link to a file", linkTo(elsewhere + "/thesis.txt"), "", ELOOP, 0, true},
        {"a dangling link", linkTo(elsewhere + "/made.txt"), "", ELOOP, 0, true},
        {"a link to a folder", linkTo(targets + "/folder"), "", ELOOP, EISDIR, true},
        {"a link to a pipe", linkTo(targets + "/pipe"), "", ELOOP, ENOTSUP, false},
        {"a folder", [](const std::string& at) { return ::mkdir(at.c_str(), 0755) == 0; }, "", EISDIR, EISDIR, true},
        {"a folder named with a slash at the end", [](const std::string& at) { return ::mkdir(at.c_str(), 0755) == 0; },
         "/", EISDIR, EISDIR, true},
        {"a pipe", [](const std::string& at) { return ::mkfifo(at.c_str(), 0644) == 0; }, "", ENOTSUP, ENOTSUP, false},
        {"a socket", [](const std::string& at) { return kxtest::makeSocketEntry(at); }, "", ENOTSUP, ENOTSUP, false},
    };
    // Only root may make a device of the test's own.
    if (::geteuid() == 0) {
        cases.push_back({"a device", [](const std::string& at) { return kxtest::makeDeviceEntry(at); }, "", ENOTSUP,
                         ENOTSUP, false});
    }
    const std::string at = folder + "/kick.kxaf";
    for (const Case& c : cases) {
        for (const KxReplaceTarget whose : {KxReplaceTarget::OwnFile, KxReplaceTarget::UserFile}) {
            const bool own = whose == KxReplaceTarget::OwnFile;
            SCOPED_TRACE(std::string(c.name) + (own ? " at the library's own file" : " at the user's file"));
            const int reason = own ? c.ownFile : c.userFile;
            if (reason == 0) continue;
            ASSERT_TRUE(c.plant(at));
            const std::string before = entryAt(at, elsewhere);
            const std::string path = at + c.suffix;
            errno = 0;
            EXPECT_FALSE(writeFileReplacing(path, "table", 5, whose));
            const int given = errno;
            EXPECT_EQ(given, reason);
            EXPECT_STREQ(std::strerror(given), std::strerror(reason));
            if (c.openRefuses) {
                errno = 0;
                const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | (own ? O_NOFOLLOW : 0), 0666);
                EXPECT_EQ(fd, -1);
                if (fd >= 0) ::close(fd);
                EXPECT_STREQ(std::strerror(given), std::strerror(errno)) << "what an open for writing says";
            }
            EXPECT_EQ(entryAt(at, elsewhere), before);
            EXPECT_EQ(namesIn(folder), std::vector<std::string>{"kick.kxaf"});
            fs::remove_all(at);
        }
    }
    // The texts a caller shows.
    EXPECT_STREQ(std::strerror(EISDIR), "Is a directory");
    EXPECT_STREQ(std::strerror(ELOOP), "Too many levels of symbolic links");
    EXPECT_STREQ(std::strerror(ENOTSUP), "Operation not supported");
}

// Another user's file is never taken from them: where the new file could not stay its
// owner's (the user is neither root nor the owner), every writer refuses it before
// anything is made, with EPERM and a reason that names the owner, which the preset's
// notice carries; the old file stays byte for byte with its owner, group, mode and ACL.
// The user's own files and root's replacements go on as before. Only root can make such
// files and users, so each save runs as the case's user in a child process.
TEST_F(ReplaceFileTest, AnotherUsersFileIsRefusedBeforeAnythingIsMadeAndStaysTheirs) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root makes files of other users";
    ASSERT_EQ(kxtest::ownerLabel(kxtest::kDaemon), "daemon") << "the system's name for user 1";
    const std::string folder = homeFile("shared");
    fs::create_directories(folder);
    ASSERT_EQ(::chmod(home().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    const std::string path = folder + "/theirs.kxe";
    for (const kxtest::OwnerCase& c : kxtest::ownerCases()) {
        for (const PathWriter& w : kWriters) {
            SCOPED_TRACE(std::string(c.name) + ", " + w.name);
            if (!kxtest::prepareOwnedFile(path, c)) {
                if (errno == EOPNOTSUPP) GTEST_SKIP() << "the file system keeps no ACL";
                FAIL() << "cannot make the old file: " << std::strerror(errno);
            }
            const std::string before = kxtest::ownerAndAccess(path);
            const kxtest::ChildResult told = kxtest::runInChild([&](std::string& report) {
                if (!kxtest::becomeCaseUser(report, c)) return kxtest::kChildCannot;
                {
                    errno = 0;
                    KxReplacement begun(path);
                    report = std::string("begun: ") + (begun.isOpen() ? "yes" : std::strerror(errno));
                }
                kxtest::NoticeRecorder notices;
                errno = 0;
                report += w.save(path) ? std::string("; saved")
                                       : std::string("; refused: ") + std::strerror(errno) + replacementRefusal();
                for (const std::string& t : notices.texts()) report += "; " + t;
                return 0;
            });
            ASSERT_EQ(told.exitCode, 0) << told.report;
            if (c.refusedFor != nullptr) {
                const std::string reason = std::string(": it belongs to ") + c.refusedFor + ", and only its owner may replace it";
                const std::string notice = std::string(w.name) == "saveClassWithPath" ? "; saving preset to " + path + " failed" + reason : "";
                EXPECT_EQ(told.report, "begun: Operation not permitted; refused: Operation not permitted" + reason + notice);
                EXPECT_EQ(kxtest::readFile(path), kOld);
                EXPECT_EQ(kxtest::ownerAndAccess(path), before);
            } else {
                EXPECT_EQ(told.report, "begun: yes; saved");
                EXPECT_NE(kxtest::readFile(path), kOld);
                EXPECT_EQ(kxtest::ownerAndAccess(path), c.replaced);
            }
            EXPECT_EQ(namesIn(folder), std::vector<std::string>{"theirs.kxe"});
            fs::remove(path);
        }
    }
}

// A file the user began over their own file, where another user's file stands at the
// name by the commit (moved there: the folder lets anyone rename), is not put in place:
// the commit learns the owner again, refuses with EPERM and the owner's name, leaves that
// file as it is and removes the new one.
TEST_F(ReplaceFileTest, AFileThatIsAnotherUsersByTheCommitIsKept) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root makes files of other users";
    const std::string folder = homeFile("shared");
    fs::create_directories(folder);
    ASSERT_EQ(::chmod(home().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    const std::string path = folder + "/mine.kxe", theirs = folder + "/theirs.kxe";
    for (const KxReplaceTarget whose : {KxReplaceTarget::UserFile, KxReplaceTarget::OwnFile}) {
        SCOPED_TRACE(whose == KxReplaceTarget::OwnFile ? "the library's own file" : "the user's file");
        ASSERT_TRUE(kxtest::writeFile(path, kOld));
        ASSERT_EQ(::chown(path.c_str(), kxtest::kUnprivileged, kxtest::kUnprivileged), 0);
        ASSERT_TRUE(kxtest::writeFile(theirs, "daemon's words"));
        ASSERT_EQ(::chown(theirs.c_str(), kxtest::kDaemon, kxtest::kDaemon), 0);
        ASSERT_EQ(::chmod(theirs.c_str(), 0666), 0);
        const kxtest::ChildResult told = kxtest::runInChild([&](std::string& report) {
            if (!kxtest::becomeUnprivileged(report)) return kxtest::kChildCannot;
            KxReplacement file(path, whose);
            if (!file.isOpen() || !file.write("new words", 9)) {
                report = std::string("not begun: ") + std::strerror(errno);
                return 1;
            }
            if (::rename(theirs.c_str(), path.c_str()) != 0) {
                report = std::string("not moved: ") + std::strerror(errno);
                return 1;
            }
            errno = 0;
            report = file.commit() ? std::string("committed") : std::string("refused: ") + std::strerror(errno) + replacementRefusal();
            return 0;
        });
        ASSERT_EQ(told.exitCode, 0) << told.report;
        EXPECT_EQ(told.report, "refused: Operation not permitted: it belongs to daemon, and only its owner may replace it");
        EXPECT_EQ(kxtest::readFile(path), "daemon's words");
        EXPECT_EQ(kxtest::ownerGroupMode(path), "1:1 0666");
        EXPECT_EQ(namesIn(folder), std::vector<std::string>{"mine.kxe"}) << "the new file is removed";
        fs::remove(path);
    }
}

// Root may lack the right to give a file back to its owner (in a user namespace where
// that owner has no number): the system's answer at the commit decides, and the file
// stays theirs, with EPERM and the owner as the process sees them.
TEST_F(ReplaceFileTest, AFileTheSystemCannotGiveBackToItsOwnerIsKept) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root makes files of other users";
    const std::string folder = homeFile("shared"), path = folder + "/theirs.kxe";
    ASSERT_TRUE(kxtest::writeFile(path, kOld));
    ASSERT_EQ(::chown(path.c_str(), kxtest::kDaemon, kxtest::kDaemon), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    const kxtest::ChildResult told = kxtest::runInChild([&](std::string& report) {
        if (!kxtest::enterNamespaceOfRootAlone(report)) return kxtest::kChildCannot;
        errno = 0;
        report = writeFileReplacing(path, "new words", 9) ? std::string("saved")
                                                          : std::string("refused: ") + std::strerror(errno) + replacementRefusal();
        return 0;
    });
    if (told.exitCode == kxtest::kChildCannot) GTEST_SKIP() << told.report;
    ASSERT_EQ(told.exitCode, 0) << told.report;
    EXPECT_EQ(told.report, "refused: Operation not permitted: it belongs to nobody, and only its owner may replace it");
    EXPECT_EQ(kxtest::readFile(path), kOld);
    EXPECT_EQ(kxtest::ownerGroupMode(path), "1:1 0666");
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"theirs.kxe"});
}

// What stands at the name when the file is put in place decides its access, however long
// the writing took: an old file's mode, group or ACL changed meanwhile, an old file
// removed (the new one then gets what the system gives a file made there), a folder's
// default ACL changed; compared with what the system gives at the commit.
TEST_F(ReplaceFileTest, TheCommitGivesTheAccessThatStandsThenNotWhenTheFileWasBegun) {
    const std::string name = "saved.kxe";
    const auto folderFor = [this](int index) { return homeFile("change-" + std::to_string(index)); };
    kxtest::forEachAccessChange(folderFor, {name}, [&](const std::string& folder, const kxtest::AccessChange& c) {
        const std::string path = folder + "/" + name;
        std::string standing;
        {
            KxReplacement file(path);
            ASSERT_TRUE(file.isOpen()) << std::strerror(errno);
            ASSERT_TRUE(file.write("new words", 9));
            if (!c.meanwhile(folder, name)) {
                if (kxtest::changeNotAllowed()) GTEST_SKIP() << "the system allows no such change here";
                FAIL() << std::strerror(errno);
            }
            standing = kxtest::accessStandingAt(folder, name);
            ASSERT_TRUE(file.commit()) << std::strerror(errno);
        }
        EXPECT_EQ(kxtest::readFile(path), "new words");
        EXPECT_EQ(kxtest::describe(kxtest::permissionsOf(path)), c.after);
        EXPECT_EQ(kxtest::ownerAndAccess(path), standing) << "what the system gives at the commit";
        EXPECT_EQ(namesIn(folder), std::vector<std::string>{name});
    });
}

} // namespace
