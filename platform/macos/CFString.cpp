/*
 * Builds counted string objects and copies their text back out. CFObject::make enters each new
 * object in a mutex-guarded registry of live pointers, and isAlive and CFRelease look a pointer up
 * there before reading through it. Creation checks the bytes against the named encoding, so the
 * getter can hand out UTF-8 without checking again.
 */
#include "CFString.h"
#include "CFObject.h"

#include <cstring>
#include <mutex>
#include <unordered_set>

namespace {

// Objects are looked up before a release touches them, so a second release of a
// freed object is refused instead of freeing memory twice.
std::mutex registryLock;
std::unordered_set<const CFObject*>& registry() {
    static std::unordered_set<const CFObject*> alive;
    return alive;
}
long refusedReleases = 0;

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool validUtf8(const unsigned char* s) {
    while (*s) {
        const unsigned c = *s;
        int more = 0;
        unsigned min = 0, cp = 0;
        if (c < 0x80) { ++s; continue; }
        // C0 and C1 are left out because they could only begin an overlong two-byte form.
        if (c >= 0xC2 && c <= 0xDF) { more = 1; min = 0x80; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { more = 2; min = 0x800; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { more = 3; min = 0x10000; cp = c & 0x07; }
        else return false;
        ++s;
        for (int i = 0; i < more; ++i, ++s) {
            // The terminating zero fails this test too, so a sequence cut short by the end of the
            // text is refused without reading past it.
            if ((*s & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (*s & 0x3F);
        }
        // E0 80 80 decodes to 0, below the 0x800 a three-byte form must reach; ED A0 80 decodes to
        // 0xD800, a surrogate.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    }
    return true;
}

} // namespace

CFObject* CFObject::make(Kind kind, std::string text) {
    auto* object = new CFObject{kind, std::move(text), 1};
    std::lock_guard<std::mutex> lock(registryLock);
    registry().insert(object);
    return object;
}

bool CFObject::isAlive(const CFObject* object, Kind kind) {
    std::lock_guard<std::mutex> lock(registryLock);
    // The lookup comes before the read of kind, so a freed pointer is compared but not followed.
    // The answer holds only while the caller's reference keeps the object alive.
    return object && registry().count(object) && object->kind == kind;
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* cStr, CFStringEncoding encoding) {
    if (!cStr) return nullptr;
    const auto* bytes = reinterpret_cast<const unsigned char*>(cStr);
    if (encoding == kCFStringEncodingASCII) {
        for (const unsigned char* p = bytes; *p; ++p)
            if (*p >= 0x80) return nullptr;
    } else if (encoding != kCFStringEncodingUTF8 || !validUtf8(bytes)) {
        return nullptr;
    }
    return CFObject::make(CFObject::String, cStr);
}

Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding encoding) {
    if (!CFObject::isAlive(string, CFObject::String) || !buffer || bufferSize <= 0) return false;
    const std::string& text = string->text;
    if (encoding == kCFStringEncodingASCII) {
        // A string created as UTF-8 may hold bytes that ASCII cannot express.
        for (unsigned char c : text)
            if (c >= 0x80) return false;
    } else if (encoding != kCFStringEncodingUTF8) {
        return false;
    }
    // The extra byte is the terminating zero: five bytes of text need a bufferSize of 6.
    if (text.size() + 1 > static_cast<std::size_t>(bufferSize)) return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

void CFRelease(CFTypeRef cf) {
    auto* object = static_cast<CFObject*>(const_cast<void*>(cf));
    {
        std::lock_guard<std::mutex> lock(registryLock);
        if (!object || !registry().count(object)) {
            ++refusedReleases;
            return;
        }
        if (--object->references > 0) return;
        // Erased under the same lock as the count, so a later release no longer finds the pointer
        // and is counted as refused.
        registry().erase(object);
    }
    delete object;
}

namespace macos {

long cfLiveObjects() {
    std::lock_guard<std::mutex> lock(registryLock);
    return static_cast<long>(registry().size());
}

long cfRefusedReleases() {
    std::lock_guard<std::mutex> lock(registryLock);
    return refusedReleases;
}

} // namespace macos
