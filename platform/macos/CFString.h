// Core Foundation strings as far as this system uses them: a string made from C
// text in a named encoding, released through CFRelease like every object made by
// a ...Create call. Objects count their references; the last release frees them.
#pragma once

#include <cstdint>

struct CFObject;
struct CFAllocatorObject;

using CFTypeRef = const void*;
using CFAllocatorRef = const CFAllocatorObject*;
using CFStringRef = const CFObject*;
using CFStringEncoding = std::uint32_t;
using CFIndex = long;
using Boolean = unsigned char;

inline constexpr CFAllocatorRef kCFAllocatorDefault = nullptr;
inline constexpr CFStringEncoding kCFStringEncodingASCII = 0x0600;
inline constexpr CFStringEncoding kCFStringEncodingUTF8 = 0x08000100;

// [any thread] A string holding cStr (zero-terminated) read in the given encoding;
// null when cStr is null or not valid text in it (malformed UTF-8, non-ASCII bytes
// for ASCII) or the encoding is not one of the two above.
CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char* cStr, CFStringEncoding encoding);

// [any thread] Copies the string as zero-terminated text in the encoding into
// buffer; false when it does not fit in bufferSize bytes or cannot be expressed.
Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding encoding);

// [any thread] Drops one reference; the object is freed with its last. A null
// reference, or one that is no longer alive, is refused without touching memory.
void CFRelease(CFTypeRef cf);

namespace macos {

// [any thread] Core Foundation objects alive now, and releases refused since the
// process started (a release of something already freed): what tests check.
long cfLiveObjects();
long cfRefusedReleases();

} // namespace macos
