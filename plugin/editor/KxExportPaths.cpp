/*
 * Works out where exported files are written. One function appends a fixed name to the Documents
 * folder, while the other reads a base folder from the preferences and walks its numbered
 * subfolders until one has room.
 */
#include "KxExportPaths.h"

#include "KxFolderScan.h"
#include "KxLIB.h"
#include "KxPlainName.h"
#include "KxRegistry.h"
#include "MacFolders.h"

#include <vector>

namespace
{
constexpr int kUserFolders = 31;
constexpr std::size_t kFilesPerFolder = 32;
constexpr std::size_t kBaseCapacity = 1024;
} // namespace

std::string audioExportPath()
{
    const std::string documents = macos::folderPath(macos::Folder::Documents);
    return documents.empty() ? std::string() : documents + "/" + kAudioExportName;
}

bool getDestinationPath(std::string& destination, const char* extension, std::string name, const char* key)
{
    if (key == nullptr || extension == nullptr || !isPlainPathComponent(name) || !isPlainPathComponent(extension))
        return false;
    char text[kBaseCapacity] = {};
    // A zero result counts as a missing key and ends the search before any folder is touched.
    if (KxRegistry(KxLIB::getApplicationName()).getkeyvalue(key, text, sizeof text) == 0)
        return false;
    std::string base = text;
    // A relative base would land wherever the host process happens to run.
    if (base.empty() || base.front() != '/')
        return false;
    if (base.back() != '/')
        base += '/';
    for (int u = 1; u <= kUserFolders; ++u) {
        const std::string folder = base + "User" + std::to_string(u);
        if (!Kx_folderExists(folder.c_str())) {
            Kx_createFolder(folder.c_str());
            // The creation call's result is not used; looking again decides. A folder that still
            // does not exist is passed over and the next number is tried.
            if (!Kx_folderExists(folder.c_str()))
                continue;
        } else {
            std::vector<std::string> files;
            Kx_ScanFolder(folder.c_str(), files, kKxFolderFiles);
            // With 31 files the folder is taken, with 32 the search moves on.
            if (files.size() >= kFilesPerFolder)
                continue;
        }
        destination = folder + "/" + name + "." + extension;
        return true;
    }
    return false;
}
