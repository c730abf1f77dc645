#include "UninstallItemFolder.h"

#include "UninstallNames.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace uninstall {

FolderHandle::~FolderHandle() {
    if (fd_ >= 0) ::close(fd_);
}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

int FolderHandle::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

bool plainComponent(const std::string& c) { return !c.empty() && c != "." && c != ".."; }

bool OpenedItem::inSameFolderAs(const OpenedItem& other) const {
    struct stat a {}, b {};
    return folder && other.folder && ::fstat(folder.get(), &a) == 0 && ::fstat(other.folder.get(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

namespace {

// A folder opened only to be walked through and entered: searching it is all it needs.
constexpr int kWalkFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

OpenedItem refused(std::string why) {
    OpenedItem item;
    item.refusal = std::move(why);
    return item;
}

OpenedItem absentItem() {
    OpenedItem item;
    item.absent = true;
    return item;
}

// The name the system gives the folder a descriptor holds: the path the mount table speaks in.
std::optional<std::string> nameOfFolder(int fd) {
    char name[4096];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), name, sizeof name);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof name) return std::nullopt;
    return std::string(name, static_cast<size_t>(n));
}

// The mount table writes a space, tab, newline or backslash of a path as three octal digits.
std::string unescapedMountPath(const std::string& field) {
    auto octal = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && octal(field[i + 1]) && octal(field[i + 2]) &&
            octal(field[i + 3])) {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// The first mount point at `item` or inside it, by the mount table of this
// process, empty when there is none; nullopt with `error` set when the table
// cannot be read.
std::optional<std::string> mountPointAtOrBelow(const std::string& item, std::string& error) {
    std::ifstream table("/proc/self/mountinfo");
    if (!table) {
        error = "the mount table cannot be read";
        return std::nullopt;
    }
    std::string line;
    while (std::getline(table, line)) {
        // The fifth field is the mount point.
        size_t at = 0;
        for (int field = 0; field < 4 && at != std::string::npos; ++field) {
            at = line.find(' ', at);
            if (at != std::string::npos) ++at;
        }
        if (at == std::string::npos) continue;
        const std::string point = unescapedMountPath(line.substr(at, line.find(' ', at) - at));
        if (point == item || (point.size() > item.size() && point.compare(0, item.size(), item) == 0 &&
                              point[item.size()] == '/'))
            return point;
    }
    return std::string();
}

} // namespace

OpenedItem openItem(const std::string& path, const std::string& root) {
    if (path.size() >= kPathCapacity)
        return refused("longer than the " + std::to_string(kPathCapacity) + "-byte path buffer");
    if (root.empty() || root[0] != '/') return refused("no folder to lie in");
    const std::string below = root == "/" ? std::string("/") : root + "/";
    if (path.compare(0, below.size(), below) != 0 || path.size() == below.size()) return refused("outside " + root);
    std::vector<std::string> components;
    for (size_t at = below.size(); at <= path.size();) {
        size_t slash = path.find('/', at);
        if (slash == std::string::npos) slash = path.size();
        components.push_back(path.substr(at, slash - at));
        if (!plainComponent(components.back())) return refused("not a plain path");
        at = slash + 1;
    }

    // The starting folder is trusted as it is, links and all.
    FolderHandle folder(::open(root.c_str(), kWalkFlags));
    if (!folder) return errno == ENOENT || errno == ENOTDIR ? absentItem() : refused("cannot be checked: " + root);
    std::string walked = root == "/" ? std::string() : root;
    for (size_t n = 0; n < components.size(); ++n) {
        const std::string& component = components[n];
        walked += "/" + component;
        const bool last = n + 1 == components.size();
        // A folder on the way is opened where it is, never through a link; the item itself only looked at.
        FolderHandle next(last ? -1 : ::openat(folder.get(), component.c_str(), kWalkFlags | O_NOFOLLOW));
        const int openError = last ? 0 : errno;
        struct stat st {};
        if (last || !next) {
            if (::fstatat(folder.get(), component.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT && errno != ENOTDIR) return refused("cannot be checked: " + walked);
                OpenedItem item = absentItem();
                if (last) {
                    item.folder = std::move(folder);
                    item.name = component;
                }
                return item;
            }
            if (S_ISLNK(st.st_mode)) return refused("a symbolic link at " + walked);
            // Something that is no folder on the way: nothing can be at the path.
            if (!last && !S_ISDIR(st.st_mode) && openError == ENOTDIR) return absentItem();
            if (!last) return refused("cannot be checked: " + walked);
        } else {
            folder = std::move(next);
        }
    }

    OpenedItem item;
    item.folder = std::move(folder);
    item.name = components.back();
    return item;
}

std::string mountRefusal(const OpenedItem& at, const std::string& path) {
    if (!at.refusal.empty() || at.absent || !at.folder) return {};
    const std::optional<std::string> folderName = nameOfFolder(at.folder.get());
    if (!folderName) return "cannot be checked: " + path;
    const std::string itemName = (*folderName == "/" ? std::string() : *folderName) + "/" + at.name;
    std::string error;
    const std::optional<std::string> mounted = mountPointAtOrBelow(itemName, error);
    if (!mounted) return "cannot be checked: " + error;
    if (!mounted->empty()) return "a mounted folder at " + path + mounted->substr(itemName.size());
    return {};
}

} // namespace uninstall
