// A file as it stood at a moment, its identity and bytes, to tell afterwards what became of
// it: made, replaced by a new file at its name, written in place, or untouched.
#pragma once

#include <string>
#include <sys/types.h>

namespace kxtest {

struct FileSeen {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string bytes;
};

// The regular file at `path` (a link followed) as it stands now.
FileSeen seen(const std::string& path);

// What became of a file since it was `before`: "none", "made", "replaced", "written in
// place" or "untouched".
std::string becameOf(const FileSeen& before, const FileSeen& now);

} // namespace kxtest
