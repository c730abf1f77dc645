#include "KxNaturalOrder.h"

#include <algorithm>
#include <numeric>
#include <string_view>

namespace {

// Bytes are taken as signed, so 128..255 rank below every ASCII character.
int key(char c, bool underscoreAsZero) {
    if (underscoreAsZero && c == '_') c = '0';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return static_cast<signed char>(c);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// In the natural order "_" ranks as "0", also inside a digit run, so that
// "a_5", "a05" and "a5" are one class and the order stays transitive.
bool isRunDigit(char c) { return isDigit(c) || c == '_'; }

// Compares the digit runs a[i..ia) and b[j..jb) by value, whatever their length.
int compareRuns(const std::string& a, size_t i, size_t ia, const std::string& b, size_t j, size_t jb) {
    auto significant = [](const std::string& s, size_t from, size_t to) {
        while (from < to && (s[from] == '0' || s[from] == '_')) ++from;
        return from;
    };
    i = significant(a, i, ia);
    j = significant(b, j, jb);
    if (ia - i != jb - j) return ia - i < jb - j ? -1 : 1;
    for (; i < ia; ++i, ++j) {
        int da = key(a[i], true), db = key(b[j], true);
        if (da != db) return da < db ? -1 : 1;
    }
    return 0;
}

// Plain lexicographic order on the character keys; a proper prefix first.
bool folderLess(const std::string& a, const std::string& b, bool underscoreAsZero) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int ka = key(a[i], underscoreAsZero), kb = key(b[i], underscoreAsZero);
        if (ka != kb) return ka < kb;
    }
    return a.size() < b.size();
}

bool inMakerGroup(const std::string& s) { return s.find("Quintavelle ") != std::string::npos; }

bool folderCompareUp(const std::string& a, const std::string& b, bool underscoreAsZero) {
    bool ga = inMakerGroup(a), gb = inMakerGroup(b);
    if (ga != gb) return ga;
    return folderLess(a, b, underscoreAsZero);
}

bool isLastFolder(const std::string& s) { return s == "Midi Programs" || s == "User"; }

bool midiUserLast(const std::string& a, const std::string& b) {
    if (isLastFolder(a)) return false;
    if (isLastFolder(b)) return true;
    return folderLess(a, b, false);
}

// A name's sort key for the natural order, compared as unsigned bytes: one byte
// per character (its key, lifted to 0..255) and, for a digit run, a byte that
// ranks as a digit among the characters, the run's significant length in two
// bytes and its significant digits. No byte sequence of one element is a
// proper prefix of another's, so plain byte order on keys is the comparator's
// order, and each name is looked at once instead of at every comparison of a
// large sort.
constexpr int kByteLift = 128;
constexpr char kRunByte = static_cast<char>('0' + kByteLift);

void appendNaturalKey(const std::string& s, std::string& out) {
    auto lifted = [](char c) { return static_cast<char>(key(c, true) + kByteLift); };
    size_t i = 0;
    while (i < s.size()) {
        if (!isRunDigit(s[i])) {
            out.push_back(lifted(s[i]));
            ++i;
            continue;
        }
        size_t end = i;
        while (end < s.size() && isRunDigit(s[end])) ++end;
        while (i < end && (s[i] == '0' || s[i] == '_')) ++i;
        const size_t length = std::min<size_t>(end - i, 0xFFFF);
        out.push_back(kRunByte);
        out.push_back(static_cast<char>(length >> 8));
        out.push_back(static_cast<char>(length & 0xFF));
        for (; i < end; ++i) out.push_back(lifted(s[i]));
    }
}

} // namespace

bool Kx_basenameCompareUp::operator()(const std::string& a, const std::string& b) const {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isRunDigit(a[i]) && isRunDigit(b[j])) {
            // Each name continues after its own digit run.
            size_t ia = i, jb = j;
            while (ia < a.size() && isRunDigit(a[ia])) ++ia;
            while (jb < b.size() && isRunDigit(b[jb])) ++jb;
            int c = compareRuns(a, i, ia, b, j, jb);
            if (c != 0) return c < 0;
            i = ia;
            j = jb;
            continue;
        }
        int ka = key(a[i], true), kb = key(b[j], true);
        if (ka != kb) return ka < kb;
        ++i;
        ++j;
    }
    return i == a.size() && j < b.size();
}

bool Kx_FolderCompareUp::operator()(const KxDirHelper& a, const KxDirHelper& b) const {
    return folderCompareUp(a.name, b.name, true);
}

bool Kx_FolderCompareUpString::operator()(const std::string& a, const std::string& b) const {
    return folderCompareUp(a, b, false);
}

bool Kx_FolderCompare_MidiUserLast::operator()(const KxDirHelper& a, const KxDirHelper& b) const {
    return midiUserLast(a.name, b.name);
}

bool Kx_FolderCompare_MidiUserLastString::operator()(const std::string& a, const std::string& b) const {
    return midiUserLast(a, b);
}

void sortCaseInsensitive(char** names, size_t n) {
    if (names == nullptr || n < 2) return;
    std::sort(names, names + n, [](const char* a, const char* b) {
        return Kx_basenameCompareUp()(a != nullptr ? a : "", b != nullptr ? b : "");
    });
}

void sortCaseInsensitive(std::vector<std::string>& names) {
    if (names.size() < 2) return;
    std::string keys;
    std::vector<size_t> starts;
    starts.reserve(names.size() + 1);
    for (const std::string& name : names) {
        starts.push_back(keys.size());
        appendNaturalKey(name, keys);
    }
    starts.push_back(keys.size());
    auto keyOf = [&](size_t n) { return std::string_view(keys).substr(starts[n], starts[n + 1] - starts[n]); };
    std::vector<size_t> order(names.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Names of one natural rank ("a5", "A05") keep a fixed order by their bytes,
    // so a listing sorts the same whatever order the folder gave its entries in.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const int c = keyOf(a).compare(keyOf(b));
        return c != 0 ? c < 0 : names[a] < names[b];
    });
    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (size_t n : order) sorted.push_back(std::move(names[n]));
    names = std::move(sorted);
}

void sortCaseInsensitiveFolders(std::vector<KxDirHelper>& entries) {
    std::sort(entries.begin(), entries.end(), Kx_FolderCompareUp());
}

void sortCaseInsensitiveFoldersString(std::vector<std::string>& names) {
    std::sort(names.begin(), names.end(), Kx_FolderCompareUpString());
}

void sortCaseInsensitiveFolders_MidiUserLast(std::vector<KxDirHelper>& entries) {
    std::sort(entries.begin(), entries.end(), Kx_FolderCompare_MidiUserLast());
}

void sortCaseInsensitiveFolders_MidiUserLastString(std::vector<std::string>& names) {
    std::sort(names.begin(), names.end(), Kx_FolderCompare_MidiUserLastString());
}
