/*
 * Moves through preset banks and layer folders and loads what it lands on. The current bank and
 * program numbers belong to the plug-in object and are reached through host, as are layer names,
 * folders and paths. Bank programs go through loadEntry to host.load, while stepping through a
 * layer's folder goes through files.load. Code that holds entries of the bank manager keeps its
 * lock for as long as it uses them. Folder settings come from the registry, and a newly chosen
 * layer 0 folder leads to a new bank scan.
 */
#include "KxProgramBrowser.h"

#include "KxChunk.h"
#include "KxChunkBankManager.h"
#include "KxFileChooser.h"
#include "KxFolderScan.h"
#include "KxParameterModel.h"
#include "KxPaths.h"
#include "KxPlainName.h"
#include "KxPresetFiles.h"
#include "KxPresetHost.h"
#include "KxRegistry.h"
#include "KxRegularFile.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace
{
constexpr std::size_t kPathCapacity = 1024;
// Highest index into the bank array; bankSize and the random choice both stop here, whatever
// bankCount says.
constexpr std::uint64_t kLastBank = 127;
constexpr unsigned kLastProgramName = 23;
constexpr int kMidiPrograms = 128;

std::string withSlash(std::string path)
{
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

// Programs in bank, 0 for a bank index past the 128 banks.
std::size_t bankSize(const KxChunkBankManager& banks, std::uint64_t bank)
{
    return bank <= kLastBank ? banks.banks[bank].entries.size() : 0;
}
} // namespace

// Keeps the host reference without reading through it, because KxPresetSide fills the structure
// only after its browser is built. The random source sits in replaceable functions, with the C
// library's generator as the default.
KxProgramBrowser::KxProgramBrowser(KxPresetHost& host_, KxPresetFiles& files_)
    : seedRandom([](unsigned seed) { std::srand(seed); }), random([] { return std::rand(); }), host(host_),
      files(files_)
{
}

// Layer 3, for example, reads the key "presetpath3". When the registry has no value, folder keeps
// what it held, so callers must look at the result.
bool KxProgramBrowser::readPresetFolder(int layer, std::string& folder)
{
    char text[kPathCapacity] = {};
    KxRegistry registry(host.productName);
    if (registry.getkeyvalue(("presetpath" + std::to_string(layer)).c_str(), text, sizeof text) != 1)
        return false;
    folder = text;
    return true;
}

bool KxProgramBrowser::loadEntry(KxChunkEntry& entry, bool locateFolders)
{
    // A bank that lists just paths has no words in its entry. The file is then read into this
    // local chunk, so the entry itself stays a bare path and the data goes away after the load.
    KxChunk fromFile;
    KxChunk* chunk = &entry.chunk;
    if (!entry.chunk.words) {
        if (!fromFile.LoadFromFile(entry.chunk.path.c_str(), true))
            return false;
        chunk = &fromFile;
    }
    // An entry held in memory is reused by later loads, so reading has to be put back to its
    // beginning each time.
    chunk->countOnly = false;
    chunk->pos = 0;
    return host.load(*chunk, 0, false, false, false, locateFolders);
}

// The number is stored before anything is looked up, and an unchanged number returns without
// loading. If bank 2 holds 10 programs, program 10 finds no entry and becomes program 0 of bank 3;
// a larger number such as 50 lands there too, as the excess is not carried over. Where no
// following bank has a first program, bank 0 is taken.
void KxProgramBrowser::setProgram(int program)
{
    int& current = *host.currentProgram;
    std::uint64_t& bank = *host.currentBank;
    if (program == current)
        return;
    current = program;
    KxChunkBankManager* banks = host.bankManager;
    if (!banks)
        return;
    // Held to the end of the method, since entry points into the bank tables and its name is still
    // needed after the load.
    auto guard = banks->lock();
    KxChunkEntry* entry = program >= 0 ? banks->getChunkEntry(bank, static_cast<unsigned long>(program)) : nullptr;
    if (!entry && program < 0) {
        // Below the first program: the last program of the previous bank, from bank 0 the last bank.
        bank = bank == 0 ? banks->bankCount - 1 : bank - 1;
        const std::size_t size = bankSize(*banks, bank);
        current = size == 0 ? 0 : static_cast<int>(size - 1);
        entry = banks->getChunkEntry(bank, static_cast<unsigned long>(current));
    } else if (!entry) {
        // Past the last program: the first program of the next bank, or of bank 0.
        entry = banks->getChunkEntry(bank + 1, 0);
        current = 0;
        bank = entry ? bank + 1 : 0;
        if (!entry)
            entry = banks->getChunkEntry(0, 0);
    }
    // After a failed load the new bank and program numbers stay, but the layer's name and folder
    // still describe the preset that was there before.
    if (!entry || !loadEntry(*entry, false))
        return;

    host.model->layerPresetNames[0] = entry->name;
    std::string root;
    if (readPresetFolder(0, root)) {
        // The search also stores the full path of a found file as layer 0's path; when nothing is
        // found, that path is left alone and the folder shows the not-found mark.
        const std::string folder = getFolderForPreset(root, entry->name + "." + KxPresetFiles::kPresetExtension, 0);
        (*host.folders)[0] = folder.empty() ? kNotFound : folder;
    }
}

void KxProgramBrowser::getProgramName(char* name)
{
    const int current = *host.currentProgram;
    if (current == 0 || current == -1) {
        limitedStrCpy(name, host.model->layerPresetNames[0].c_str(), kLastProgramName + 1);
        return;
    }
    if (host.bankManager)
        host.bankManager->getProgramName(name, *host.currentBank, static_cast<unsigned long>(current));
    else
        limitedStrCpy(name, "empty", kProgramNameSize);
}

// Here just -1 stands for layer 0's name, whereas getProgramName treats 0 that way as well. The
// answer is true even when the text is the "empty" placeholder.
bool KxProgramBrowser::getProgramNameIndexed(int, int index, char* text)
{
    if (index == -1)
        limitedStrCpy(text, host.model->layerPresetNames[0].c_str(), kProgramNameSize);
    else if (host.bankManager)
        host.bankManager->getProgramName(text, *host.currentBank, static_cast<unsigned long>(index));
    else
        limitedStrCpy(text, "empty", kProgramNameSize);
    return true;
}

std::string KxProgramBrowser::getCurrentPresetName() { return host.model->layerPresetNames[0]; }

bool KxProgramBrowser::getCurrentFolderAndPath(int& bank, int& program)
{
    return host.bankManager &&
           host.bankManager->getCurrentFolderAndPath(host.model->layerPresetNames[0], bank, program);
}

void KxProgramBrowser::getMidiPrograms(std::vector<std::string>& names)
{
    if (!host.bankManager)
        return;
    auto guard = host.bankManager->lock();
    // Ends at the first program without an entry, so a name's place among those added equals its
    // program number. The names are appended to whatever the list already holds.
    for (int program = 0; program < kMidiPrograms; ++program) {
        const KxChunkEntry* entry = host.bankManager->getMidiPrg(static_cast<unsigned long>(program));
        if (!entry)
            break;
        names.push_back(entry->name);
    }
}

void KxProgramBrowser::rescanBankManager()
{
    std::string root;
    if (!host.bankManager || !readPresetFolder(0, root))
        return;
    host.bankManager->scanFolder(withSlash(root).c_str(), true);
}

int KxProgramBrowser::getNumPresets()
{
    if (!host.bankManager)
        return 0;
    auto guard = host.bankManager->lock();
    return static_cast<int>(bankSize(*host.bankManager, *host.currentBank));
}

// Changes the number without loading; a following setProgram with the same number then returns
// early.
void KxProgramBrowser::setProgramValue(int program) { *host.currentProgram = program; }

// The fraction is dropped toward zero, so 12.9 gives 12 and -12.9 gives -12; NaN and infinities
// give 0. The limit 2147483520 is the largest float below 2^31, and converting anything beyond the
// int range would be undefined. Nothing is loaded.
void KxProgramBrowser::setPreset(float value, int)
{
    // Saturated: a host may send anything.
    const float whole = std::isfinite(value) ? std::trunc(value) : 0.0f;
    *host.currentProgram = whole >= 2147483520.0f ? 2147483520 : whole <= -2147483520.0f ? -2147483520
                                                                                          : static_cast<int>(whole);
}

// Finds the place of the layer's current name among the folder's files, ignoring extensions, and
// loads the neighbour. An invalid layer, an unset folder or one without regular files does
// nothing.
void KxProgramBrowser::stepPreset(unsigned layer, bool forward)
{
    if (layer >= KxPresetWords::kLayerCount)
        return;
    std::string folder;
    if (!readPresetFolder(static_cast<int>(layer), folder))
        return;
    folder = withSlash(folder);
    std::vector<std::string> names;
    Kx_ScanFolder(folder.c_str(), names, kKxFolderFiles);
    // Stepping loads what it lands on: only regular files of the folder take part.
    std::erase_if(names, [&](const std::string& name) { return !Kx_isRegularFileIn(folder, name); });
    const std::size_t count = names.size();
    if (count == 0)
        return;
    const std::string& current = host.model->layerPresetNames[layer];
    std::size_t i = 0;
    while (i < count && getFileNameWithoutExtension(names[i]) != current)
        ++i;
    // With 5 files, forward from index 4 gives 0 and backward from 0 gives (0 + 5 - 1) % 5 = 4;
    // adding count first keeps the unsigned index from going below zero. A current name not among
    // the files starts at the first file going forward and at the last going backward.
    std::size_t next = 0;
    if (forward)
        next = i >= count ? 0 : (i + 1) % count;
    else
        next = i >= count ? count - 1 : (i + count - 1) % count;
    files.load((folder + names[next]).c_str(), static_cast<int>(layer), nullptr, nullptr, false, nullptr);
}

void KxProgramBrowser::nextPreset(unsigned layer) { stepPreset(layer, true); }

void KxProgramBrowser::prevPreset(unsigned layer) { stepPreset(layer, false); }

void KxProgramBrowser::loadRandomPreset()
{
    KxChunkBankManager* banks = host.bankManager;
    if (!banks)
        return;
    auto guard = banks->lock();
    std::vector<std::uint64_t> candidates;
    for (std::uint64_t bank = 0; bank < banks->bankCount && bank <= kLastBank; ++bank)
        if (banks->banks[bank].entries.size() >= 2)
            candidates.push_back(bank);
    if (candidates.empty())
        return;
    seedRandom(static_cast<unsigned>(std::time(nullptr)));
    // The cast keeps the remainder a valid index even if a replaced source returns a negative
    // number. With candidates 0 and 3, a draw of 7 gives 7 % 2 = 1, which is bank 3.
    const std::uint64_t bank = candidates[static_cast<unsigned>(random()) % candidates.size()];
    const std::size_t program = static_cast<unsigned>(random()) % banks->banks[bank].entries.size();
    loadEntry(*banks->banks[bank].entries[program], true);
}

// Leaves out untouched when no folder is stored, so the caller should fill it beforehand, as
// choosePresetDir does with zeros.
void KxProgramBrowser::getPresetDir(char* out, int layer)
{
    std::string folder;
    if (out && readPresetFolder(layer, folder))
        limitedStrCpy(out, folder.c_str(), kPathCapacity);
}

bool KxProgramBrowser::choosePresetDir(char* out, int layer)
{
    char chosen[kPathCapacity] = {};
    getPresetDir(chosen, layer);
    KxFileChooser chooser(host.effect, nullptr, nullptr);
    // A cancelled dialog, the text "EMPTY" and an empty path all end here, before any setting, out
    // or bank is changed.
    if (!chooser.dir(chosen, "Choose Directory") || std::strcmp(chosen, "EMPTY") == 0 || chosen[0] == 0)
        return false;
    const std::string folder = withSlash(chosen);

    KxRegistry registry(host.productName);
    bool stored = true;
    if (layer == 0) {
        stored = registry.setkeyvalue("presetpath0", folder.c_str()) == 1;
        // The call stands before "&& stored" so that this second key is written even when the
        // first one failed.
        stored = registry.setkeyvalue("presetpath", folder.c_str()) == 1 && stored;
    } else if (layer >= 100) {
        stored = registry.setkeyvalue(("presetuserpath" + std::to_string(layer)).c_str(), folder.c_str()) == 1;
    }
    if (out)
        limitedStrCpy(out, folder.c_str(), kPathCapacity);
    if (layer == 0) {
        if (host.bankManager) {
            // The scan comes first because getNumPresets counts the current bank from its result;
            // the display is refreshed last, when the new count is in place.
            host.bankManager->scanFolder(folder.c_str(), true);
            host.setProgramCount(getNumPresets());
        }
        host.updateDisplay();
    }
    // The folder serves this session either way; whether it was kept is the answer.
    return stored;
}

// Descends into a sub-folder as soon as the listing reaches it, so a match inside it wins over a
// file listed later at this level. An empty result from a sub-folder just lets the loop go on.
std::string KxProgramBrowser::getFolderForPreset(std::string folder, std::string fileName, int layer)
{
    folder = withSlash(folder);
    std::vector<KxDirHelper> entries;
    Kx_ScanFolder(folder.c_str(), entries, kKxFolderBoth);
    for (const KxDirHelper& entry : entries) {
        if (entry.isFolder) {
            std::string found = getFolderForPreset(folder + entry.name, fileName, layer);
            if (!found.empty())
                return found;
        } else if (entry.name == fileName && Kx_isRegularFileIn(folder, entry.name)) {
            const std::string path = folder + entry.name;
            // A layer number outside the range still gets the folder name as its answer, but no
            // path is stored.
            if (layer >= 0 && static_cast<std::size_t>(layer) < KxPresetWords::kLayerCount)
                (*host.paths)[static_cast<std::size_t>(layer)] = path;
            return getFolderName(path);
        }
    }
    return {};
}

// Searches below layer 0's folder whichever layer is asked for, and layer must be a valid index.
// Without a stored root the old folder name remains; a name that is not plain, or not found,
// clears it to an empty string, where setProgram would show its not-found mark.
void KxProgramBrowser::locateFolder(int layer, const std::string& name)
{
    std::string root;
    if (!readPresetFolder(0, root))
        return;
    const std::string fileName = name + "." + KxPresetFiles::kPresetExtension;
    (*host.folders)[static_cast<std::size_t>(layer)] =
        isPlainPathComponent(fileName) ? getFolderForPreset(root, fileName, layer) : std::string();
}
