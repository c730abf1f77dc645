/*
 * Reads two global options from the registry and, when the stored folders need a refresh, writes
 * the folder keys anew. The options are read on every call, before the test that may end it early.
 * A refresh first runs the base preparation, then reads the content path again and builds the
 * layer, controller-map and audio-file folders from it.
 */
#include "KxEnginePreferences.h"

#include "KxParameterObject.h"
#include "KxRegistry.h"
#include "KxSnapLayerInfo.h"

#include <string>
#include <sys/stat.h>

namespace
{
constexpr std::size_t kPathCapacity = 1024;

// The value starts at 0, so a key that the registry does not fill in reads as off. It also goes to
// each mirror with this entry number that has a float bound.
float readOption(KxRegistry& registry, const char* key, int entry, const std::vector<KxParameterObject*>& mirrors)
{
    int stored = 0;
    registry.getkeyvalue(key, &stored);
    const float value = static_cast<float>(stored);
    for (KxParameterObject* mirror : mirrors)
        if (mirror->regEntry == entry && mirror->value)
            *mirror->value = value;
    return value;
}

// Leaves out untouched on failure, so the caller must look at the result before using the text.
bool readText(KxRegistry& registry, const char* key, std::string& out)
{
    char text[kPathCapacity] = {};
    if (registry.getkeyvalue(key, text, sizeof text) != 1)
        return false;
    out = text;
    return true;
}

// An empty path makes stat fail and so counts as missing.
bool folderExists(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

// An empty path stays empty, since a lone slash would point at the root.
std::string withSlash(std::string path)
{
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

void writeLayerFolders(KxRegistry& registry, const KxSnapLayerInfo& info, const std::string& content)
{
    const std::string path = content + info.name + "/";
    const std::string savePath = info.userSaveFolder ? path + "User/" : path;
    if (info.extensionKeys) {
        // A descriptor with a key of its own writes it only once, and only when it asks to.
        std::string existing;
        // This return also skips the numbered keys below, so such a layer never gets a presetpath
        // entry.
        if (!info.createExtensionKeys || readText(registry, info.extension.c_str(), existing))
            return;
        registry.setkeyvalue(info.extension.c_str(), path.c_str());
        registry.setkeyvalue((info.extension + "save").c_str(), savePath.c_str());
        return;
    }
    // The keys carry the layer's number, not its place in the list: layer 3 writes presetpath3 and
    // presetsavepath3.
    const std::string id = std::to_string(info.layerId);
    registry.setkeyvalue(("presetpath" + id).c_str(), path.c_str());
    registry.setkeyvalue(("presetsavepath" + id).c_str(), savePath.c_str());
}
} // namespace

void prepareEnginePreferences(const char* name, const std::vector<KxSnapLayerInfo>& layerInfos,
                              const std::vector<KxParameterObject*>& mirrors, KxEngineOptions& options,
                              const std::function<void()>& basePreparation)
{
    KxRegistry registry(name);
    options.ignoreProgramChange = readOption(registry, "ignorePrgChange", 0, mirrors);
    options.isolateLinks = readOption(registry, "CC Map Recall isolate", 1, mirrors);

    int updatePaths = 0;
    registry.getkeyvalue("updatePathes", &updatePaths);
    std::string content;
    const bool hasContent = readText(registry, "contentpath", content);
    if (updatePaths == 0 && hasContent && folderExists(content))
        return;

    basePreparation();
    // Read again because the base preparation may have replaced the path; the text from the first
    // read may name a folder that is gone.
    if (!readText(registry, "contentpath", content))
        return;
    for (const KxSnapLayerInfo& info : layerInfos)
        writeLayerFolders(registry, info, content);
    registry.setkeyvalue("cc savepath", (withSlash(content) + "CC Maps/").c_str());
    registry.setkeyvalue("audiofilepath", (withSlash(content) + "Samples/Factory/").c_str());
}
