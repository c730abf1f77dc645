// The plug-in object's view of its preset banks: every sub-folder of the preset folder is a
// bank of whole presets. Selecting a program of the current bank (stepping across banks at
// either end), program names for the host, stepping through a layer's folder, a random preset,
// the MIDI program names, and the search of a preset file below the preset folder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class KxChunk;
class KxChunkEntry;
class KxPresetFiles;
struct KxPresetHost;

class KxProgramBrowser
{
public:
    static constexpr std::size_t kProgramNameSize = 65; // the host's program name buffers
    static constexpr const char* kNotFound = ":-(";

    KxProgramBrowser(KxPresetHost& host, KxPresetFiles& files);

    // All [main thread].
    // Selects and loads program of the current bank; numbers past either end of the bank step
    // into the next or previous bank. The new number stays even when its file cannot be read.
    void setProgram(int program);
    // Layer 0's name for programs 0 and -1 (at most 23 characters), the bank's otherwise;
    // name holds kProgramNameSize bytes.
    void getProgramName(char* name);
    bool getProgramNameIndexed(int category, int index, char* text);
    std::string getCurrentPresetName();
    bool getCurrentFolderAndPath(int& bank, int& program);
    void getMidiPrograms(std::vector<std::string>& names);
    void rescanBankManager();
    int getNumPresets();
    void setProgramValue(int program);
    void setPreset(float value, int);
    // The next or previous file of the layer's folder, in listing order, wrapping around.
    void nextPreset(unsigned layer);
    void prevPreset(unsigned layer);
    // A random program of a random bank holding at least two.
    void loadRandomPreset();
    // out holds 1024 bytes.
    void getPresetDir(char* out, int layer);
    // Lets the user pick the layer's folder, stores it and, for layer 0, rescans the
    // banks on it. True when a folder was chosen and the settings store kept it.
    bool choosePresetDir(char* out, int layer);
    // The name of the folder holding fileName below folder (depth first, listing order), or
    // "" when there is none; a found file becomes layer's path.
    std::string getFolderForPreset(std::string folder, std::string fileName, int layer);
    // Looks up the folder of a layer's preset named after a name read from a chunk; such a
    // name is looked up only when it is a plain file name.
    void locateFolder(int layer, const std::string& name);

    // The random source of loadRandomPreset: seeded with the time at every call.
    std::function<void(unsigned seed)> seedRandom;
    std::function<int()> random;

private:
    bool readPresetFolder(int layer, std::string& folder);
    void stepPreset(unsigned layer, bool forward);
    // Loads entry into layer 0 (its data, or its file when the bank lists only paths).
    bool loadEntry(KxChunkEntry& entry, bool locateFolders);

    KxPresetHost& host;
    KxPresetFiles& files;
};
