// Saving over an existing file without ever losing it: the new content goes to
// a fresh file in the same folder, which replaces the old one by rename only
// once every byte and the close have succeeded.
#pragma once

#include <cstddef>
#include <string>

// [any thread] Creates a new empty file with a unique name beside path (same
// folder, so the final rename never crosses file systems); its path, or "" when
// none could be created.
std::string createFileBeside(const std::string& path);

// [any thread] With ok, renames temp over target; otherwise, or when the rename
// fails, deletes temp. True when target now holds temp's content.
bool replaceFileWith(const std::string& temp, const std::string& target, bool ok);

// [any thread] Writes the n bytes at data to path through a file beside it.
// False, with an existing file at path untouched, when the file cannot be
// created or a write, the flush or the close fails.
bool writeFileReplacing(const std::string& path, const void* data, size_t n);
