// Listing the entries of a folder and small folder operations. Scans give the
// directory's own order; code that needs an order sorts (KxNaturalOrder.h).
#pragma once

#include <string>
#include <vector>

struct KxDirHelper {
    KxDirHelper(const std::string& p, const char* n, bool folder, bool user)
        : path(p), name(n != nullptr ? n : ""), isFolder(folder), userFlag(user) {}
    KxDirHelper(const std::string& p, const std::string& n, bool folder, bool user)
        : path(p), name(n), isFolder(folder), userFlag(user) {}

    std::string path; // the scanned folder, ending in "/"
    std::string name;
    bool isFolder = false;
    bool userFlag = false;
};

// 1: entries that are not folders; 2: folders; anything else: both.
enum KxFolderTypes : int { kKxFolderBoth = 0, kKxFolderFiles = 1, kKxFolderFolders = 2 };

// [any thread] Appends the names of the folder's entries (names starting with
// "." skipped); a folder that cannot be opened adds nothing.
void Kx_ScanFolder(const char* path, std::vector<std::string>& names, KxFolderTypes type);
void Kx_ScanFolder(const char* path, std::vector<KxDirHelper>& entries, KxFolderTypes type);
// Folders first (when withFolders > 0), then the other entries.
void Kx_ScanFolderForFiles(const char* path, std::vector<std::string>& names, int withFolders);

bool Kx_folderExists(const char* path);
// Creates the folder (owner-only permissions); true when it exists afterwards.
bool Kx_createFolder(const char* path);
bool Kx_deleteFolder(const char* path);
bool Kx_deleteFile(const char* path);
