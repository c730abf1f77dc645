// Core Foundation strings and file URLs of the macOS stand-in.
#include "CFString.h"
#include "CFURL.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// Gives a fixed text on failure, so a failed call shows up as a mismatch and the unfilled buffer
// is never read.
std::string pathOf(CFURLRef url) {
    std::uint8_t buffer[512];
    if (!CFURLGetFileSystemRepresentation(url, true, buffer, sizeof buffer)) return "<none>";
    return reinterpret_cast<const char*>(buffer);
}

TEST(CFStringURLTest, Utf8TextMakesAStringThatGivesItsBytesBack) {
    // Holds characters of two, three and four UTF-8 bytes; the last lies outside the 16-bit range
    // and takes two units in UTF-16.
    const char* text = "/tmp/Töne – ♪ 𝄞.mp3";
    CFStringRef s = CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingUTF8);
    ASSERT_NE(s, nullptr);
    char back[64];
    ASSERT_TRUE(CFStringGetCString(s, back, sizeof back, kCFStringEncodingUTF8));
    EXPECT_STREQ(back, text);
    EXPECT_FALSE(CFStringGetCString(s, back, sizeof back, kCFStringEncodingASCII));
    EXPECT_FALSE(CFStringGetCString(s, back, 5, kCFStringEncodingUTF8));
    CFRelease(s);
}

TEST(CFStringURLTest, BytesThatAreNoTextInTheEncodingMakeNoString) {
    struct Case {
        const char* bytes;
        CFStringEncoding encoding;
    };
    const Case cases[] = {
        {"a\xC3(b", kCFStringEncodingUTF8},           // cut sequence
        {"\xC0\xAF", kCFStringEncodingUTF8},          // overlong "/"
        {"\xED\xA0\x80", kCFStringEncodingUTF8},      // surrogate
        {"\xF4\x90\x80\x80", kCFStringEncodingUTF8},  // beyond U+10FFFF
        {"\xFF", kCFStringEncodingUTF8},
        {"Töne", kCFStringEncodingASCII},
        {"plain", 0x7777},                           // an encoding not known here
    };
    // Taken before the attempts, so the comparison at the end shows that a refused text leaves no
    // object behind.
    const long live = macos::cfLiveObjects();
    for (const Case& c : cases) EXPECT_EQ(CFStringCreateWithCString(kCFAllocatorDefault, c.bytes, c.encoding), nullptr) << c.bytes;
    EXPECT_EQ(CFStringCreateWithCString(kCFAllocatorDefault, nullptr, kCFStringEncodingUTF8), nullptr);
    EXPECT_EQ(macos::cfLiveObjects(), live);
}

TEST(CFStringURLTest, AFileUrlKeepsAnAbsolutePathAndAnchorsARelativeOne) {
    struct Case {
        const char* path;
        Boolean directory;
        std::string expected;
    };
    // With these arguments getcwd allocates the buffer, which is why it is freed here. A root
    // folder becomes an empty text, so that adding "/d.flac" gives one slash and not two.
    const std::string here = [] {
        char* cwd = getcwd(nullptr, 0);
        std::string s = cwd;
        std::free(cwd);
        return s == "/" ? std::string() : s;
    }();
    // A directory gets a closing slash, "/a/b" turning into "/a/b/", and a relative path is put
    // behind the current folder.
    const Case cases[] = {
        {"/a/b c/d.mp3", false, "/a/b c/d.mp3"},
        {"/a/b", true, "/a/b/"},
        {"d.flac", false, here + "/d.flac"},
    };
    for (const Case& c : cases) {
        CFStringRef s = CFStringCreateWithCString(kCFAllocatorDefault, c.path, kCFStringEncodingUTF8);
        CFURLRef url = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, s, kCFURLPOSIXPathStyle, c.directory);
        // Released before the URL is read, so the URL must hold on to whatever it needs from the
        // string.
        CFRelease(s);
        ASSERT_NE(url, nullptr);
        EXPECT_EQ(pathOf(url), c.expected);
        CFRelease(url);
    }
}

TEST(CFStringURLTest, NoUrlFromAnEmptyPathAnotherStyleOrSomethingThatIsNoString) {
    CFStringRef empty = CFStringCreateWithCString(kCFAllocatorDefault, "", kCFStringEncodingUTF8);
    CFStringRef path = CFStringCreateWithCString(kCFAllocatorDefault, "/x", kCFStringEncodingUTF8);
    EXPECT_EQ(CFURLCreateWithFileSystemPath(kCFAllocatorDefault, empty, kCFURLPOSIXPathStyle, false), nullptr);
    EXPECT_EQ(CFURLCreateWithFileSystemPath(kCFAllocatorDefault, path, kCFURLHFSPathStyle, false), nullptr);
    EXPECT_EQ(CFURLCreateWithFileSystemPath(kCFAllocatorDefault, nullptr, kCFURLPOSIXPathStyle, false), nullptr);
    CFURLRef url = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, path, kCFURLPOSIXPathStyle, false);
    // A URL is no string, and a string no URL.
    EXPECT_EQ(CFURLCreateWithFileSystemPath(kCFAllocatorDefault, url, kCFURLPOSIXPathStyle, false), nullptr);
    std::uint8_t buffer[8];
    EXPECT_FALSE(CFURLGetFileSystemRepresentation(path, true, buffer, sizeof buffer));
    // "/x" needs three bytes with its terminator, so two are refused.
    EXPECT_FALSE(CFURLGetFileSystemRepresentation(url, true, buffer, 2));
    CFRelease(url);
    CFRelease(path);
    CFRelease(empty);
}

TEST(CFStringURLTest, ASecondReleaseOfAFreedObjectIsRefusedWithoutTouchingIt) {
    // The counters are shared by the whole process, so only their change is compared.
    const long live = macos::cfLiveObjects(), refused = macos::cfRefusedReleases();
    CFStringRef s = CFStringCreateWithCString(kCFAllocatorDefault, "x", kCFStringEncodingUTF8);
    EXPECT_EQ(macos::cfLiveObjects(), live + 1);
    CFRelease(s);
    EXPECT_EQ(macos::cfLiveObjects(), live);
    // The address is no longer a live object, so it must be recognised without reading it. The
    // null release below counts as refused as well, which makes two.
    CFRelease(s);
    CFRelease(nullptr);
    EXPECT_EQ(macos::cfRefusedReleases(), refused + 2);
}

} // namespace
