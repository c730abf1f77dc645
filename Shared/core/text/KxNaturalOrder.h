// The orders in which the library sorts file and folder names: a natural order
// for file names (digit runs compared as numbers, letters without case, "_" as
// "0"), a folder order with the maker's own folders first, and a folder order
// with "Midi Programs" and "User" last. Each comparator is a strict weak order.
#pragma once

#include "KxFolderScan.h"

#include <cstddef>
#include <string>
#include <vector>

struct Kx_basenameCompareUp {
    bool operator()(const std::string& a, const std::string& b) const;
};
struct Kx_FolderCompareUp {
    bool operator()(const KxDirHelper& a, const KxDirHelper& b) const;
};
struct Kx_FolderCompareUpString {
    bool operator()(const std::string& a, const std::string& b) const;
};
struct Kx_FolderCompare_MidiUserLast {
    bool operator()(const KxDirHelper& a, const KxDirHelper& b) const;
};
struct Kx_FolderCompare_MidiUserLastString {
    bool operator()(const std::string& a, const std::string& b) const;
};

// [any thread] Unstable sorts of the whole vector.
void sortCaseInsensitive(char** names, size_t n);
void sortCaseInsensitive(std::vector<std::string>& names);
void sortCaseInsensitiveFolders(std::vector<KxDirHelper>& entries);
void sortCaseInsensitiveFoldersString(std::vector<std::string>& names);
void sortCaseInsensitiveFolders_MidiUserLast(std::vector<KxDirHelper>& entries);
void sortCaseInsensitiveFolders_MidiUserLastString(std::vector<std::string>& names);
