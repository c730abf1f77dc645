/*
 * Edits paths as plain text without looking at the disk. The C string functions change the
 * caller's buffer in place, and those that append rely on it having room for the longer text; the
 * std::string functions return a new value. Both groups find the file name by its last "/" or "\",
 * but they differ in which dot ends the name.
 */
#include "KxPaths.h"

#include "KxStrings.h"

#include <cstring>

namespace {

constexpr size_t kFileNameLimit = 103;
constexpr size_t kExtensionLimit = 15;

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// Index of the last "/" or "\" at or after `from`, or -1.
long lastSeparator(const char* path, size_t from = 0) {
    // The test compares before it decrements, so index from is still examined and the unsigned
    // counter stops there instead of wrapping.
    for (size_t i = std::strlen(path); i-- > from;) {
        if (isSeparator(path[i])) return static_cast<long>(i);
    }
    return -1;
}

size_t lastSeparatorOf(const std::string& s) { return s.find_last_of("/\\"); }

} // namespace

// True means the text was changed. An empty path stays empty, since a lone "/" would turn it into
// the root.
bool catseperatorifnotthere(char* path) {
    if (path == nullptr || path[0] == 0) return false;
    size_t n = std::strlen(path);
    if (path[n - 1] == '/') return false;
    path[n] = '/';
    path[n + 1] = 0;
    return true;
}

bool killseperatorifhere(char* path) {
    if (path == nullptr || path[0] == 0) return false;
    size_t n = std::strlen(path);
    if (path[n - 1] != '/') return false;
    path[n - 1] = 0;
    return true;
}

bool catextensionifnotthere(char* path, const char* ext) {
    if (path == nullptr || ext == nullptr || ext[0] == 0 || compareextension(path, ext)) return false;
    std::strcat(path, ".");
    std::strcat(path, ext);
    return true;
}

// Cuts the name at its first dot, then appends ext with or without its own dot: "dir/kick.tar.gz"
// with "wav" has first = 4, loses the dots at 8 and 12, and becomes "dir/kick.wav". Dots in folder
// names lie before first and stay.
void stripAndRepairExtension(char* path, const std::string& ext) {
    if (path == nullptr) return;
    long len = static_cast<long>(std::strlen(path));
    long sep = lastSeparator(path);
    long first = sep + 1 > 1 ? sep + 1 : 1;
    bool hasDot = false;
    for (long i = len - 1; i >= first && i > 1; --i) hasDot = hasDot || path[i] == '.';
    if (hasDot) {
        for (long i = len - 1; i >= first; --i) {
            if (path[i] == '.') path[i] = 0;
        }
    }
    if (!ext.empty() && ext[0] != '.') std::strcat(path, ".");
    std::strcat(path, ext.c_str());
}

void oneDirUp(char* path) {
    if (path == nullptr || path[0] == 0) return;
    // Searching from index 1 keeps a leading separator: "/a/b" becomes "/a", and "/a" stays.
    long sep = lastSeparator(path, 1);
    if (sep >= 1) path[sep] = 0;
}

void getpathfromfilepath(char* path) {
    if (path == nullptr || path[0] == 0) return;
    long sep = lastSeparator(path, 1);
    path[sep >= 1 ? sep + 1 : 0] = 0;
}

void getfilename(char* path) {
    if (path == nullptr) return;
    const char* name = path + (lastSeparator(path) + 1);
    // The first dot ends the name here, so "kick.v2.wav" gives "kick"; getFileNameWithoutExtension
    // cuts at the last one and gives "kick.v2".
    size_t n = std::strcspn(name, ".");
    if (n > kFileNameLimit) n = kFileNameLimit;
    std::memmove(path, name, n);
    path[n] = 0;
}

void getextension(char* path) {
    if (path == nullptr) return;
    const char* dot = std::strrchr(path, '.');
    if (dot == nullptr) return;
    size_t n = std::strlen(dot + 1);
    if (n > kExtensionLimit) n = kExtensionLimit;
    // Source and destination share the buffer and may overlap, which memcpy does not allow.
    std::memmove(path, dot + 1, n);
    path[n] = 0;
}

int KxStrCpy(char* dst, const char* src, long size) {
    if (dst == nullptr) return 0;
    if (src == nullptr) {
        if (size > 0) dst[0] = 0;
        return 0;
    }
    if (size <= 0) return 1;
    size_t n = std::strlen(src);
    // One byte is kept for the terminator: size 4 and "abcd" give "abc" and the answer 0.
    size_t room = static_cast<size_t>(size) - 1;
    bool fits = n <= room;
    if (!fits) n = room;
    std::memcpy(dst, src, n);
    dst[n] = 0;
    return fits ? 1 : 0;
}

void limitedStrCpy(char* dst, const char* src, unsigned size) {
    // A null src leaves dst as it was, whereas KxStrCpy empties it.
    if (dst == nullptr || src == nullptr || size == 0) return;
    size_t n = std::strlen(src);
    if (n >= size) n = size - 1;
    std::memcpy(dst, src, n);
    dst[n] = 0;
}

std::string getFileExtension(const std::string& s) {
    size_t dot = s.rfind('.');
    // The dot is part of the result, unlike in getextension.
    return dot == std::string::npos ? std::string() : s.substr(dot);
}

std::string getFileNameWithExtension(const std::string& s) {
    size_t sep = lastSeparatorOf(s);
    return sep == std::string::npos ? s : s.substr(sep + 1);
}

std::string getFileNameWithoutExtension(const std::string& s) {
    std::string name = getFileNameWithExtension(s);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string getFolderName(const std::string& s) {
    size_t last = lastSeparatorOf(s);
    // With last at 0, last - 1 would wrap round and search the whole string.
    if (last == std::string::npos || last == 0) return s;
    size_t before = s.find_last_of("/\\", last - 1);
    if (before == std::string::npos) return s;
    return s.substr(before + 1, last - before - 1);
}
