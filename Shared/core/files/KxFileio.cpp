/*
 * Handles whole files in single calls and walks folders. Reads go through KxRegularFile and writes
 * through writeFileReplacing, while copyFile joins the two by way of memory. The folder walk takes
 * its names from Kx_ScanFolder and hands full paths to a callback. The object's only state is the
 * name list with its folder flags, which it owns and releases.
 */
#include "KxFileio.h"

#include "KxFolderScan.h"
#include "KxRegularFile.h"
#include "KxReplaceFile.h"
#include "MacFolders.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

namespace {

// Five characters per entry leave room for "aiff" and its closing zero.
const char KxfileFilterSTR[7][5] = {"NO", "wav", "aif", "aiff", "kxk", "kxp", "kxs"};

bool usablePath(const char* path) { return path != nullptr && std::strlen(path) >= 2; }

} // namespace

KxFileio::~KxFileio() { deallocfilenames(); }

// Resets the pointers and the count, so it may be called repeatedly and again by the destructor.
// Both arrays and each name must come from new[].
void KxFileio::deallocfilenames() {
    for (int i = 0; fileNames != nullptr && i < count; ++i) delete[] fileNames[i];
    delete[] fileNames;
    delete[] folderFlags;
    fileNames = nullptr;
    folderFlags = nullptr;
    count = 0;
}

int KxFileio::writetopath(const char* path, const void* data, long size) {
    // Null data is accepted with size 0, which writes an empty file.
    if (path == nullptr || size < 0 || (data == nullptr && size > 0)) return 0;
    return writeFileReplacing(path, data, static_cast<size_t>(size)) ? 1 : 0;
}

// Reading helpers take regular files only: a named pipe must not hold the caller.
int KxFileio::readfrompath(const char* path, void* buffer, long size) {
    // A negative size would become a huge one in the cast to size_t.
    if (!usablePath(path) || buffer == nullptr || size < 0) return 0;
    KxRegularFile f;
    return f.open(path) && f.readAt(0, buffer, static_cast<size_t>(size)) ? 1 : 0;
}

bool KxFileio::testFileForOpenRead(const char* path) {
    KxRegularFile f;
    return usablePath(path) && f.open(path);
}

long KxFileio::getFileSizeInBytes(const char* path) {
    KxRegularFile f;
    // The answer 0 stands for an empty file as well as for one that cannot be opened, so callers
    // cannot tell the two apart.
    if (!usablePath(path) || !f.open(path) || f.size() > static_cast<uint64_t>(LONG_MAX)) return 0;
    return static_cast<long>(f.size());
}

int KxFileio::copyFile(const char* src, const char* dst) {
    if (!usablePath(src) || dst == nullptr) return 0;
    long size = getFileSizeInBytes(src);
    // Because of that double meaning an empty source is refused and not copied.
    if (size <= 0) return 0;
    std::vector<char> bytes(static_cast<size_t>(size));
    // The whole source is in memory before the target is touched, so a failed read leaves dst
    // alone; memory use grows with the file.
    if (readfrompath(src, bytes.data(), size) != 1) return 0;
    return writeFileReplacing(dst, bytes.data(), bytes.size()) ? 1 : 0;
}

std::string KxFileio::getTmpPath() { return "/tmp/"; }

std::string KxFileio::getDesktopPath() { return macos::folderPath(macos::Folder::Desktop); }

std::string KxFileio::getPersonalPath() { return macos::folderPath(macos::Folder::Home); }

const char* KxFileio::getFilterStr(int i) { return i >= 0 && i < 7 ? KxfileFilterSTR[i] : ""; }

int KxFileio::countFolder(int n) const {
    int folders = 0;
    // A larger n stops at count, and only the flag value 1 is counted: flags 1, 0, 1 with n 2 give
    // 1.
    for (int i = 0; folderFlags != nullptr && i < n && i < count; ++i) folders += folderFlags[i] == 1 ? 1 : 0;
    return folders;
}

bool KxFileio::isSupportedAudioFormat(const char* path) {
    if (path == nullptr) return false;
    const char* dot = std::strrchr(path, '.');
    if (dot == nullptr) return false;
    std::string ext;
    // Only ASCII letters are raised, independent of the locale: "song.Mp3" gives "MP3". A dot in a
    // folder name does no harm, since "/a.b/song" gives "B/SONG", which matches nothing.
    for (const char* p = dot + 1; *p != 0; ++p) ext += (*p >= 'a' && *p <= 'z') ? static_cast<char>(*p - 32) : *p;
    return ext == "WAV" || ext == "MP3";
}

// Only regular files of each folder are reported (a link counts when its target lies
// inside that folder): a pipe or device met on the walk must not hold a callback that reads it.
void KxFileio::walkthroughFolder(const char* path, KxFolderWalkCallback callback, void* user, KxFolderWalkMode mode) {
    if (path == nullptr || callback == nullptr) return;
    std::string folder = path;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    if (mode != kKxWalkFolder) {
        // The names are collected and the folder closed again before going down, so no folder is
        // held open during the callbacks. The scan does not count links as folders, so a link back
        // to a parent cannot make the walk endless.
        std::vector<std::string> subs;
        Kx_ScanFolder(path, subs, kKxFolderFolders);
        for (const std::string& sub : subs) {
            // Mode 1 goes down as mode 0 and so ends one level deeper, while mode 2 is passed on.
            // For /m holding a/b, mode 1 reports the files of /m/a and then of /m, but none of
            // /m/a/b.
            walkthroughFolder((folder + sub + "/").c_str(), callback, user,
                              mode == kKxWalkSubfolders ? kKxWalkFolder : kKxWalkAll);
        }
    }
    std::vector<std::string> files;
    Kx_ScanFolder(path, files, kKxFolderFiles);
    // The scan's file list holds everything that is not a folder, so each name is checked before
    // it is passed on.
    for (const std::string& name : files)
        if (Kx_isRegularFileIn(folder, name)) callback((folder + name).c_str(), user);
}

int getNumEntriesInFolder(const char* path, bool countFolders) {
    if (path == nullptr || path[0] == 0) return 0;
    std::string folder = path;
    if (folder.back() != '/') folder += '/';
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return 0;
    int n = 0;
    while (struct dirent* e = readdir(dir)) {
        // Skips hidden entries and also the "." and ".." that readdir lists.
        if (e->d_name[0] == '.') continue;
        struct stat st {};
        // lstat does not follow links, so a link counts neither as file nor as folder; the number
        // can be lower than what walkthroughFolder reports.
        if (lstat((folder + e->d_name).c_str(), &st) != 0) continue;
        if (S_ISREG(st.st_mode) || (countFolders && S_ISDIR(st.st_mode))) ++n;
    }
    closedir(dir);
    return n;
}
