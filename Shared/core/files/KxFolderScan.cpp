/*
 * Lists a folder's direct entries and tests for or creates folders. The list functions share one
 * template that opens, filters and closes the folder, and differ only in what they add per entry.
 * They append to the caller's vector without clearing it, in the order the system delivers,
 * unsorted.
 */
#include "KxFolderScan.h"

#include <dirent.h>
#include <sys/stat.h>

namespace {

// A folder that cannot be opened looks the same as an empty one: add is simply not called.
template <typename Add>
void scan(const char* path, KxFolderTypes type, Add add) {
    if (path == nullptr || path[0] == 0) return;
    std::string folder = path;
    if (folder.back() != '/') folder += '/';
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return;
    while (struct dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        bool isFolder = e->d_type == DT_DIR;
        if (e->d_type == DT_UNKNOWN) {
            // Some file systems leave the kind out of the listing.
            struct stat st {};
            // lstat keeps this in line with the listing's own kinds, where a link to a folder is a
            // link and not a folder. An entry that cannot be examined counts as no folder.
            isFolder = lstat((folder + e->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        // "Files" here means everything but folders, links and pipes included, so a caller that
        // opens them must check first. Any other type value lets both kinds through.
        if ((type == kKxFolderFiles && isFolder) || (type == kKxFolderFolders && !isFolder)) continue;
        add(folder, e->d_name, isFolder);
    }
    closedir(dir);
}

} // namespace

void Kx_ScanFolder(const char* path, std::vector<std::string>& names, KxFolderTypes type) {
    scan(path, type, [&](const std::string&, const char* name, bool) { names.emplace_back(name); });
}

void Kx_ScanFolder(const char* path, std::vector<KxDirHelper>& entries, KxFolderTypes type) {
    scan(path, type, [&](const std::string& folder, const char* name, bool isFolder) {
        entries.emplace_back(folder, name, isFolder, false);
    });
}

// Two passes put all folders before the files; the names alone no longer tell which is which.
void Kx_ScanFolderForFiles(const char* path, std::vector<std::string>& names, int withFolders) {
    if (withFolders > 0) Kx_ScanFolder(path, names, kKxFolderFolders);
    Kx_ScanFolder(path, names, kKxFolderFiles);
}

bool Kx_folderExists(const char* path) {
    if (path == nullptr || path[0] == 0) return false;
    struct stat st {};
    // stat follows links, so a link to a folder counts here, unlike in the scan.
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool Kx_createFolder(const char* path) {
    if (path == nullptr || path[0] == 0) return false;
    // The result is ignored on purpose of the test below: an existing folder makes mkdir fail and
    // still answers true, while a missing parent or a file of that name answers false. Mode 0700
    // applies to a new folder only.
    mkdir(path, 0700);
    return Kx_folderExists(path);
}

bool Kx_deleteFolder(const char*) { return false; }
bool Kx_deleteFile(const char*) { return false; }
