// The slice sampler's slots and shared audio entries, and the loading of files into
// slots, including the search for files that moved.
#include "KxSliceSampler.h"

#include "KxAligned.h"
#include "KxAudioFiles.h"
#include "KxMediaDialogs.h"
#include "KxMovedFileSearch.h"
#include "KxPaths.h"
#include "KxPlainName.h"
#include "KxPluginBase.h"
#include "KxRegistry.h"
#include "KxWaitForAudio.h"
#include "KxSystemInfo.h"
#include "KxUndoManager.h"

#include <cstdio>
#include <cstring>

namespace {

// n zeroed floats, 16-byte aligned; null when n is 0 or cannot be had.
float* zeroedFloats(uint64_t n)
{
    if (n == 0 || n > (SIZE_MAX - 64) / sizeof(float))
        return nullptr;
    float* p = KxAlocAlignedFloat(static_cast<std::size_t>(n));
    if (p != nullptr)
        std::memset(p, 0, static_cast<std::size_t>(n) * sizeof(float));
    return p;
}

} // namespace

void KxSliceAudioData::release()
{
    KxDeAlocAligned(left);
    KxDeAlocAligned(right);
    left = right = nullptr;
    useCount = 0;
    frames = 0;
    name.clear();
}

KxSliceSampler::KxSliceSampler(KxSystemInfo& info, unsigned long layer, bool noInit)
    : KxInitInterface(layer, noInit), context(&info)
{
    for (int s = 0; s < kSlots; ++s) {
        audioIndex[s] = kUnsetEntry;
        slotRate[s] = 1.0f;
        slotName[s] = "empty";
        slotLoaded[s].store(false);
    }
    const auto block = static_cast<uint64_t>(info.blockSize > 0 ? info.blockSize : 0);
    outLeft = zeroedFloats(block);
    outRight = zeroedFloats(block);
    if (!noInitModule)
        info.addInitModule(this);
}

KxSliceSampler::~KxSliceSampler()
{
    if (!noInitModule)
        context->removeInitModule(this);
    KxDeAlocAligned(outLeft);
    KxDeAlocAligned(outRight);
}

bool KxSliceSampler::holdAudio()
{
    if (holdDepth > 0) {
        ++holdDepth;
        return true;
    }
    // Sequentially consistent on both sides: the audio side raises busy before it
    // looks at loading, so one of the two always sees the other.
    loading.store(true);
    if (!kxmedia::waitUntilLow(busy, kWaitSteps)) {
        loading.store(false);
        return false;
    }
    holdDepth = 1;
    return true;
}

void KxSliceSampler::releaseAudio()
{
    if (holdDepth > 0 && --holdDepth == 0)
        loading.store(false);
}

void KxSliceSampler::stopVoices()
{
    for (KxSliceSampleReader& v : voices)
        v.active = false;
    activeCount = 0;
    wholePlaying = 0.0f;
}

void KxSliceSampler::releaseEntry(int slot)
{
    const uint64_t e = audioIndex[slot];
    audioIndex[slot] = kNoEntry;
    if (e >= static_cast<uint64_t>(kSlots))
        return;
    KxSliceAudioData& entry = audioEntries[e];
    if (entry.useCount > 0)
        --entry.useCount;
    if (entry.useCount == 0)
        entry.release();
}

void KxSliceSampler::publishMarkerCount()
{
    context->countWrap = static_cast<float>(markerCount[currentSlot]) - 1.0f;
}

void KxSliceSampler::setPresetName(const char* name)
{
    slotName[currentSlot] = name != nullptr ? name : "";
}

std::string KxSliceSampler::samplesFolder()
{
    char value[KxRegistry::kTextCapacity] = {};
    if (getkeyvalue("SamplesPath", value) == 0 || value[0] == 0)
        return {};
    return kxsearch::withSeparator(value);
}

bool KxSliceSampler::loadFile(const char* path, bool quiet, int slot, bool withDialog, unsigned char*, unsigned long)
{
    const int s = slot < 0 ? currentSlot.load() : slot;
    if (s < 0 || s >= kSlots)
        return false;
    std::string chosen = path != nullptr ? path : "";
    if (withDialog) {
        KxPluginBase* owner = context->undoManager != nullptr ? context->undoManager->plugin : nullptr;
        if (owner == nullptr)
            return false;
        // The dialog starts in the folder of the path given.
        char buffer[kMediaPathCapacity] = {};
        if (chosen.size() < sizeof buffer)
            std::memcpy(buffer, chosen.c_str(), chosen.size() + 1);
        const KxMediaOpenDialog dialog = kxMediaOpenDialog();
        unsigned long size = 0;
        unsigned char* bytes = nullptr;
        if (dialog == nullptr || !dialog(owner, buffer, "wav", &bytes, &size))
            return false;
        chosen = buffer;
        if (bytes != nullptr) {
            embeddedData[s] = bytes;
            embeddedSize[s] = size;
        }
    }
    // An empty path changes nothing: the slot keeps its entry and its counts.
    if (chosen.empty())
        return false;

    if (!holdAudio()) {
        slotLoaded[s].store(false);
        stopRequested.store(true);
        return false;
    }
    slotLoaded[s].store(false);
    stopVoices();
    if (!quiet && context->undoManager != nullptr)
        context->undoManager->createUndo(this);
    const bool ok = loadHeld(chosen, quiet, s);
    releaseAudio();
    return ok;
}

bool KxSliceSampler::loadHeld(const std::string& path, bool quiet, int s)
{
    slotPath[s] = path;
    slotName[s] = getFileNameWithoutExtension(path);
    slotStart[s] = slotEnd[s] = 0;
    ++changeCounter;

    for (int e = 0; e < kSlots; ++e) {
        KxSliceAudioData& entry = audioEntries[e];
        if (entry.left == nullptr || entry.name != path)
            continue;
        // Taken before the old one is let go, so reloading the slot's own file
        // keeps its entry.
        ++entry.useCount;
        releaseEntry(s);
        audioIndex[s] = static_cast<uint64_t>(e);
        slotLength[s] = slotEnd[s] = entry.frames;
        slotStart[s] = 0;
        slotRate[s] = entry.rate;
        slotLoaded[s].store(true);
        if (!quiet)
            doSensSlice(sensitivity);
        return true;
    }

    int chosen = -1;
    for (int e = 0; e < kSlots && chosen < 0; ++e)
        if (audioEntries[e].left == nullptr)
            chosen = e;
    for (int e = 0; e < kSlots && chosen < 0; ++e)
        if (audioEntries[e].useCount == 0) {
            audioEntries[e].release();
            chosen = e;
        }
    // With exact counts this is reached only when every slot holds its own file:
    // then the slot's entry is its alone and can be refilled.
    if (chosen < 0 && audioIndex[s] < static_cast<uint64_t>(kSlots)
        && audioEntries[audioIndex[s]].useCount == 1) {
        chosen = static_cast<int>(audioIndex[s]);
        releaseEntry(s);
    }
    if (chosen < 0)
        return false;

    KxSliceAudioData& entry = audioEntries[chosen];
    if (readInto(path, s, entry) == 0)
        return false;
    entry.useCount = 1;
    releaseEntry(s);
    audioIndex[s] = static_cast<uint64_t>(chosen);
    slotLoaded[s].store(true);
    publishMarkerCount();
    if (!quiet)
        doSensSlice(sensitivity);
    return true;
}

uint64_t KxSliceSampler::readInto(const std::string& path, int s, KxSliceAudioData& entry)
{
    context->sampleLoadFailed = false;
    KxAudioFiles files;
    std::string name;
    const int count = files.openFile(path.c_str(), &name, 44100.0f, kFileFrameCost);
    const uint64_t frames = count > 0 ? static_cast<uint64_t>(count) : 0;
    slotLength[s] = frames;
    if (frames == 0 || files.audioFile == nullptr)
        return 0;
    // A rate of 0 would make every later speed a division by zero.
    const unsigned rate = files.audioFile->samplerate;
    if (rate == 0)
        return 0;
    if (!name.empty())
        slotName[s] = name;
    slotEnd[s] = frames;
    slotStart[s] = 0;
    slotRate[s] = entry.rate = static_cast<float>(rate) * (1.0f / 44100.0f);
    entry.frames = frames;
    entry.name = path;
    entry.left = zeroedFloats(frames + 1);
    entry.right = zeroedFloats(frames + 1);
    float* lr[2] = {entry.left, entry.right};
    if (entry.left == nullptr || entry.right == nullptr || !files.audioFile->getData(lr)) {
        entry.release();
        context->sampleLoadFailed = true;
        return 0;
    }
    // Too short to slice: 3648 frames at 44.1 and 48 kHz, 7296 at 96 kHz.
    if (frames <= static_cast<uint64_t>(rate / 14700) * 1216) {
        entry.release();
        return 0;
    }
    return frames;
}

bool KxSliceSampler::findAndLoadFile(std::string folder, std::string fileName, int slot)
{
    if (findAndLoadFile2(folder, fileName, slot))
        return true;
    for (int n = 100; n <= 103; ++n) {
        char key[32];
        std::snprintf(key, sizeof key, "presetuserpath%d", n);
        char value[KxRegistry::kTextCapacity] = {};
        if (getkeyvalue(key, value) != 0 && value[0] != 0
            && findAndLoadFile2(kxsearch::withSeparator(value), fileName, slot))
            return true;
    }
    return false;
}

bool KxSliceSampler::findAndLoadFile2(std::string folder, std::string fileName, int slot)
{
    // A name with a folder part could lead the search anywhere.
    if (!isPlainPathComponent(fileName))
        return false;
    return kxsearch::findInTree(folder, getFileNameWithoutExtension(fileName), true, [&](const std::string& file) {
        return loadFile(file.c_str(), true, slot, false);
    });
}
