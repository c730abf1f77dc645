/*
 * Walks a preset folder named in the registry and gives its files to a step function, which either
 * loads and saves them again or just checks them. The steps append their complaints to
 * process-wide report strings that a walk clears first. During a resave the load calls
 * chunkanalyse, which leaves the file's tempo in lastBpm for the save that follows.
 */
#include "KxPresetTools.h"

#include "KxChunk.h"
#include "KxFileio.h"
#include "KxLIB.h"
#include "KxPresetFiles.h"
#include "KxRegistry.h"
#include "KxStrings.h"
#include "KxSystemInfo.h"

#include <cstdarg>
#include <cstdio>

std::string s_missingPerPreset;
std::vector<std::string> s_missing;
std::vector<std::string> s_used;
// Stays at -1 until a first chunk is analysed; startReport does not reset it.
float lastBpm = -1.0f;

// Formats into the small buffer first and, if the text is too long, a second time at the size just
// learned. The first pass uses up args, hence the copy. A text of 127 characters still fits beside
// its terminator; one of 128 is formatted into 129 bytes and cut back to 128. A format error gives
// an empty string.
std::string sprintfSTD(const char* format, ...)
{
    char small[128];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int needed = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string text;
    if (needed < 0) {
        va_end(again);
        return text;
    }
    if (static_cast<std::size_t>(needed) < sizeof small) {
        text.assign(small, static_cast<std::size_t>(needed));
    } else {
        text.resize(static_cast<std::size_t>(needed) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<std::size_t>(needed));
    }
    va_end(again);
    return text;
}

void chunkanalyse(void* chunkPointer)
{
    if (!chunkPointer)
        return;
    KxChunk& chunk = *static_cast<KxChunk*>(chunkPointer);
    lastBpm = chunk.tempo;
    // Objects that refer to files list the missing ones in the second list, every one in the first.
    if (!chunk.userList2.empty()) {
        s_missingPerPreset += "\n" + chunk.path;
        for (const std::string& name : chunk.userList2) {
            s_missingPerPreset += " " + name + " ";
            s_missing.push_back(name);
        }
    }
    s_used.insert(s_used.end(), chunk.userList1.begin(), chunk.userList1.end());
}

void exportconsistency() {}

namespace
{
void startReport()
{
    s_missingPerPreset.clear();
    s_used.clear();
    s_missing.clear();
}

// A trial read into a chunk that is thrown away, so an unreadable file gets its report line before
// any load is tried.
bool readsAsChunk(const char* path)
{
    KxChunk chunk;
    if (chunk.LoadFromFile(path, true))
        return true;
    s_missingPerPreset += sprintfSTD("\n LoadFail %s", path);
    return false;
}

void __chunk2chunk(const char* path, void* user)
{
    auto& target = *static_cast<KxPresetToolTarget*>(user);
    if (!readsAsChunk(path))
        return;
    if (!compareextension(path, "kxe")) {
        s_missingPerPreset += sprintfSTD("\n Wrong Format %s", path);
        return;
    }
    // A refused preset leaves here, before the save, so its file stays as it was. The tempo must
    // be set between load and save, since lastBpm holds this file's value only once the load has
    // analysed it.
    if (!target.files.load(path, 0, nullptr, nullptr, false, chunkanalyse))
        return;
    // The saved header keeps the tempo stored in the file.
    target.context.setTempo(lastBpm);
    target.files.save(path, 0, "kxe", target.productName, nullptr);
}

void __chunk2chunkLayer1(const char* path, void*)
{
    if (!readsAsChunk(path))
        return;
    if (!compareextension(path, "kxde"))
        s_missingPerPreset += sprintfSTD("\n Wrong Format %s", path);
}

void walkPresetFolder(const char* key, KxFolderWalkCallback step, void* user)
{
    // Cleared before the registry is asked, so a run without a stored folder ends with an empty
    // report, not the previous one.
    startReport();
    char folder[1024] = {};
    if (KxRegistry(KxLIB::getApplicationName()).getkeyvalue(key, folder, sizeof folder - 1) != 1)
        return;
    std::string root = folder;
    if (!root.empty() && root.back() != '/')
        root += '/';
    KxFileio::walkthroughFolder(root.c_str(), step, user, kKxWalkSubfolders);
}
} // namespace

void resaveAllPresets(KxPresetToolTarget& target) { walkPresetFolder("presetpath0", __chunk2chunk, &target); }

void checkLoopLayerFiles() { walkPresetFolder("presetpath1", __chunk2chunkLayer1, nullptr); }
