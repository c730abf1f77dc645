/*
 * Makes file URLs as registry objects whose text is the plain absolute path, and copies that path
 * back out. The URL kind keeps an ordinary string from being accepted as a URL.
 */
#include "CFURL.h"
#include "CFObject.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef, CFStringRef filePath, CFURLPathStyle pathStyle,
                                       Boolean isDirectory) {
    if (pathStyle != kCFURLPOSIXPathStyle || !CFObject::isAlive(filePath, CFObject::String)) return nullptr;
    std::string path = filePath->text;
    if (path.empty()) return nullptr;
    if (path[0] != '/') {
        // With a null buffer getcwd allocates the result itself, hence the free below.
        char* here = getcwd(nullptr, 0);
        if (!here) return nullptr;
        std::string base = here;
        std::free(here);
        // From "/home/u", "a" becomes "/home/u/a"; from the root folder it becomes "/a", without a
        // doubled slash.
        path = base + (base.back() == '/' ? "" : "/") + path;
    }
    if (isDirectory && path.back() != '/') path += '/';
    return CFObject::make(CFObject::URL, std::move(path));
}

Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean, std::uint8_t* buffer, CFIndex maxBufLen) {
    if (!CFObject::isAlive(url, CFObject::URL) || !buffer || maxBufLen <= 0) return false;
    const std::string& path = url->text;
    if (path.size() + 1 > static_cast<std::size_t>(maxBufLen)) return false;
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return true;
}
