/*
 * Takes snapshots of a file and compares two of them; a path that is missing or not a regular file
 * counts as not existing.
 */
#include "KxFileIdentity.h"

#include "KxTestHome.h"

#include <sys/stat.h>

namespace kxtest {

FileSeen seen(const std::string& path) {
    FileSeen file;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        file = {true, st.st_dev, st.st_ino, readFile(path)};
    }
    return file;
}

std::string becameOf(const FileSeen& before, const FileSeen& now) {
    if (!now.exists) return "none";
    if (!before.exists) return "made";
    // Checked before the bytes, so a new file with equal content still counts as replaced.
    if (now.device != before.device || now.inode != before.inode) return "replaced";
    return now.bytes == before.bytes ? "untouched" : "written in place";
}

} // namespace kxtest
