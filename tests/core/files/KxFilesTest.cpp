/*
 * Checks folder scans, the folder walk, the whole-file helpers and the streamable file against
 * real entries on disk. The fixture builds the same small tree in a temporary home before a test
 * runs, and the tests compare names, counts and contents with it. Some tests add links, pipes or
 * sockets to that tree, so the expected lists depend on exactly what SetUp writes. Failures are
 * read from return values together with what is left on disk afterwards.
 */
#include "KxChunk.h"
#include "KxFileSizeLimit.h"
#include "KxFileio.h"
#include "KxFolderScan.h"
#include "KxLIB.h"
#include "KxNoticeRecorder.h"
#include "KxOddEntries.h"
#include "KxStreamableFile.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

class FilesTest : public kxtest::TempHomeTest {
protected:
    void SetUp() override {
        // The base fixture goes first, because root is built from home() just below.
        kxtest::TempHomeTest::SetUp();
        KxLIB::setApplicationName("Zelvatrem");
        // root ends with a slash, so tests append names to it directly; where a test needs the
        // form without the slash it builds home() + "/tree" itself.
        root = home() + "/tree/";
        kxtest::writeFile(root + "file.kxe", "1234");
        kxtest::writeFile(root + ".hidden", "x");
        // Nothing here creates sub or sub/deeper, so writeFile has to make missing parent folders.
        kxtest::writeFile(root + "sub/inner.wav", "ab");
        kxtest::writeFile(root + "sub/deeper/deep.wav", "abc");
    }

    // Takes the vector by value, so the sort works on a copy. It is meant for results whose order
    // depends on how the file system lists a folder.
    static std::vector<std::string> sorted(std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    }

    std::string root;
};

// Callback for walkthroughFolder. The cast is unchecked, so user must point to a
// std::vector<std::string>; push_back makes a string of its own from path, so the list does not
// depend on the pointer after the call.
void collect(const char* path, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(path); }

} // namespace

TEST_F(FilesTest, ScansSkipHiddenEntriesAndFilterByKind) {
    std::vector<std::string> files, both, folders;
    Kx_ScanFolder(root.c_str(), files, kKxFolderFiles);
    // Scanned without the trailing slash here and with it above: both forms have to work.
    Kx_ScanFolder((home() + "/tree").c_str(), both, kKxFolderBoth);
    Kx_ScanFolder(root.c_str(), folders, kKxFolderFolders);
    EXPECT_EQ(files, std::vector<std::string>{"file.kxe"});
    EXPECT_EQ(sorted(both), (std::vector<std::string>{"file.kxe", "sub"}));
    EXPECT_EQ(folders, std::vector<std::string>{"sub"});
    std::vector<KxDirHelper> entries;
    Kx_ScanFolder((home() + "/tree").c_str(), entries, kKxFolderFolders);
    ASSERT_EQ(entries.size(), 1u);
    // The entry's path is the folder it was found in, not the entry itself, and it gains the
    // trailing slash that the scanned path lacked.
    EXPECT_EQ(entries[0].path, root);
    EXPECT_TRUE(entries[0].isFolder);
    EXPECT_FALSE(entries[0].userFlag);
    std::vector<std::string> ordered;
    Kx_ScanFolderForFiles(root.c_str(), ordered, 1);
    // Folders come before files: by name alone, file.kxe would stand ahead of sub.
    EXPECT_EQ(ordered, (std::vector<std::string>{"sub", "file.kxe"}));
    std::vector<std::string> none;
    // A missing folder and an empty path both leave the list empty.
    Kx_ScanFolder((home() + "/missing").c_str(), none, kKxFolderBoth);
    Kx_ScanFolder("", none, kKxFolderBoth);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(getNumEntriesInFolder(root.c_str(), false), 1);
    EXPECT_EQ(getNumEntriesInFolder(root.c_str(), true), 2);
    EXPECT_EQ(getNumEntriesInFolder((home() + "/missing").c_str(), true), 0);
}

TEST_F(FilesTest, CreateFolderReportsWhetherTheFolderExistsAfterwards) {
    const std::string fresh = home() + "/made";
    EXPECT_TRUE(Kx_createFolder(fresh.c_str()));
    EXPECT_TRUE(Kx_folderExists(fresh.c_str()));
    struct stat st {};
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    // The mask keeps the permission bits alone. 0700 gives access to the owner only, and a usual
    // umask of 022 takes nothing away from it.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(Kx_createFolder(fresh.c_str())) << "an existing folder";
    // Just the last component is created: with /no/parent missing, the call fails and does not
    // build the chain.
    EXPECT_FALSE(Kx_createFolder((home() + "/no/parent/here").c_str()));
    EXPECT_FALSE(Kx_createFolder((root + "file.kxe").c_str())) << "a file is not a folder";
    EXPECT_FALSE(Kx_folderExists((root + "file.kxe").c_str()));
    EXPECT_FALSE(Kx_deleteFolder(fresh.c_str()));
    EXPECT_FALSE(Kx_deleteFile((root + "file.kxe").c_str()));
}

TEST_F(FilesTest, WalkReportsSubFolderFilesFirstToTheDepthAsked) {
    std::vector<std::string> seen;
    KxFileio::walkthroughFolder(root.c_str(), collect, &seen, kKxWalkFolder);
    EXPECT_EQ(seen, std::vector<std::string>{root + "file.kxe"});
    seen.clear();
    KxFileio::walkthroughFolder(root.c_str(), collect, &seen, kKxWalkSubfolders);
    // One level down is the limit here, so deep.wav is absent. The list is compared unsorted
    // because the order, sub-folder files before the folder's own, is part of the check.
    EXPECT_EQ(seen, (std::vector<std::string>{root + "sub/inner.wav", root + "file.kxe"}));
    seen.clear();
    KxFileio::walkthroughFolder(root.c_str(), collect, &seen, kKxWalkAll);
    EXPECT_EQ(seen, (std::vector<std::string>{root + "sub/deeper/deep.wav", root + "sub/inner.wav", root + "file.kxe"}));
}

TEST_F(FilesTest, WholeFileHelpers) {
    KxFileio io;
    const std::string path = home() + "/w.bin";
    EXPECT_EQ(io.writetopath(path.c_str(), "abcdef", 6), 1);
    EXPECT_EQ(io.getFileSizeInBytes(path.c_str()), 6);
    char buf[6];
    EXPECT_EQ(io.readfrompath(path.c_str(), buf, 6), 1);
    // buf has no room for a terminator, so the length is given explicitly.
    EXPECT_EQ(std::string(buf, 6), "abcdef");
    EXPECT_EQ(io.readfrompath("x", buf, 6), 0);
    EXPECT_TRUE(io.testFileForOpenRead(path.c_str()));
    EXPECT_FALSE(io.testFileForOpenRead((home() + "/none").c_str()));
    EXPECT_EQ(io.copyFile(path.c_str(), (home() + "/copy.bin").c_str()), 1);
    EXPECT_EQ(kxtest::readFile(home() + "/copy.bin"), "abcdef");
    kxtest::writeFile(home() + "/empty", "");
    // An empty source counts as a failed copy, and no empty target may be left behind.
    EXPECT_EQ(io.copyFile((home() + "/empty").c_str(), (home() + "/copy2").c_str()), 0);
    EXPECT_FALSE(kxtest::fileExists(home() + "/copy2"));
    EXPECT_EQ(KxFileio::getPersonalPath(), home());
    EXPECT_EQ(KxFileio::getDesktopPath(), home() + "/Desktop");
    EXPECT_EQ(KxFileio::getTmpPath(), "/tmp/");
    EXPECT_STREQ(KxFileio::getFilterStr(3), "aiff");
    // EXPECT_STREQ tells a null pointer from an empty string, so an index without a filter has to
    // give "" and not null.
    EXPECT_STREQ(KxFileio::getFilterStr(7), "");
    EXPECT_TRUE(KxFileio::isSupportedAudioFormat("/x/a.Wav"));
    EXPECT_TRUE(KxFileio::isSupportedAudioFormat("a.mp3"));
    // Case is ignored, as a.Wav shows, but aif is refused, and a bare "wav" without a dot is a
    // name and not an extension.
    EXPECT_FALSE(KxFileio::isSupportedAudioFormat("a.aif"));
    EXPECT_FALSE(KxFileio::isSupportedAudioFormat("wav"));
}

// The helpers report by their result alone: the caller's notice names what it saved.
// A folder at the path is refused and stays what it was.
TEST_F(FilesTest, FailedWritesAreReportedByTheirResultAlone) {
    kxtest::NoticeRecorder notices;
    KxFileio io;
    EXPECT_EQ(io.writetopath(root.c_str(), "abc", 3), 0);
    EXPECT_EQ(io.copyFile((root + "file.kxe").c_str(), (root + "sub").c_str()), 0);
    EXPECT_EQ(io.writetopath((root + "no such folder/x.kxe").c_str(), "abc", 3), 0);
    EXPECT_TRUE(notices.texts().empty());
    EXPECT_TRUE(std::filesystem::is_directory(root + "sub"));
}

TEST_F(FilesTest, StreamableFileOpensAnotherPathAfterClose) {
    KxStreamableFile f;
    EXPECT_FALSE(f.openForRead("x"));
    EXPECT_FALSE(f.openForRead(nullptr));
    ASSERT_TRUE(f.openForRead((root + "file.kxe").c_str()));
    EXPECT_TRUE(f.close());
    ASSERT_TRUE(f.openForRead((root + "sub/inner.wav").c_str()));
    char b[2];
    EXPECT_TRUE(f.read(b, 2));
    EXPECT_EQ(f.getSize(), 2);
    // Both bytes of inner.wav are used up, so one more byte makes the read fail.
    EXPECT_FALSE(f.read(b, 1));
    EXPECT_FALSE(f.openForWrite((root + "sub").c_str())) << "only a regular file is replaced";
    const std::string path = root + "file.kxe";
    ASSERT_TRUE(f.openForWrite(path.c_str()));
    {
        // The bytes wait in the stdio buffer: the failure shows when they are flushed.
        kxtest::FileSizeLimit nothing(0);
        EXPECT_TRUE(f.write("abcde", 5));
        EXPECT_FALSE(f.close());
    }
    // openForWrite did not empty the file: after the failed close the old four bytes are still
    // there. New content takes the file's place with a close that succeeds.
    EXPECT_EQ(kxtest::readFile(path), "1234");
    // The size limit ended with the block above. The same object now saves to the same path, so
    // the failed close left it usable.
    ASSERT_TRUE(f.openForWrite(path.c_str()));
    EXPECT_TRUE(f.write("abcde", 5));
    EXPECT_TRUE(f.close());
    EXPECT_EQ(kxtest::readFile(path), "abcde");
}

// The walk hands its callbacks regular files only: a pipe, a socket or a link out of the
// folder met on the way is passed over; a link to a file of the same folder is a file.
TEST_F(FilesTest, TheWalkReportsOnlyRegularFilesOfEachFolder) {
    // Lies beside the tree and not in it, so the link out.kxe leads out of the walked folder.
    kxtest::writeFile(home() + "/outside.kxe", "out");
    kxtest::FifoWatch pipe(root + "sub/pipe.kxe");
    ASSERT_TRUE(pipe.created());
    ASSERT_TRUE(kxtest::makeSocketEntry(root + "socket.kxe"));
    ASSERT_EQ(symlink((home() + "/outside.kxe").c_str(), (root + "out.kxe").c_str()), 0);
    // The target is inside the tree but in another folder than the link, which is enough for the
    // walk to pass it over.
    ASSERT_EQ(symlink("../file.kxe", (root + "sub/up.kxe").c_str()), 0);
    ASSERT_EQ(symlink("inner.wav", (root + "sub/again.wav").c_str()), 0);
    ASSERT_EQ(symlink("/dev/zero", (root + "zero.kxe").c_str()), 0);
    std::vector<std::string> seen;
    KxFileio::walkthroughFolder(root.c_str(), collect, &seen, kKxWalkSubfolders);
    // again.wav is reported under its own name, not its target's. Sorted, because the order of the
    // two files in sub is not fixed.
    EXPECT_EQ(sorted(seen), (std::vector<std::string>{root + "file.kxe", root + "sub/again.wav", root + "sub/inner.wav"}));
    // Absence from the list would not show whether the walk had opened the pipe to look at it; a
    // count of 0 does.
    EXPECT_EQ(pipe.readersSeen(), 0);
}

// Readers of a named path take a regular file only: a pipe in its place (also one that
// replaced the file after a check) is refused at once instead of holding the caller.
TEST_F(FilesTest, ReadersRefuseAPipeInsteadOfWaitingForIt) {
    kxtest::FifoWatch pipe(root + "pipe.kxe");
    ASSERT_TRUE(pipe.created());
    const std::string path = root + "pipe.kxe";
    KxFileio io;
    char buffer[4];
    EXPECT_FALSE(io.testFileForOpenRead(path.c_str()));
    EXPECT_EQ(io.getFileSizeInBytes(path.c_str()), 0);
    // Zero bytes are asked for, so a short read cannot explain the 0: the pipe itself is refused.
    EXPECT_EQ(io.readfrompath(path.c_str(), buffer, 0), 0);
    EXPECT_EQ(io.copyFile(path.c_str(), (root + "copy.kxe").c_str()), 0);
    KxStreamableFile stream;
    EXPECT_FALSE(stream.openForRead(path.c_str()));
    KxChunk chunk;
    EXPECT_FALSE(chunk.LoadFromFile(path.c_str(), true));
    // A link to a regular file still reads: the user named it.
    ASSERT_EQ(symlink("file.kxe", (root + "link.kxe").c_str()), 0);
    EXPECT_TRUE(io.testFileForOpenRead((root + "link.kxe").c_str()));
    // The size is that of the target, 4 bytes, and not the 8 characters of the link's own text.
    EXPECT_EQ(io.getFileSizeInBytes((root + "link.kxe").c_str()), 4);
}
