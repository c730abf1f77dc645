// What the preset reader and the preset files reach of the plug-in object: its records and
// lists, the link table, the flags it shares with the audio thread and the program loader,
// and the few actions a load performs on the engine. The plug-in object fills one at
// construction; tests fill their own.
#pragma once

#include "KxMidiLinks.h"
#include "KxPresetBody.h"

#include <array>
#include <climits>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

class AudioEffectX;
class KxChunk;
class KxChunkBankManager;
class KxMemoryManager;
class KxParameterModel;
class KxPresetDescription;
class KxSystemInfo;

struct KxPresetHost
{
    using Names = std::array<std::string, KxPresetWords::kLayerCount>;

    KxParameterModel* model = nullptr;   // records, layer lists, reset list, layer preset names
    KxLinkLists* links = nullptr;
    KxSystemInfo* context = nullptr;     // header tempo and rate; the control tick restarted by loads
    KxMemoryManager* memory = nullptr;   // cleared after every load
    Names* paths = nullptr;              // per layer: file of the preset last loaded or saved
    Names* folders = nullptr;            // per layer: the folder name of that file
    const char* productName = "";

    // Shared flags. A load and a save of the same object never overlap: both hold
    // presetMutex (loads from any thread, saves from the main thread; never the audio thread).
    std::recursive_mutex* presetMutex = nullptr;
    std::atomic<bool>* loading = nullptr;          // a load of this object is running
    std::atomic<bool>* exportRunning = nullptr;    // the editor's export drives the engine
    std::atomic<bool>* midiMapEditing = nullptr;   // MIDI input leaves the links alone
    std::atomic<int>* linkChanges = nullptr;       // change counter of the link table
    std::atomic<std::int32_t>* requestedProgram = nullptr;
    const float* isolateLinks = nullptr;           // "CC Map Recall isolate": loads keep the links
    const bool* allNotesOffAfterLoad = nullptr;
    std::uint64_t* currentBank = nullptr;          // index into the bank manager
    int* currentProgram = nullptr;                 // the host's current program
    std::atomic<std::int32_t>* loaderRunning = nullptr; // the program-change worker runs
    KxChunkBankManager* bankManager = nullptr;     // banks of whole presets; may be null
    AudioEffectX* effect = nullptr;                // owner of the file dialogs

    // The parameter entry, exactly as automation reaches it.
    std::function<void(int paramId, float value)> setParameter;
    // Keeps the audio thread out of the engine; with wait, until its current block is done.
    std::function<void(bool wait)> lockEngine;
    std::function<void()> unlockEngine;
    // The audio path's silence counter and sleep state, so processing resumes at once.
    std::function<void()> wake;
    // Asks for one all-notes-off event, which the audio thread queues where the load stands
    // among the MIDI events. [any thread]
    std::function<void()> allNotesOff;
    // The host's display and the editor's.
    std::function<void()> updateDisplay;
    // The stored program and bank of a host state become current.
    std::function<void(int program, std::uint64_t bank)> recallProgram;
    // Looks up the folder of layer's preset named name below the preset folder.
    std::function<void(int layer, const std::string& name)> locateFolder;
    // The number of programs the host is told about.
    std::function<void(int count)> setProgramCount;
    // The tempo stored with a restored host state; may be empty.
    std::function<void(double tempo)> restoreTempo;

    // [main thread] Writes layer's body into chunk (counting mode, cursor 0). Links and names
    // are copied in one piece under the engine lock, so both passes write the same words.
    void save(KxChunk& chunk, int layer, const KxPresetDescription* description);
    // [main thread] One pass of the writer over the body of layer, for callers that run the
    // passes themselves: counting mode moves the cursor, otherwise it writes.
    void saveToChunk(KxChunk& chunk, int layer, const KxPresetDescription* description);
    // [main thread] The links and names a body carries, copied in one piece under the engine lock.
    KxPresetExtras takeExtras(int layer);
    // Both passes of the writer, or one, over the extras taken once.
    void write(KxChunk& chunk, int layer, const KxPresetDescription* description, bool bothPasses);
    // [main thread or program loader] Reads a body into layer; true when it was applied.
    // loadedRequest: the requested program this load answers (the program loader's loads);
    // by default the request standing when the load begins.
    static constexpr std::int32_t kRequestAtStart = INT32_MIN;
    bool load(KxChunk& chunk, int layer, bool recallAll, bool quiet, bool noWait, bool locateFolders,
              std::int32_t loadedRequest = kRequestAtStart);
};
