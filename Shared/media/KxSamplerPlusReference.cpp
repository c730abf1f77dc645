// The sample reference record and the search for a sample that moved. Stored paths
// come from presets and hosts: a path is followed only when each of its components
// is a plain name, and a relative one only where it stays inside the content folder.
#include "KxSamplerPlusData.h"

#include "KxChunk.h"
#include "KxFolderScan.h"
#include "KxPaths.h"
#include "KxPlainName.h"
#include "KxRegistry.h"
#include "KxRegularFile.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

namespace {

// Every component between separators is plain (doubled separators are ignored).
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

std::string canonical(const std::string& p)
{
    char resolved[PATH_MAX];
    return realpath(p.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

// True when the file at candidate, with links resolved, lies under root.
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

} // namespace

std::string KxSamplerPlusData::samplesPrefix()
{
    char value[KxRegistry::kTextCapacity] = {};
    if (getkeyvalue("contentpath", value) != 0 && value[0] != 0)
        return withSeparator(value) + "Samples/";
    return "Samples/";
}

std::string KxSamplerPlusData::storedPath(const std::string& samplePath)
{
    const std::string prefix = samplesPrefix();
    if (samplePath.size() > prefix.size() && samplePath.compare(0, prefix.size(), prefix) == 0)
        return samplePath.substr(prefix.size());
    return samplePath;
}

void KxSamplerPlusData::write(KxChunk& chunk)
{
    chunk.addInt(static_cast<int>(kMagic));
    chunk.addInt(static_cast<int>(kVersion));
    chunk.addString(path.empty() ? "empty" : storedPath(path).c_str());
}

bool KxSamplerPlusData::loadRelative(const std::string& stored, KxChunk& chunk)
{
    const std::string root = samplesPrefix();
    const std::string candidate = root + stored;
    return liesUnder(candidate, root) && loadFile(candidate.c_str(), false, &chunk);
}

int KxSamplerPlusData::read(KxChunk& chunk, bool)
{
    if (chunk.wordsRemaining() < 2)
        return 3;
    if (static_cast<uint32_t>(chunk.getInt()) != kMagic)
        return 3;
    const auto version = static_cast<uint32_t>(chunk.getInt());
    if (version > kVersion)
        return 2;
    std::string stored;
    if (chunk.wordsRemaining() < 1)
        return 3;
    chunk.getString(stored);
    if (chunk.hasError() || stored.empty())
        return 3;
    if (stored == "empty")
        return 1;

    const bool absolute = stored[0] == '/';
    const std::string fileName = getFileNameWithExtension(stored);
    std::string baseName = getFileNameWithoutExtension(stored);
    const auto missing = [&]() {
        if (chunk.collectFileReferences)
            chunk.userList2.push_back(baseName);
        return 0;
    };
    // A stored path with any component that is no plain name leads nowhere.
    if (!allComponentsPlain(stored))
        return missing();

    // A relative path is never taken against the working folder.
    if (absolute && loadFile(stored.c_str(), false, &chunk))
        return 1;
    if (version == 2) {
        if (!absolute && loadRelative(stored, chunk))
            return 1;
        for (const char* key : {"SamplesPath", "WavetablesPath", "NoisesPath"})
            if (searchRecursiveInRegistryRelatedPaths(key, baseName, chunk))
                return 1;
        return missing();
    }
    if (version == 1)
        return findAndLoadFile(samplesPrefix(), fileName, false, &chunk) ? 1 : 0;
    return 1;
}

bool KxSamplerPlusData::searchRecursiveInRegistryRelatedPaths(std::string key, std::string& baseName,
                                                              KxChunk& chunk)
{
    char value[KxRegistry::kTextCapacity] = {};
    if (getkeyvalue(key.c_str(), value) == 0 || value[0] == 0)
        return false;
    return findAndLoadFile(value, baseName, true, &chunk);
}

bool KxSamplerPlusData::findAndLoadFile(std::string in, std::string wanted, bool byBaseName, KxChunk* chunk)
{
    if (!isPlainPathComponent(wanted) || in.empty())
        return false;
    return findIn(withSeparator(in), wanted, byBaseName, chunk, 0);
}

bool KxSamplerPlusData::findIn(const std::string& dir, const std::string& wanted, bool byBaseName, KxChunk* chunk,
                               int depth)
{
    std::vector<std::string> files;
    Kx_ScanFolder(dir.c_str(), files, kKxFolderFiles);
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        const std::string candidate = byBaseName ? getFileNameWithoutExtension(file) : file;
        if (candidate != wanted || getFileExtension(file) == ".kxaf")
            continue;
        // Only regular files, and links that stay inside the folder searched.
        if (Kx_isRegularFileIn(dir, file) && loadFile((dir + file).c_str(), false, chunk))
            return true;
    }
    // Folder entries are real folders only (a link to a folder is listed as a file),
    // so a link loop cannot draw the walk round; the depth bounds the rest.
    if (depth + 1 >= kMaxSearchDepth)
        return false;
    std::vector<std::string> folders;
    Kx_ScanFolder(dir.c_str(), folders, kKxFolderFolders);
    std::sort(folders.begin(), folders.end());
    for (const std::string& sub : folders)
        if (findIn(dir + sub + "/", wanted, byBaseName, chunk, depth + 1))
            return true;
    return false;
}
