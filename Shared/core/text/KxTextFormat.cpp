/*
 * Splits text into lines, writes notes and number arrays as text, and offers a few small number
 * and time helpers. getnumLineBreaks and getLine both step with separatorAt, so valid line numbers
 * for getLine run from 0 to the count minus 1. Both writeData forms append to out without clearing
 * it, so one string can collect several calls.
 */
#include "KxTextFormat.h"

#include "CFRunLoop.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Length of the line separator starting at p (1 for a line feed, 2 for "\n"
// written as two characters), 0 when there is none.
int separatorAt(const char* p) {
    if (p[0] == '\n') return 1;
    // Reading p[1] stays within the string, since p[0] is not the terminator here.
    if (p[0] == '\\' && p[1] == 'n') return 2;
    return 0;
}

} // namespace

int getnumLineBreaks(const char* text) {
    // Counts lines rather than breaks: "a\nb" gives 2, and empty or null text gives 1.
    int n = 1;
    if (text == nullptr) return n;
    for (const char* p = text; *p != 0;) {
        int sep = separatorAt(p);
        n += sep > 0 ? 1 : 0;
        p += sep > 0 ? sep : 1;
    }
    return n;
}

// No limit is applied in this form, so out must hold the longest line and its terminator.
bool getLine(unsigned n, char* out, const char* text) { return getLine(n, out, text, SIZE_MAX); }

bool getLine(unsigned n, char* out, const char* text, size_t capacity) {
    if (out == nullptr || capacity == 0) return false;
    out[0] = 0;
    if (text == nullptr) return false;
    unsigned line = 0;
    const char* p = text;
    while (line < n && *p != 0) {
        int sep = separatorAt(p);
        if (sep > 0) ++line;
        p += sep > 0 ? sep : 1;
    }
    if (line < n) return false;
    size_t k = 0;
    while (*p != 0 && separatorAt(p) == 0) {
        // Characters beyond the capacity are skipped and the result is still true, so a cut line
        // is not reported.
        if (k + 1 < capacity) out[k++] = *p;
        ++p;
    }
    out[k] = 0;
    return true;
}

void valtonote(int v, char* out) {
    static const char* const names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "H"};
    int note = static_cast<int>(static_cast<float>(v) * 127.0f + 0.5f);
    // The remainder of a negative note is negative, so it is lifted into 0 to 11: v = -1 gives
    // note -126, remainder -6 and index 6.
    int index = ((note % 12) + 12) % 12;
    char text[32];
    std::snprintf(text, sizeof text, "%s %d", names[index], (note - 24) / 12);
    // out holds 8 bytes: an octave from an absurd value is cut, never overflows.
    const size_t n = strnlen(text, 7);
    std::memcpy(out, text, n);
    out[n] = 0;
}

bool writeData(std::string& out, void* data, KxDataPrintTypes type, int count) {
    if (count > 0) out.reserve(out.size() + 4 * static_cast<size_t>(count));
    char text[64];
    for (int k = 0; k < count; ++k) {
        bool first = k == 0;
        switch (type) {
        case kPrintFloat:
            // The second f is printed as a literal suffix, so 0.5 comes out as " 0.500000f ".
            std::snprintf(text, sizeof text, first ? " %ff " : ",%ff", static_cast<double>(static_cast<float*>(data)[k]));
            break;
        case kPrintInt: std::snprintf(text, sizeof text, first ? "%d" : ",%d", static_cast<int*>(data)[k]); break;
        case kPrintFloatAsInt:
            std::snprintf(text, sizeof text, first ? "%d" : ",%d", static_cast<int>(static_cast<float*>(data)[k]));
            break;
        case kPrintByte:
            std::snprintf(text, sizeof text, first ? "%u" : ",%u",
                          static_cast<unsigned>(static_cast<unsigned char*>(data)[k]));
            break;
        default: return true;
        }
        out += text;
        if ((k + 1) % 64 == 0) out += '\n';
    }
    return true;
}

bool writeData(std::string& out, void** rows, KxDataPrintTypes type, int numRows, int numCols, bool braces) {
    // Other types write nothing and still return true.
    if (type != kPrintFloat && type != kPrintInt) return true;
    char text[64];
    int k = 0;
    // With braces, the int rows 1, 2 and 3, 4 come out as "{{ 1 , 2 },{ 3 , 4 }};".
    if (braces) out += "{{";
    for (int r = 0; r < numRows; ++r) {
        if (braces && r > 0) out += ",{";
        for (int c = 0; c < numCols; ++c, ++k) {
            if (c > 0) out += ',';
            if (type == kPrintFloat) {
                double v = static_cast<double>(static_cast<float*>(rows[r])[c]);
                std::snprintf(text, sizeof text, k == 0 ? " %ff " : " %f ", v);
            } else {
                std::snprintf(text, sizeof text, " %d ", static_cast<int*>(rows[r])[c]);
            }
            out += text;
            if (k > 0 && k % 64 == 0) out += '\n';
        }
        if (braces) out += '}';
    }
    if (braces) out += "};";
    return true;
}

int getRandomNumber(int lo, int hi) {
    if (hi <= lo) return lo;
    // Widened first, because hi - lo can overflow an int. hi itself is excluded: 3 and 6 give 3, 4
    // or 5.
    long long range = static_cast<long long>(hi) - lo;
    return static_cast<int>(lo + std::rand() % range);
}

// Gives the smallest power of two not below v: 5 gives 8, 8 stays 8, and 0 or less gives 1. It
// stops at 1 << 30, as another doubling would overflow.
int nextPow2(int v) {
    int p = 1;
    while (p < v && p < (1 << 30)) p <<= 1;
    return p;
}

uint64_t getCurrentMilliSecond() {
    // The process clock of the platform, so that tests move time by hand.
    const double seconds = CFAbsoluteTimeGetCurrent() + kCFAbsoluteTimeIntervalSince1970;
    // Converting a negative double to an unsigned integer is undefined, so times before 1970
    // become 0.
    return seconds > 0.0 ? static_cast<uint64_t>(seconds * 1000.0) : 0u;
}

