// The plug-in object's preset side in one piece: what a load or save reaches of the object,
// the files and host state, program browsing over the banks and the program-change loader.
// The object builds it once, before anything can load or save, and keeps it to the end.
#pragma once

#include "KxPresetFiles.h"
#include "KxPresetHost.h"
#include "KxProgramBrowser.h"
#include "KxProgramLoader.h"

#include <atomic>
#include <mutex>

class KxUniClient;

// The extensions of the per-effect snapshot files, by layer id 1..14; null for layer 0 and
// beyond 14 (whole presets use KxPresetFiles::kPresetExtension).
const char* snapshotExtension(int layer);

// The program-change worker's entry; plugin is the KxUniClient. A null argument ends it.
void ChangeProgramThread(void* plugin);

struct KxPresetSide
{
    // [main thread] Binds every field of host to owner's members and actions.
    explicit KxPresetSide(KxUniClient& owner);
    KxPresetSide(const KxPresetSide&) = delete;
    KxPresetSide& operator=(const KxPresetSide&) = delete;

    std::recursive_mutex presetMutex;
    std::atomic<bool> loading{false};
    std::atomic<int> linkChanges{0};
    KxPresetHost host;
    KxPresetFiles files;
    KxProgramBrowser browser;
    KxProgramLoader loader;
};
