/*
 * Carries preset bodies between files, the host and memory, leaving the body itself to
 * KxPresetHost's save and load. File loads check the header before reading the whole file, and
 * file saves build the full body in memory before touching the disk. Remembered paths, names,
 * folders and the current bank change after the transfer has succeeded, so a refusal leaves them
 * as they were. The host chunk and the program copy outlive a call and are rewound before reuse.
 */
#include "KxPresetFiles.h"

#include "KxChunk.h"
#include "KxChunkBankManager.h"
#include "KxFileChooser.h"
#include "KxFileio.h"
#include "KxLIB.h"
#include "KxMessageBox.h"
#include "KxParameterModel.h"
#include "KxPaths.h"
#include "KxPresetDescription.h"
#include "KxPresetHost.h"
#include "KxRegistry.h"
#include "KxReplaceFile.h"

#include <cstring>

namespace
{
constexpr const char* kNoValidFormat = "\t This is no valid %s format!";
constexpr std::size_t kPathCapacity = 1024;
constexpr int kHeaderBytes = 20;

bool isAcceptedType(std::uint32_t type)
{
    return type == KxChunk::kTypePlain || type == KxChunk::kTypeWithDescription ||
           type == KxChunk::kTypeCompressed || type == KxChunk::kTypeCompressedWithDescription;
}

bool isLayer(int layer)
{
    return layer >= 0 && static_cast<std::size_t>(layer) < KxPresetWords::kLayerCount;
}
} // namespace

KxPresetFiles::KxPresetFiles(KxPresetHost& host_, KxChunk& hostChunk_, KxChunk& programChunk_,
                             std::string& programChunkName_)
    : host(host_), hostChunk(hostChunk_), programChunk(programChunk_), programChunkName(programChunkName_)
{
}

std::string KxPresetFiles::typeLabelOf(int layer, const char* typeLabel) const
{
    // A layer whose info has no extensionKeys goes by its own description; the others use the
    // given label or the product name.
    const KxSnapLayerInfo* info = host.model->layerInfo(static_cast<unsigned>(layer));
    if (info && !info->extensionKeys)
        return info->description;
    return std::string(typeLabel ? typeLabel : host.productName) + " Preset";
}

void KxPresetFiles::rememberFile(int layer, const std::string& path)
{
    // load and save have checked layer with isLayer before this index is formed.
    const auto k = static_cast<std::size_t>(layer);
    (*host.paths)[k] = path;
    host.model->layerPresetNames[k] = getFileNameWithoutExtension(path);
    (*host.folders)[k] = getFolderName(path);
}

bool KxPresetFiles::load(const char* path, int layer, const char* extension, const char* typeLabel, bool,
                         void (*analyse)(void*))
{
    if (!isLayer(layer) || host.loaderRunning->load() != 0)
        return false;
    // Declared outside the block because path points into it for the rest of the call.
    std::string chosen;
    if (!path) {
        KxFileChooser chooser(host.effect, typeLabelOf(layer, typeLabel).c_str(),
                              extension ? extension : kPresetExtension);
        if (!chooser.load(chosen, "notset") || chosen == "EMPTY")
            return false;
        path = chosen.c_str();
    }

    // Five words are enough to refuse a file: word 1 is the version and word 4 the type, in the
    // order the writer puts them.
    std::uint32_t header[KxChunk::kHeaderWords] = {};
    KxFileio file;
    if (file.readfrompath(path, header, kHeaderBytes) != 1)
        return false;
    if (!isAcceptedType(header[4])) {
        KxMSGBOX(kNoValidFormat, KxLIB::getApplicationName());
        return false;
    }
    if (static_cast<std::int32_t>(header[1]) > KxLIB::getPresetVersion()) {
        KxMSGBOX("preset was written with a newer version of %s", host.productName);
        return false;
    }
    KxChunk chunk;
    if (!chunk.LoadFromFile(path, true)) {
        // The file is shorter than its header says.
        KxMSGBOX(kNoValidFormat, KxLIB::getApplicationName());
        return false;
    }
    chunk.path = path;
    // With recallAll false, registry-backed parameters, and in layer 0 the locked ones, keep their
    // values.
    if (!host.load(chunk, layer, false, false, false, false))
        return false;
    if (analyse)
        analyse(&chunk);

    const std::string loaded = path;
    rememberFile(layer, loaded);
    // The lookup uses the name and folder just remembered, so it has to follow rememberFile. A
    // bank or program that is not found leaves the current index alone.
    if (layer == 0 && host.bankManager) {
        const std::string& name = host.model->layerPresetNames[0];
        const unsigned bank = host.bankManager->getBankIndex((*host.folders)[0]);
        if (bank != KxChunkBankManager::kNotFound) {
            *host.currentBank = bank;
            const unsigned program = host.bankManager->getBankProgramIndex(bank, name);
            if (program != KxChunkBankManager::kNotFound)
                *host.currentProgram = static_cast<int>(program);
        }
    }
    host.updateDisplay();
    return true;
}

bool KxPresetFiles::save(const char* path, int layer, const char* extension, const char* typeLabel,
                         KxPresetDescription* description)
{
    if (!isLayer(layer))
        return false;
    const char* ext = extension ? extension : kPresetExtension;
    std::string chosen;
    if (!path) {
        // A description for layer 0 overrides the layer's name; its fileName counts as unset while
        // it still reads "name".
        std::string suggested = host.model->layerPresetNames[static_cast<std::size_t>(layer)];
        if (layer == 0 && description)
            suggested = description->fileName == "name" ? description->displayName : description->fileName;
        KxFileChooser chooser(host.effect, typeLabelOf(layer, typeLabel).c_str(), ext);
        if (!chooser.save(chosen, "presetsavepath" + std::to_string(layer), "Save Preset", suggested.c_str()) ||
            chosen == "EMPTY" || chosen.size() < 2)
            return false;
        path = chosen.c_str();
    }

    // A new chunk is in counting mode at cursor 0, as host.save needs.
    KxChunk chunk;
    host.save(chunk, layer, description);
    if (!writeFileReplacing(path, chunk.words, static_cast<std::size_t>(chunk.capacityWords()) * 4)) {
        KxMSGBOX("saving preset to %s failed%s", path, replacementRefusal().c_str());
        return false;
    }
    const std::string saved = path;
    if (layer == 0)
        selectSavedBank(saved);
    rememberFile(layer, saved);
    host.updateDisplay();
    return true;
}

void KxPresetFiles::selectSavedBank(const std::string& path)
{
    KxChunkBankManager* banks = host.bankManager;
    if (!banks)
        return;
    const std::string folder = getFolderName(path);
    unsigned bank = banks->getBankIndex(folder);
    if (bank != KxChunkBankManager::kNotFound) {
        *host.currentBank = bank;
        // A known folder needs just its own rescan to list the new file.
        banks->rescanBank(bank);
        return;
    }
    // A new bank folder: the banks are read again so that it is listed.
    char root[kPathCapacity] = {};
    KxRegistry registry(host.productName);
    // Without a stored preset folder there is nothing to scan, and bank 0 becomes current.
    if (registry.getkeyvalue("presetpath0", root, sizeof root - 1) != 1) {
        *host.currentBank = 0;
        return;
    }
    catseperatorifnotthere(root);
    banks->scanFolder(root, true);
    bank = banks->getBankIndex(folder);
    *host.currentBank = bank != KxChunkBankManager::kNotFound ? bank : 0;
}

bool KxPresetFiles::directSave(int layer, const char* extension, const char* typeLabel)
{
    if (!isLayer(layer))
        return false;
    // A copy, because save reaches rememberFile, which assigns the very string that path would
    // otherwise point into.
    const std::string path = (*host.paths)[static_cast<std::size_t>(layer)];
    return save(path.c_str(), layer, extension, typeLabel, nullptr);
}

int KxPresetFiles::getChunk(void** data)
{
    // The last save left the chunk in writing mode with the cursor at its end, so both are set
    // back for a new count.
    hostChunk.countOnly = true;
    hostChunk.pos = 0;
    host.save(hostChunk, 0, nullptr);
    if (data)
        *data = hostChunk.words;
    return static_cast<int>(hostChunk.capacityWords() * 4);
}

int KxPresetFiles::setChunk(void* data, int byteSize)
{
    if (!data)
        return 0;
    std::uint32_t length = 0;
    if (byteSize >= kHeaderBytes)
        std::memcpy(&length, data, sizeof length);
    // The length word counts words. The product is taken in 64 bits because 0x40000000 * 4 would
    // wrap to 0 in 32 bits and pass the test.
    if (byteSize < kHeaderBytes || static_cast<std::uint64_t>(length) * 4 > static_cast<std::uint64_t>(byteSize)) {
        KxMSGBOX(kNoValidFormat, KxLIB::getApplicationName());
        return -1;
    }
    // A copy: the host's bytes need not be aligned to whole words.
    KxChunk chunk;
    chunk.setBytes(data, static_cast<std::size_t>(byteSize));
    chunk.countOnly = false;
    // recallAll is true here, so locked and registry-backed parameters are restored too, and the
    // stored program can become current.
    if (!host.load(chunk, 0, true, false, false, true))
        return -1;
    // Saved again before the host tells a tempo, the state keeps the one it was saved at.
    if (host.restoreTempo)
        host.restoreTempo(chunk.tempo);
    return 0;
}

void KxPresetFiles::saveProgramChunk()
{
    programChunk.countOnly = true;
    programChunk.pos = 0;
    host.save(programChunk, 0, nullptr);
    programChunkName = host.model->layerPresetNames[0];
}

void KxPresetFiles::loadProgramChunk()
{
    // Rewound before use, so one copy can be restored repeatedly.
    programChunk.countOnly = false;
    programChunk.pos = 0;
    if (host.load(programChunk, 0, false, false, false, false))
        host.model->layerPresetNames[0] = programChunkName;
}
