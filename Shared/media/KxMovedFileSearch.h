// Finding a sample again after it moved, shared by every player that stores sample
// paths in chunks. Stored paths come from presets and hosts, so a path is followed
// only when each of its components is a plain name, a relative one only where it
// stays inside its root, and the tree walk follows no link to a folder and stops
// at a fixed depth, so a link loop cannot keep it going.
#pragma once

#include <functional>
#include <string>

namespace kxsearch {

// How far a search descends below the folder it starts in.
constexpr int kMaxDepth = 16;

// [any thread] Every component between separators is plain (doubled separators are
// ignored), and there is at least one.
bool allComponentsPlain(const std::string& stored);
// [any thread] True when the file at candidate, with links resolved, lies under root.
bool liesUnder(const std::string& candidate, const std::string& root);
// [any thread] The folder with a "/" at its end (an empty one stays empty).
std::string withSeparator(std::string folder);

// [any thread] path without prefix when path starts with it and goes on after it;
// otherwise path as it is.
std::string relativeTo(const std::string& path, const std::string& prefix);

// [main thread] Walks folder: its regular files first, in name order, then its
// sub-folders in name order, each searched the same way. A file whose name (without
// its extension when byBaseName) equals wanted exactly is handed to tryFile; the
// walk ends at the first that tryFile takes (true). Analysis caches (".kxaf") are
// never handed over. False when wanted is no plain name, folder is empty or no
// file was taken.
bool findInTree(const std::string& folder, const std::string& wanted, bool byBaseName,
                const std::function<bool(const std::string&)>& tryFile);

} // namespace kxsearch
