/*
 * Walks a name byte by byte and refuses it at the first unfit one.
 */
#include "KxPlainName.h"

bool isPlainPathComponent(std::string_view name) {
    if (name.empty() || name.front() == '.') return false;
    for (const char ch : name) {
        // Where char is signed, UTF-8 bytes would be negative and fail the 0x20 test.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
    }
    return true;
}
