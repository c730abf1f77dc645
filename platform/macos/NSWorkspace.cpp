/*
 * Makes URL objects from text and paths, records what the workspace is asked to open, and keeps a
 * cloud status per path. The records and settings live in one state behind one mutex: the
 * functions in kxmac set it up and read it back, while openURL and the cloud queries work from it.
 * Opening a URL can start a helper process, whose pid is kept until it is waited for.
 */
#include "NSWorkspace.h"

#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

extern char** environ;

namespace {

// The mutex guards every other member. The keys of cloud have their trailing slash removed, apart
// from "/" itself.
struct WorkspaceState {
    std::mutex mutex;
    std::vector<kxmac::WorkspaceOpen> opens;
    std::vector<std::string> opener;
    bool accepts = true;
    std::map<std::string, NSUbiquitousStatus> cloud;
    std::vector<std::string> downloads;
    std::vector<pid_t> children;
};

WorkspaceState& state() {
    static WorkspaceState s;
    return s;
}

bool validScheme(const std::string& s) {
    if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    return true;
}

bool urlCharacter(unsigned char c) {
    if (std::isalnum(c)) return true;
    // strchr also matches the terminating null of the set, so a zero byte is ruled out separately.
    return std::strchr("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr && c != 0;
}

// Starts the opener with the URL appended; finished children are reaped at the next start.
bool launch(WorkspaceState& s, const std::vector<std::string>& opener, const std::string& url) {
    std::erase_if(s.children, [](pid_t pid) {
        int status = 0;
        // Zero means the child still runs. Its pid (it has ended) or -1 (there is no such child to
        // wait for) removes the entry.
        return waitpid(pid, &status, WNOHANG) != 0;
    });
    std::vector<std::string> args = opener;
    args.push_back(url);
    std::vector<char*> argv;
    // The pointers lead into args, so the URL is appended first: growing args afterwards could
    // move the strings.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    s.children.push_back(pid);
    return true;
}

} // namespace

NSURL* NSURL::URLWithString(const char* text) {
    if (text == nullptr || text[0] == 0) return nullptr;
    const std::string t = text;
    const size_t colon = t.find(':');
    if (colon == std::string::npos || !validScheme(t.substr(0, colon))) return nullptr;
    for (size_t i = 0; i < t.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(t[i]);
        if (!urlCharacter(c)) return nullptr;
        // Both digits have to lie inside the text: in "a:%4" the % is at 2, and 2 + 2 reaches the
        // size 4, so the text is refused.
        if (c == '%' && (i + 2 >= t.size() || !std::isxdigit(static_cast<unsigned char>(t[i + 1])) ||
                         !std::isxdigit(static_cast<unsigned char>(t[i + 2]))))
            return nullptr;
    }
    auto* url = new NSURL;
    url->text = t;
    url->schemeText = t.substr(0, colon);
    for (char& c : url->schemeText) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return url;
}

NSURL* NSURL::fileURLWithPath(const char* path, bool isDirectory) {
    if (path == nullptr || path[0] != '/') return nullptr;
    auto* url = new NSURL;
    url->file = true;
    url->schemeText = "file";
    url->filePath = path;
    if (isDirectory && url->filePath.back() != '/') url->filePath += '/';
    url->text = "file://" + url->filePath;
    return url;
}

NSWorkspace* NSWorkspace::sharedWorkspace() {
    static NSWorkspace workspace;
    return &workspace;
}

bool NSWorkspace::openURL(NSURL* url) {
    if (url == nullptr) return false;
    WorkspaceState& s = state();
    // Held through launch too, because launch changes children. A null URL leaves no record, while
    // a refused one is recorded with false.
    std::lock_guard<std::mutex> lock(s.mutex);
    bool opened = s.accepts;
    if (opened && url->isFileURL()) {
        struct stat st {};
        opened = ::stat(url->path().c_str(), &st) == 0;
    }
    if (opened && !s.opener.empty()) opened = launch(s, s.opener, url->absoluteString());
    s.opens.push_back({url->absoluteString(), opened});
    return opened;
}

NSFileManager* NSFileManager::defaultManager() {
    static NSFileManager manager;
    return &manager;
}

NSUbiquitousStatus NSFileManager::ubiquitousItemDownloadingStatus(NSURL* url) {
    if (url == nullptr || !url->isFileURL()) return NSUbiquitousStatus::None;
    WorkspaceState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::string path = url->path();
    // A folder's URL ends in "/", while setCloudStatus stores "/a/b/" as "/a/b". The size test
    // keeps "/" from becoming empty.
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    auto at = s.cloud.find(path);
    return at == s.cloud.end() ? NSUbiquitousStatus::None : at->second;
}

bool NSFileManager::isUbiquitousItemAtURL(NSURL* url) {
    return ubiquitousItemDownloadingStatus(url) != NSUbiquitousStatus::None;
}

bool NSFileManager::startDownloadingUbiquitousItemAtURL(NSURL* url) {
    // Asked before taking the lock: the query locks the same mutex, which is not recursive, so
    // calling it further down would deadlock.
    if (!isUbiquitousItemAtURL(url)) return false;
    WorkspaceState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.downloads.push_back(url->path());
    return true;
}

namespace kxmac {

std::vector<WorkspaceOpen> workspaceOpens() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().opens;
}

void clearWorkspaceOpens() {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().opens.clear();
}

void setWorkspaceOpener(std::vector<std::string> argv) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().opener = std::move(argv);
}

void waitForWorkspaceOpeners() {
    std::vector<pid_t> children;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        // The list is taken out under the lock and waited for without it, so openURL is not
        // blocked meanwhile. An opener started during the wait goes into the new list and is not
        // waited for.
        children.swap(state().children);
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
    }
}

void setWorkspaceAccepts(bool accepts) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().accepts = accepts;
}

void setCloudStatus(const std::string& path, NSUbiquitousStatus status) {
    std::lock_guard<std::mutex> lock(state().mutex);
    std::string p = path;
    if (p.size() > 1 && p.back() == '/') p.pop_back();
    if (status == NSUbiquitousStatus::None) state().cloud.erase(p);
    else state().cloud[p] = status;
}

void clearCloudStatus() {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().cloud.clear();
    state().downloads.clear();
}

std::vector<std::string> cloudDownloadsStarted() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().downloads;
}

} // namespace kxmac
