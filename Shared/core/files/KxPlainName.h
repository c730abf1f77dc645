// Names taken from files (preset folders and file names, sample names, stored
// records) may enter a path only as plain single components, so that nothing
// read from a file can lead a path outside the folder it is joined to.
#pragma once

#include <string_view>

// [any thread] True for a plain component: not empty, not starting with ".",
// and free of "/", "\", NUL and control bytes.
bool isPlainPathComponent(std::string_view name);
