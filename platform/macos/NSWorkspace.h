// URLs, the workspace that opens them, and the cloud status of files, as far
// as the editor's links and content checks use them.
//
// - NSURL: a web address made from text (null when the text is no valid
//   URL: no scheme, a space, a control byte, a bad % escape), or a file URL
//   made from an absolute path (a folder's URL ends in "/").
// - NSWorkspace::openURL: every request is recorded. A file URL opens only
//   when the file or folder exists. When an opener program is set (hostsim
//   sets the desktop's), it is started with the URL as its one further
//   argument: an argument vector, never a shell command line.
// - Cloud status per path: none by default (a file outside cloud storage);
//   a test or the host sets a status for a path.
#pragma once

#include "NSObject.h"

#include <string>
#include <vector>

class NSURL : public NSObject {
public:
    // [any thread] Autoreleased is not used here: the caller releases.
    static NSURL* URLWithString(const char* text);
    static NSURL* fileURLWithPath(const char* path, bool isDirectory);

    const std::string& absoluteString() const { return text; }
    bool isFileURL() const { return file; }
    // The path of a file URL ("" otherwise).
    const std::string& path() const { return filePath; }
    const std::string& scheme() const { return schemeText; }

private:
    NSURL() = default;
    std::string text;
    std::string schemeText;
    std::string filePath;
    bool file = false;
};

class NSWorkspace {
public:
    static NSWorkspace* sharedWorkspace();
    // [main thread] true when the URL was handed on.
    bool openURL(NSURL* url);
};

// The cloud download status of a file (NSURLUbiquitousItemDownloadingStatus...).
enum class NSUbiquitousStatus { None, NotDownloaded, Downloaded, Current };

class NSFileManager {
public:
    static NSFileManager* defaultManager();
    // [main thread] Whether the file lies in cloud storage (has a status).
    bool isUbiquitousItemAtURL(NSURL* url);
    // [main thread] Starts fetching a cloud file; false for a file outside cloud storage.
    bool startDownloadingUbiquitousItemAtURL(NSURL* url);
    // [main thread] The downloading status resource value; None when the file has none.
    NSUbiquitousStatus ubiquitousItemDownloadingStatus(NSURL* url);

    // [any thread] Whether something exists at the path; a symbolic link counts
    // as its target does (a dangling one as nothing), as on the system.
    bool fileExistsAtPath(const char* path);
    // [any thread] The folder's entries as file URLs (the caller releases each),
    // in name order; options NSDirectoryEnumerationSkipsHiddenFiles leaves out
    // names that start with ".". False, with *error set when given, when the
    // URL is no file URL or the folder cannot be listed (missing, no folder,
    // not readable). Only NSURLNameKey is known among the property keys.
    bool contentsOfDirectoryAtURL(NSURL* url, const std::vector<std::string>& keys, unsigned long options,
                                  std::vector<NSURL*>* contents, std::string* error);
};

enum : unsigned long {
    NSDirectoryEnumerationSkipsSubdirectoryDescendants = 1,
    NSDirectoryEnumerationSkipsPackageDescendants = 2,
    NSDirectoryEnumerationSkipsHiddenFiles = 4,
};
#define NSURLNameKey "NSURLNameKey"

namespace kxmac {

struct WorkspaceOpen {
    std::string url;
    bool opened;
};

// [main thread, tests] What was asked of the workspace, in order.
std::vector<WorkspaceOpen> workspaceOpens();
void clearWorkspaceOpens();
// [main thread] The program the workspace starts for each URL (argument
// vector; the URL is appended). Empty: requests are only recorded.
void setWorkspaceOpener(std::vector<std::string> argv);
// [main thread, tests] Waits until every opener started so far has ended.
void waitForWorkspaceOpeners();
// [main thread] While false, the workspace refuses every request (a machine
// where nothing can open a URL).
void setWorkspaceAccepts(bool accepts);

// [main thread] The cloud status of a path; None removes it.
void setCloudStatus(const std::string& path, NSUbiquitousStatus status);
void clearCloudStatus();
// [main thread] Paths whose download was started, in order.
std::vector<std::string> cloudDownloadsStarted();

} // namespace kxmac
