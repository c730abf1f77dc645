// A full disk for a test of what a save does when the disk refuses its bytes: a small
// disk of its own, mounted in a child process that has mounts of its own
// (runWithOwnMounts), so that it reaches no other process and ends with the child.
#pragma once

#include <functional>
#include <string>

namespace kxtest {

// [in a child with mounts of its own] Mounts a small disk at folder (an empty folder),
// lets `fill` write what the test needs on it, and then fills it to the last byte with a
// file named "filler"; false with the reason when it cannot be made.
bool mountFullDisk(const std::string& folder, const std::function<bool()>& fill, std::string& why);

} // namespace kxtest
