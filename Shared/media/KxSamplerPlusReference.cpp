// The sample reference record and the search for a sample that moved. Stored paths
// come from presets and hosts: a path is followed only when each of its components
// is a plain name, and a relative one only where it stays inside the content folder.
#include "KxSamplerPlusData.h"

#include "KxChunk.h"
#include "KxMovedFileSearch.h"
#include "KxPaths.h"
#include "KxPlainName.h"
#include "KxRegistry.h"
#include "KxRegularFile.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

using kxsearch::allComponentsPlain;
using kxsearch::liesUnder;
using kxsearch::withSeparator;

std::string KxSamplerPlusData::samplesPrefix()
{
    char value[KxRegistry::kTextCapacity] = {};
    if (getkeyvalue("contentpath", value) != 0 && value[0] != 0)
        return withSeparator(value) + "Samples/";
    return "Samples/";
}

std::string KxSamplerPlusData::storedPath(const std::string& samplePath)
{
    return kxsearch::relativeTo(samplePath, samplesPrefix());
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
    return kxsearch::findInTree(in, wanted, byBaseName,
                                [&](const std::string& file) { return loadFile(file.c_str(), false, chunk); });
}
