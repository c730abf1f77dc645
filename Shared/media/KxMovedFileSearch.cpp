/*
 * Checks stored paths and searches a folder tree for a file by name. findInTree refuses unsuitable
 * input and gives walk a folder ending in a separator; walk then offers each match to the caller's
 * tryFile, whose answer decides whether the search goes on. The path helpers work on text alone,
 * except liesUnder, which asks the file system. Nothing is kept between calls.
 */
#include "KxMovedFileSearch.h"

#include "KxFolderScan.h"
#include "KxPaths.h"
#include "KxPlainName.h"
#include "KxRegularFile.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

namespace kxsearch {

namespace {

// An empty result means the path could not be resolved, for instance because it does not exist;
// liesUnder then answers false.
std::string canonical(const std::string& p)
{
    char resolved[PATH_MAX];
    return realpath(p.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

// dir must end in a separator, because names are appended to it directly. Depth 0 is the starting
// folder and 15 the deepest one read.
bool walk(const std::string& dir, const std::string& wanted, bool byBaseName,
          const std::function<bool(const std::string&)>& tryFile, int depth)
{
    std::vector<std::string> files;
    Kx_ScanFolder(dir.c_str(), files, kKxFolderFiles);
    // Sorting makes the first match depend on the names, not on the order the scan delivers.
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        const std::string candidate = byBaseName ? getFileNameWithoutExtension(file) : file;
        if (candidate != wanted || getFileExtension(file) == ".kxaf")
            continue;
        // Only regular files, and links that stay inside the folder searched.
        if (Kx_isRegularFileIn(dir, file) && tryFile(dir + file))
            return true;
    }
    // Folder entries are real folders only (a link to a folder is listed as a file),
    // so a link loop cannot draw the walk round; the depth bounds the rest.
    if (depth + 1 >= kMaxDepth)
        return false;
    std::vector<std::string> folders;
    Kx_ScanFolder(dir.c_str(), folders, kKxFolderFolders);
    std::sort(folders.begin(), folders.end());
    for (const std::string& sub : folders)
        if (walk(dir + sub + "/", wanted, byBaseName, tryFile, depth + 1))
            return true;
    return false;
}

} // namespace

// For "/a//b" the parts are "a", an empty one that is skipped, and "b". An empty string or a lone
// "/" yields no part and so gives false.
bool allComponentsPlain(const std::string& stored)
{
    std::size_t start = stored.size() > 0 && stored[0] == '/' ? 1 : 0;
    bool any = false;
    while (start <= stored.size()) {
        const std::size_t end = std::min(stored.find('/', start), stored.size());
        if (end > start) {
            if (!isPlainPathComponent(std::string_view(stored).substr(start, end - start)))
                return false;
            any = true;
        }
        start = end + 1;
    }
    return any;
}

// The character after the prefix must be a separator, or "/a/bc" would pass as lying under "/a/b".
// Only a root such as "/" ends in one itself. The root is not under itself.
bool liesUnder(const std::string& candidate, const std::string& root)
{
    const std::string r = canonical(root), c = canonical(candidate);
    return !r.empty() && !c.empty() && c.size() > r.size() && c.compare(0, r.size(), r) == 0
           && (r.back() == '/' || c[r.size()] == '/');
}

std::string withSeparator(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// Compares text only. With prefix "/s/" the path "/s/kick.wav" gives "kick.wav"; with "/s" the
// result would keep its leading slash, so pass the prefix through withSeparator first.
std::string relativeTo(const std::string& path, const std::string& prefix)
{
    if (!prefix.empty() && path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0)
        return path.substr(prefix.size());
    return path;
}

bool findInTree(const std::string& folder, const std::string& wanted, bool byBaseName,
                const std::function<bool(const std::string&)>& tryFile)
{
    if (!isPlainPathComponent(wanted) || folder.empty())
        return false;
    return walk(withSeparator(folder), wanted, byBaseName, tryFile, 0);
}

} // namespace kxsearch
