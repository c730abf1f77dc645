// An item of the plan reached from its starting folder (the home folder,
// /Library or /Applications, taken as they are) one component at a time:
// each folder is opened inside the one before without following a link, and
// the last one is held open. The removal and the listing act in that folder
// through its descriptor, so that a folder on the way renamed or swapped for
// a link after the check cannot lead them anywhere else.
#pragma once

#include <string>

namespace uninstall {

// A descriptor this code owns: closed when let go.
class FolderHandle {
public:
    FolderHandle() = default;
    explicit FolderHandle(int fd) : fd_(fd) {}
    ~FolderHandle();
    FolderHandle(FolderHandle&& other) noexcept : fd_(other.release()) {}
    FolderHandle& operator=(FolderHandle&& other) noexcept;
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release();

private:
    int fd_ = -1;
};

struct OpenedItem {
    std::string refusal; // why the item may not be acted on; empty when it may
    bool absent = false; // nothing at the path
    FolderHandle folder; // the folder that holds the item, once the walk reached it
    std::string name;    // the item's own name in that folder

    // Whether both walks reached the very same folder (not merely one of the same path).
    bool inSameFolderAs(const OpenedItem& other) const;
};

// A component that names an entry of its folder: not empty, "." or "..".
bool plainComponent(const std::string& component);

// [main thread] Walks `path` below `root` and opens the folder that holds it.
// Refused, with the reason: a path that does not fit the path buffer, does
// not lie below root or has a component that is not plain; a symbolic link at
// any component, the item's own included; a component that cannot be looked
// at ("cannot be checked").
OpenedItem openItem(const std::string& path, const std::string& root);

// [main thread] Why removing the opened item (spelled `path`) would reach
// into another mount: a mount point at or inside it, whose files a removal
// must never touch; empty when there is none, or nothing to remove. A bind
// mount of a folder of the same file system shows only in the mount table:
// the removal tool's own guard compares devices, which the two share.
std::string mountRefusal(const OpenedItem& at, const std::string& path);

} // namespace uninstall
