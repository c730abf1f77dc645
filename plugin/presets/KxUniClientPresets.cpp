// The plug-in object's preset operations: each hands over to its preset side.
#include "KxUniClient.h"

#include "KxEnginePreferences.h"
#include "KxPaths.h"
#include "KxPresetSide.h"
#include "KxPresetTools.h"
#include "KxRegistry.h"

#include <cstring>
#include <mutex>

namespace
{
// Size of the folder buffer in loadDefaultPreset, terminating zero included.
constexpr std::size_t kPathCapacity = 1024;
constexpr std::size_t kHostProductSize = 72;

// One program of the "Midi Programs" bank into layer 0, for the program-change worker.
void loadMidiProgram(KxUniClient& client, int program)
{
    // Without a bank manager there is nothing to load. A negative program has to stop here,
    // because the cast to unsigned long below would turn -1 into a huge index.
    KxChunkBankManager* banks = client.bankManager.get();
    if (!banks || program < 0)
        return;
    // Filled under the bank lock but loaded after it is released, so a long load does not hold up
    // a rescan.
    KxChunk chunk;
    std::string name;
    {
        // A copy, so that no rescan frees the entry while it loads.
        auto guard = banks->lock();
        // The entry belongs to the bank manager, and the pointer may be used only inside this
        // block, while guard lives.
        const KxChunkEntry* entry = banks->getMidiPrg(static_cast<unsigned long>(program));
        if (!entry)
            return;
        // Needed after the lock is gone, hence a copy instead of a reference into the entry.
        name = entry->name;
        // An entry with its words in memory is copied from there, four bytes to a word: 250 words
        // give 1000 bytes. One without them is read from its path, and an unreadable file ends the
        // attempt before the engine is touched.
        if (entry->chunk.words)
            chunk.setBytes(entry->chunk.words, static_cast<std::size_t>(entry->chunk.capacityWords()) * 4);
        else if (!chunk.LoadFromFile(entry->chunk.path.c_str(), true))
            return;
    }
    // The load must read real data from the start, whatever state the filling left the chunk in.
    chunk.countOnly = false;
    chunk.pos = 0;
    // The loader flag keeps every block that starts from now on out of the engine; a block
    // that began just before a worker took over again is waited for.
    client.lockEngine();
    // The load answers this program's request: a request for another program that came
    // after the worker read this one stays requested, also when it came before the load began.
    const bool loaded = client.presetSide->host.load(chunk, 0, false, true, true, false, program);
    // The engine is given back before the names lock is taken, so the audio call is not kept out
    // while this thread waits for the window.
    client.unlockEngine();
    // A failed load leaves the old name showing, since the sound has not been replaced by this
    // program.
    if (loaded) {
        // The window copies the names at idle under the same lock.
        std::lock_guard<std::recursive_mutex> names(client.presetSide->presetMutex);
        client.parameters.layerPresetNames[0] = name;
    }
}
} // namespace

// Entry point of the worker thread, handed to the loader by requestProgramChange. It stays in the
// loader's loop, which may load several programs in turn, and the thread ends when that loop
// returns. The plug-in object must outlive it.
void ChangeProgramThread(void* plugin)
{
    if (!plugin)
        return;
    // The pointer must have been a KxUniClient* when it became void*; a pointer to one of its base
    // classes could hold another address and make this cast wrong.
    auto* client = static_cast<KxUniClient*>(plugin);
    client->presetSide->loader.run([client](int program) { loadMidiProgram(*client, program); });
}

// Returns without waiting for the load: the program is recorded and, if need be, a worker started,
// which gets this object back through the void pointer.
void KxUniClient::requestProgramChange(int program)
{
    presetSide->loader.requestProgram(program, ChangeProgramThread, this);
}

// Drops the result of the load. The program worker calls the host side directly instead, because
// it needs that result and also passes its program number.
void KxUniClient::load(KxChunk& chunk, int layer, bool recallAll, bool quiet, bool noWait, bool locateFolders)
{
    presetSide->host.load(chunk, layer, recallAll, quiet, noWait, locateFolders);
}

// Runs the ordinary load with all four switches off. As that load returns nothing, true says only
// that it was called.
bool KxUniClient::loadWithFadeInOut(KxChunk& chunk, int layer)
{
    load(chunk, layer, false, false, false, false);
    return true;
}

void KxUniClient::save(KxChunk& chunk, int layer, KxPresetDescription* description)
{
    presetSide->host.save(chunk, layer, description);
}

// Loads and saves by path go to the files side, while the overloads that take a chunk go to the
// host side.
void KxUniClient::load(const char* path, int layer, const char* extension, const char* typeLabel, bool flag,
                       void (*analyse)(void*))
{
    presetSide->files.load(path, layer, extension, typeLabel, flag, analyse);
}

bool KxUniClient::save(const char* path, int layer, const char* extension, const char* typeLabel,
                       KxPresetDescription* description)
{
    return presetSide->files.save(path, layer, extension, typeLabel, description);
}

bool KxUniClient::directSave(int layer, const char* extension, const char* typeLabel)
{
    return presetSide->files.directSave(layer, extension, typeLabel);
}

// The host's flag for a single program or a whole bank is not looked at, so both questions get the
// same answer.
VstInt32 KxUniClient::getChunk(void** data, bool)
{
    return presetSide->files.getChunk(data);
}

// Ignores the flag just as getChunk does, which keeps the two a matching pair: either kind of
// stored data comes back the same way.
VstInt32 KxUniClient::setChunk(void* data, VstInt32 byteSize, bool)
{
    return presetSide->files.setChunk(data, byteSize);
}

void KxUniClient::saveProgramChunk() { presetSide->files.saveProgramChunk(); }

void KxUniClient::loadProgramChunk() { presetSide->files.loadProgramChunk(); }

void KxUniClient::setProgram(VstInt32 program) { presetSide->browser.setProgram(program); }

// A host cannot rename a program; the names it reads come from the preset browser.
void KxUniClient::setProgramName(char*) {}

void KxUniClient::getProgramName(char* name) { presetSide->browser.getProgramName(name); }

bool KxUniClient::getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text)
{
    return presetSide->browser.getProgramNameIndexed(category, index, text);
}

std::string KxUniClient::getCurrentPresetName() { return presetSide->browser.getCurrentPresetName(); }

bool KxUniClient::getCurrentFolderAndPath(int& bank, int& program)
{
    return presetSide->browser.getCurrentFolderAndPath(bank, program);
}

void KxUniClient::getMidiPrograms(std::vector<std::string>& names) { presetSide->browser.getMidiPrograms(names); }

void KxUniClient::rescanBankManager() { presetSide->browser.rescanBankManager(); }

int KxUniClient::getNumPresets() { return presetSide->browser.getNumPresets(); }

void KxUniClient::setProgramValue(int program) { presetSide->browser.setProgramValue(program); }

void KxUniClient::setPreset(float value, int which) { presetSide->browser.setPreset(value, which); }

void KxUniClient::nextPreset(unsigned layer) { presetSide->browser.nextPreset(layer); }

void KxUniClient::prevPreset(unsigned layer) { presetSide->browser.prevPreset(layer); }

void KxUniClient::loadRandomPreset() { presetSide->browser.loadRandomPreset(); }

void KxUniClient::getPresetDir(char* out, int layer) { presetSide->browser.getPresetDir(out, layer); }

bool KxUniClient::choosePresetDir(char* out, int layer) { return presetSide->browser.choosePresetDir(out, layer); }

// Both strings are this call's own copies, so they can be moved on without changing anything of
// the caller's.
std::string KxUniClient::getFolderForPreset(std::string folder, std::string fileName, int layer)
{
    return presetSide->browser.getFolderForPreset(std::move(folder), std::move(fileName), layer);
}

// Wraps the base class's registry set-up: prepareEnginePreferences receives it as a callback and
// so decides when it runs. The callback holds references to this call's arguments and must not be
// kept beyond the call.
void KxUniClient::prepareRegistry(const char* name, bool familyFlag, bool unused)
{
    KxEngineOptions options;
    prepareEnginePreferences(name, parameters.layerInfos, parameters.registryParameters, options,
                             [&] { KxPluginBase::prepareRegistry(name, familyFlag, unused); });
    // Copied only now, after the preferences have been read into options. setRegEntryValue later
    // changes these same two fields.
    parameters.ignoreProgramChange = options.ignoreProgramChange;
    parameters.ccMapRecallIsolate = options.isolateLinks;
}

void KxUniClient::__KxChunk2KxChunk()
{
    // Lends the tool the files side and the system information for the length of this call.
    KxPresetToolTarget target{presetSide->files, systemInfo, kProductName};
    resaveAllPresets(target);
}

void KxUniClient::__KxChunk2KxChunkLayer1() { checkLoopLayerFiles(); }

// Loads the user's default preset into layer 0. Nothing is loaded in the standalone host or when
// no preset folder is registered.
void KxUniClient::loadDefaultPreset()
{
    // Zeroed beforehand and closed at the last byte afterwards, so the comparison below meets a
    // terminated string even if the host writes nothing or fills all 72 bytes. An empty name does
    // not match, and loading goes on.
    char hostProduct[kHostProductSize] = {};
    getHostProductString(hostProduct);
    hostProduct[kHostProductSize - 1] = 0;
    if (std::strcmp(hostProduct, "Quintavelle Standalone") == 0)
        return;
    // The cloud keeps no folder of ours unloaded on this platform, so the file is there or not.
    char folder[kPathCapacity] = {};
    KxRegistry registry(kProductName);
    // One byte less than the buffer is offered, 1023 of 1024, so the zero at its end survives a
    // long path. Any answer but 1 means there is no folder to look in.
    if (registry.getkeyvalue("presetpath0", folder, sizeof folder - 1) != 1)
        return;
    // The stored folder may lack its final separator; without it the file name would run into the
    // last folder's name.
    catseperatorifnotthere(folder);
    const std::string path = std::string(folder) + "default." + KxPresetFiles::kPresetExtension;
    load(path.c_str(), 0, nullptr, nullptr, false, nullptr);
}

void KxUniClient::saveToChunk(KxChunk& chunk, int layer, KxPresetDescription* description)
{
    presetSide->host.saveToChunk(chunk, layer, description);
}
