/*
 * Converts, filters, tests, splits and replaces text one byte at a time. The conversions that
 * return const char* go through convertInto into two thread-local buffers, the only state shared
 * here. The filters write straight into dst and cannot check its size. They and
 * exchangebracketcontent read their arguments at once, so these must not be null, whereas the
 * prefix, substring and extension tests give null a defined answer.
 */
#include "KxStrings.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <utility>

thread_local char toupperstr[kToUpperBufferSize];
thread_local char toupperstr2[kToUpperBufferSize];

namespace {

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

const char* convertInto(char (&buffer)[kToUpperBufferSize], const char* s, char (*convert)(char)) {
    size_t i = 0;
    if (s != nullptr) {
        // Stops one short of the buffer size to leave room for the closing zero. A null input
        // gives an empty string.
        for (; s[i] != 0 && i + 1 < kToUpperBufferSize; ++i) buffer[i] = convert(s[i]);
    }
    buffer[i] = 0;
    return buffer;
}

} // namespace

void kx_ToUpper(char* s) {
    if (s == nullptr) return;
    for (; *s != 0; ++s) *s = upperAscii(*s);
}

std::string kx_ToUpper(const std::string& s) {
    std::string out = s;
    // std::toupper follows the C locale, unlike upperAscii. The cast is needed because a negative
    // char is not a valid argument for it.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// kx_toupper and kx_tolower share one buffer, so two results needed at the same time must come
// from kx_toupper and kx_toupper2.
const char* kx_toupper(const char* s) { return convertInto(toupperstr, s, upperAscii); }
const char* kx_toupper2(const char* s) { return convertInto(toupperstr2, s, upperAscii); }
const char* kx_tolower(const char* s) { return convertInto(toupperstr, s, lowerAscii); }

// The flag stays set until a letter comes, so digits do not use it up: "big 2nd room" becomes "Big
// 2Nd Room". Letters that are already capitals stay so.
void capitalize(std::string& s) {
    bool next = true;
    for (char& c : s) {
        unsigned char u = static_cast<unsigned char>(c);
        if (std::isspace(u)) {
            next = true;
        } else if (next && std::isalpha(u)) {
            c = static_cast<char>(std::toupper(u));
            next = false;
        }
    }
}

bool Kxisalnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 192;
}

bool alphanum_isdigit(char c) { return c >= '0' && c <= '9'; }

// The result ends in "0" whatever the input: "Kick" gives "Kck0", and null gives "0".
std::string removeVocals(const char* s) {
    std::string out;
    if (s != nullptr) {
        for (; *s != 0; ++s) {
            if (std::strchr("AEIOUaeiou", *s) == nullptr) out += *s;
        }
    }
    out += '0';
    return out;
}

// The output can outgrow the input, so the buffers must not overlap. A text of n line feeds needs
// 2 * n + 1 bytes with the terminator.
void insertChar13(const char* src, char* dst) {
    for (; *src != 0; ++src) {
        if (*src == 10) *dst++ = 13;
        *dst++ = *src;
    }
    *dst = 0;
}

// Writing never overtakes reading, so dst may be the same buffer as src.
void eraseChar13(const char* src, char* dst) {
    for (; *src != 0; ++src) {
        if (*src != 13) *dst++ = *src;
    }
    *dst = 0;
}

// getLine and getnumLineBreaks accept this two-character form as a line end too.
void changeChar10ToBreak(const char* src, char* dst) {
    for (; *src != 0; ++src) {
        if (*src == 10) {
            *dst++ = '\\';
            *dst++ = 'n';
        } else {
            *dst++ = *src;
        }
    }
    *dst = 0;
}

void changeChar34Add92(const char* src, char* dst) {
    for (; *src != 0; ++src) {
        if (*src == '"') *dst++ = '\\';
        *dst++ = *src;
    }
    *dst = 0;
}

void changeCharToJava(const char* src, char* dst) {
    char* p = dst;
    // One byte in, one byte out: "Kick (A)-1" becomes "kick__a__1".
    for (; *src != 0; ++src) *p++ = std::strchr(" (),-;", *src) != nullptr ? '_' : lowerAscii(*src);
    *p = 0;
}

void exchangebracketcontent(char* s, int n) {
    char* open = std::strchr(s, '[');
    if (open == nullptr) return;
    // Everything after the bracket is lost: "Pad[3] x" with 12 becomes "Pad[12]". The buffer needs
    // up to 14 bytes from the bracket on for a 32-bit int.
    std::sprintf(open, "[%d]", n);
}

bool compareBegin(const char* s, const char* prefix) {
    if (s == nullptr || prefix == nullptr) return false;
    size_t n = std::strlen(prefix);
    // s must be longer than the prefix, so equal strings give false; containsStr has the same
    // rule.
    return n < std::strlen(s) && std::strncmp(s, prefix, n) == 0;
}

bool containsStr(const char* s, const char* part) {
    if (s == nullptr || part == nullptr) return false;
    return std::strlen(part) < std::strlen(s) && std::strstr(s, part) != nullptr;
}

bool compareextension(const char* s, const char* ext) {
    if (s == nullptr || ext == nullptr) return ext == nullptr || ext[0] == 0;
    size_t ls = std::strlen(s), le = std::strlen(ext);
    if (le == 0) return true;
    return ls >= le && std::memcmp(s + ls - le, ext, le) == 0;
}

bool hasExtension(const char* path, const char* ext) {
    if (path == nullptr) return false;
    size_t len = std::strlen(path);
    if (len < 2) return false;
    if (ext != nullptr) {
        size_t le = std::strlen(ext);
        if (le == 0) return false;
        size_t tail = le - 1;
        // The first character of ext is skipped, not compared, since the loop below looks for the
        // dot itself.
        if (tail > len || std::memcmp(path + len - tail, ext + 1, tail) != 0) return false;
    }
    for (size_t i = len; i-- > 0;) {
        // Scanning backwards and stopping at a slash keeps a dot in a folder name from counting.
        if (path[i] == '/') return false;
        if (path[i] == '.' && i >= 2) return true;
    }
    return false;
}

int findTag(std::string tag, std::string text) {
    size_t p = text.find("<" + tag + ">");
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

std::string getTagContent(std::string tag, std::string text) {
    std::string open = "<" + tag + ">";
    size_t p = text.find(open);
    if (p == std::string::npos) return {};
    size_t from = p + open.size();
    // The content ends at the next "<" of whatever tag: "<a>x<b>y</a>" gives "x" for a. An
    // unclosed tag gives the same empty string as empty content.
    size_t close = text.find('<', from);
    if (close == std::string::npos) return {};
    return text.substr(from, close - from);
}

std::vector<std::string> Kx_split(const char* s, char sep) {
    // Starts with one piece, so the result is never empty: "a,,b" gives "a", "" and "b".
    std::vector<std::string> out(1);
    if (s == nullptr) return out;
    for (; *s != 0; ++s) {
        if (*s == sep) {
            out.emplace_back();
        } else {
            out.back() += *s;
        }
    }
    return out;
}

bool replaceAll(std::string& s, const std::string& from, const std::string& to, size_t start) {
    if (from.empty() || start > s.size()) return false;
    std::string out = s.substr(0, start);
    bool replaced = false;
    size_t at = start;
    // Matches are sought in the untouched s while out grows, so inserted text is never searched,
    // and s stays as it was when nothing matches.
    for (size_t hit; (hit = s.find(from, at)) != std::string::npos; at = hit + from.size()) {
        out.append(s, at, hit - at);
        out += to;
        replaced = true;
    }
    if (!replaced) return false;
    out.append(s, at, std::string::npos);
    s = std::move(out);
    return true;
}

// from and to are taken by value, so they keep their text even if the caller passes s itself.
bool stringexchange(std::string& s, std::string from, std::string to) {
    if (from.empty()) return false;
    bool replaced = false;
    // Searching on after the inserted text keeps a replacement that contains
    // the search text from being replaced again and again.
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
        s.replace(at, from.size(), to);
        replaced = true;
    }
    return replaced;
}
