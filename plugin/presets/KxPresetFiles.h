// Moves preset bodies between the plug-in object and the outside: whole presets and per-effect
// snapshots as files, the host's state chunk, and an in-memory copy of the whole state. Keeps
// per layer the name, file and folder of the preset last loaded or saved. A save never harms
// the file it replaces when it fails; a load that fails changes nothing.
#pragma once

#include <string>

class KxChunk;
class KxPresetDescription;
struct KxPresetHost;

class KxPresetFiles
{
public:
    static constexpr const char* kPresetExtension = "kxe";

    // The host chunk, the program copy and its name are members of the plug-in object.
    KxPresetFiles(KxPresetHost& host, KxChunk& hostChunk, KxChunk& programChunk, std::string& programChunkName);

    // [main thread] Loads a file into layer; a null path asks the user. analyse, when given,
    // sees the loaded chunk. True when the preset was applied. Refused while the program
    // loader runs.
    bool load(const char* path, int layer, const char* extension, const char* typeLabel, bool,
              void (*analyse)(void*));
    // [main thread] Writes layer to a file through a new file beside it that replaces the old
    // one only when complete; a null path asks the user. On failure the notice
    // "saving preset to %s failed" and false, with the old file and every member unchanged.
    bool save(const char* path, int layer, const char* extension, const char* typeLabel,
              KxPresetDescription* description);
    // [main thread] Saves layer to its current file, without a dialog.
    bool directSave(int layer, const char* extension, const char* typeLabel);

    // [main thread] The whole state for the host: the byte count, and *data at the bytes,
    // which stay valid until the next call.
    int getChunk(void** data);
    // [main thread] Restores a state from the host: 0 when applied, -1 when refused (fewer
    // than 20 bytes, a length word beyond byteSize, or a body the reader refused).
    int setChunk(void* data, int byteSize);

    // [main thread] Keeps and restores an in-memory copy of the whole state.
    void saveProgramChunk();
    void loadProgramChunk();

private:
    void rememberFile(int layer, const std::string& path);
    void selectSavedBank(const std::string& path);
    std::string typeLabelOf(int layer, const char* typeLabel) const;

    KxPresetHost& host;
    KxChunk& hostChunk;
    KxChunk& programChunk;
    std::string& programChunkName;
};
