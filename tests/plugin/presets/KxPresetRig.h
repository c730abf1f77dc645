// A small stand-in for the plug-in object's preset side: the real parameter records and
// layer lists, each float record bound to a float of the rig and each object record to a real
// zone container, step-table stack or mouse area, plus the link table, the shared flags and
// a log of what a load does to the engine. Tests of the preset body, files and loader run on it.
#pragma once

#include "KxBPMChangeManager.h"
#include "KxChunk.h"
#include "KxChunkBankManager.h"
#include "KxMemoryManager.h"
#include "KxMidiLinks.h"
#include "KxMouseAreaChunk.h"
#include "KxParameterModel.h"
#include "KxPresetDescription.h"
#include "KxPresetFiles.h"
#include "KxPresetHost.h"
#include "KxProgramBrowser.h"
#include "KxSystemInfo.h"
#include "KxTableXY.h"
#include "KxZoneHandlerContainer.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kxtest {

class PresetRig
{
public:
    PresetRig();
    ~PresetRig();
    PresetRig(const PresetRig&) = delete;
    PresetRig& operator=(const PresetRig&) = delete;

    // Distinct values in every float, zone and step, so that nothing matches by accident.
    void fillDistinct(float seed);

    // Float bound to the record with this parameter identifier (null for object records).
    float* valueOf(int paramId);

    KxMemoryManager memory;
    KxBPMChangeManager bpm;
    KxSystemInfo context;
    KxParameterModel model;
    std::array<float, KxParameterTable::kHighestParamId + 2> values{};
    std::vector<std::unique_ptr<KxZoneHandlerContainer<KxFloatZoneHandler>>> zones;
    std::vector<std::unique_ptr<KxTableXY>> tables;
    std::array<KxMouseAreaChunk, 3> areas;
    std::array<std::array<float, KxMouseAreaChunk::kValueCount>, 3> areaValues{};

    KxLinkLists links;
    KxPresetHost::Names paths;
    KxPresetHost::Names folders;
    std::recursive_mutex presetMutex;
    std::atomic<bool> loading{false};
    std::atomic<bool> exportRunning{false};
    std::atomic<bool> midiMapEditing{false};
    std::atomic<bool> guiLockRequest{false};
    std::atomic<int> linkChanges{0};
    std::atomic<std::int32_t> requestedProgram{-1};
    float isolate = 0.0f;
    bool allNotesOffAfterLoad = false;
    std::uint64_t currentBank = 0;
    int currentProgram = 0;

    // What loads did.
    std::vector<std::pair<int, float>> parameterLog;
    int locks = 0;
    int waitingLocks = 0;
    int wakes = 0;
    int allNotesOffs = 0;
    int displayUpdates = 0;
    bool lockHeldAtEnd = false;
    std::vector<std::pair<int, std::string>> locatedFolders;
    float resetFill[4] = {1.0f, 2.0f, 3.0f, 4.0f}; // registered with memory: a load clears it

    KxPresetHost host;

    // Files, host state, program copy and banks.
    std::atomic<std::int32_t> loaderRunning{0};
    int programCount = 128;
    KxChunk hostChunk;
    KxChunk programChunk;
    std::string programChunkName = "default";
    std::unique_ptr<KxChunkBankManager> banks;
    KxPresetFiles files{host, hostChunk, programChunk, programChunkName};
    KxProgramBrowser browser{host, files};

    // The words of layer's body as the writer gives them now.
    std::vector<std::uint32_t> savedWords(int layer = 0, const KxPresetDescription* description = nullptr);
    // Reads words as a body into layer.
    bool loadWords(const std::vector<std::uint32_t>& words, int layer, bool recallAll = false, bool quiet = false,
                   bool noWait = false, bool locateFolders = false);

    // A bank manager of whole presets over root (ending in "/"), as the plug-in object has.
    void useBanks(const std::string& root);
    // Folder lookups as the plug-in object makes them, instead of the log.
    void locateForReal();
};

// Words of a chunk, for exact comparisons.
std::vector<std::uint32_t> wordsOf(const KxChunk& chunk);
// A file's bytes as words, and words as bytes.
std::vector<std::uint32_t> fileWords(const std::string& path);
std::string bytesOf(const std::vector<std::uint32_t>& words);

} // namespace kxtest
