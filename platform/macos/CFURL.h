// Core Foundation file URLs as far as this system uses them: a URL made from a
// POSIX path string, and the path handed back to the file services.
#pragma once

#include "CFString.h"

using CFURLRef = const CFObject*;

enum CFURLPathStyle : CFIndex {
    kCFURLPOSIXPathStyle = 0,
    kCFURLHFSPathStyle = 1,
    kCFURLWindowsPathStyle = 2,
};

// [any thread] A file URL for filePath. Only POSIX paths are known here; a relative
// path is taken against the working folder at the time of the call. A directory
// URL ends in "/". Null for a null or empty path or another path style.
CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef allocator, CFStringRef filePath, CFURLPathStyle pathStyle,
                                       Boolean isDirectory);

// [any thread] The URL's path as zero-terminated UTF-8 in buffer; false when the URL
// is no file URL or the path does not fit in maxBufLen bytes.
Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean resolveAgainstBase, std::uint8_t* buffer,
                                         CFIndex maxBufLen);
