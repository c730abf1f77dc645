/*
 * Ties the preset parts to the plug-in object: the constructor fills one host structure with
 * pointers into the owner and with callbacks that forward to it. Files and browser share that
 * structure by reference, while the loader takes the owner's members it needs directly. Apart from
 * that, a table lookup gives a layer's snapshot file extension.
 */
#include "KxPresetSide.h"

#include "KxRelaxed.h"
#include "KxUniClient.h"
#include "KxUniClientEditor.h"

namespace
{
// By layer id: 1 Loop, 2 Stretch, 3 ScratchLoop, 4 Reverse, 5 Vinyl, 6 Tonal-Delay, 7 Stutter,
// 8 Crush, 9 Filter, 10 Phaser, 11 Chorus, 12 Delay, 13 Reverb, 14 X-Loop (shares Loop's).
constexpr const char* kSnapshotExtensions[] = {nullptr, "sxl", "sst", "ssl", "srv", "ssv", "std", "str",
                                               "scs",   "sfl", "sph", "sch", "sdl", "srb", "sxl"};
} // namespace

const char* snapshotExtension(int layer)
{
    // The null slot for layer 0 counts too, which makes 15: layers 1 to 14 reach the table, while
    // 0, 15 and negative numbers give null.
    constexpr int count = static_cast<int>(sizeof kSnapshotExtensions / sizeof kSnapshotExtensions[0]);
    return layer > 0 && layer < count ? kSnapshotExtensions[layer] : nullptr;
}

KxPresetSide::KxPresetSide(KxUniClient& owner)
    : files(host, owner.hostChunk, owner.programChunk, owner.programChunkName), browser(host, files),
      loader(owner.programLoaderRunning, owner.requestedProgram, owner.guiBusy, owner.lifeState, owner.workerHelper)
{
    host.model = &owner.parameters;
    host.links = &owner.controllerLinks;
    host.context = &owner.systemInfo;
    host.memory = &owner.memoryManager;
    host.paths = &owner.layerPresetPaths;
    host.folders = &owner.layerPresetFolders;
    host.productName = KxUniClient::kProductName;
    host.presetMutex = &presetMutex;
    host.loading = &loading;
    host.exportRunning = &owner.exportRunning;
    host.midiMapEditing = &owner.midiMapEditing;
    host.linkChanges = &linkChanges;
    host.requestedProgram = &owner.requestedProgram;
    host.isolateLinks = &owner.parameters.ccMapRecallIsolate;
    host.allNotesOffAfterLoad = &owner.allNotesOffAfterLoad;
    host.currentBank = &owner.currentBank;
    host.currentProgram = &owner.curProgram;
    host.loaderRunning = &owner.programLoaderRunning;
    // The plain pointer is taken once, here, so the owner must already have its bank manager and
    // keep the same one. The browser takes null as having no banks.
    host.bankManager = owner.bankManager.get();
    host.effect = &owner;

    KxUniClient* client = &owner;
    host.setParameter = [client](int id, float value) { client->setParameter(id, value); };
    // Without wait the request flag is raised and the call returns at once, not knowing whether
    // the audio call has finished.
    host.lockEngine = [client](bool wait) {
        // The loader's loads keep the audio call out through the loader flag instead.
        if (wait)
            client->lockEngine();
        else
            client->guiLockRequest.store(true);
    };
    host.unlockEngine = [client] { client->unlockEngine(); };
    host.wake = [client] {
        client->wake();
    };
    host.allNotesOff = [client] {
        // The audio thread alone writes the MIDI queue: it queues the event in its place.
        client->allNotesOffRequested.store(true);
    };
    host.updateDisplay = [client] {
        client->updateDisplay();
        if (client->editor())
            client->editor()->update();
    };
    // Writes the two numbers alone; going through the browser's setProgram would start another
    // load.
    host.recallProgram = [client](int program, std::uint64_t bank) {
        client->curProgram = program;
        client->currentBank = bank;
    };
    // Captures this object's own address, one reason why it must not be copied or moved.
    host.locateFolder = [this](int layer, const std::string& name) { browser.locateFolder(layer, name); };
    host.restoreTempo = [client](double tempo) { client->adoptStoredTempo(tempo); };
    host.setProgramCount = [client](int count) {
        client->numPrograms = count;
        client->getAeffect()->numPrograms = count;
    };
}
