// Whole-file helpers: write, read, test, size and copy a file in one call,
// the standard folders, a recursive folder walk and an audio-extension test.
// Failures are reported by return value only: a caller that saves something
// names it in its own notice. A write replaces the file only once the new one is
// whole, so a failed write leaves the old file as it was.
#pragma once

#include <string>

// 0 this folder only, 1 also its direct sub-folders, 2 all levels.
enum KxFolderWalkMode : int { kKxWalkFolder = 0, kKxWalkSubfolders = 1, kKxWalkAll = 2 };

typedef void (*KxFolderWalkCallback)(const char* filePath, void* user);

class KxFileio {
public:
    KxFileio() = default;
    virtual ~KxFileio();
    KxFileio(const KxFileio&) = delete;
    KxFileio& operator=(const KxFileio&) = delete;

    // [any thread] 1 when the file was created and all bytes reached it (the
    // close included); 0 otherwise, with a file already at path untouched, also
    // when it is read-only or not a regular file.
    int writetopath(const char* path, const void* data, long size);
    // [any thread] 1 when size bytes were read from the start of the file.
    int readfrompath(const char* path, void* buffer, long size);
    bool testFileForOpenRead(const char* path);
    long getFileSizeInBytes(const char* path);
    // [any thread] 1 when the whole source was written to dst; 0 otherwise, with
    // a file already at dst untouched.
    int copyFile(const char* src, const char* dst);

    static std::string getTmpPath();
    static std::string getDesktopPath();
    static std::string getPersonalPath();
    int scanvolumes() { return 0; }
    int createdir(const char*) { return 0; }
    int deletefile(const char*) { return 0; }

    // [any thread] "NO", "wav", "aif", "aiff", "kxk", "kxp", "kxs"; "" outside.
    static const char* getFilterStr(int i);
    int countFolder(int n) const;
    static bool isSupportedAudioFormat(const char* path);
    // [any thread] Files of the sub-folders (by mode) first, then those of path
    // itself (which ends with "/"), each passed as its full path. Only regular
    // files are passed (or links to one inside their folder).
    static void walkthroughFolder(const char* path, KxFolderWalkCallback callback, void* user,
                                  KxFolderWalkMode mode);

    void deallocfilenames();

    char** fileNames = nullptr;
    unsigned char* folderFlags = nullptr;
    int count = 0;
};

// [any thread] Regular files (and sub-folders when countFolders) whose names do
// not start with "."; 0 when the folder cannot be opened.
int getNumEntriesInFolder(const char* path, bool countFolders);
