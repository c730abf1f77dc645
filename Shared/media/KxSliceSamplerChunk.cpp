// The slice sampler's chunk record and the copy and paste of one slot. A chunk
// comes from a host or a preset: every count and size in it is bounded by the
// words present, its paths are followed only when every component is plain, and a
// relative one only inside the samples folder.
#include "KxSliceSampler.h"

#include "KxChunk.h"
#include "KxCopyHelper.h"
#include "KxLibraryStartup.h"
#include "KxMovedFileSearch.h"
#include "KxPaths.h"
#include "KxSystemInfo.h"

#include <algorithm>
#include <limits>

namespace {

// Words a slot record holds before its path: 17 markers, the count and, from
// version 3 on, the window.
uint32_t fixedWords(uint32_t version)
{
    return version >= 3 ? 20u : 18u;
}

// Steps over n bytes padded to whole words; false (nothing read) when the chunk
// holds fewer.
bool skipBytes(KxChunk& chunk, uint32_t n)
{
    const uint64_t words = (static_cast<uint64_t>(n) + 3) / 4;
    if (words > chunk.wordsRemaining())
        return false;
    for (uint64_t w = 0; w < words; ++w)
        chunk.getInt();
    return !chunk.hasError();
}

} // namespace

KxCopyHelper& KxSliceSampler::clipboard()
{
    return kxStaticCopyHelper(KxStaticCopyHelper::slicerDimensional);
}

std::string KxSliceSampler::storedPath(int slot) const
{
    return kxsearch::relativeTo(slotPath[slot], samplesFolder());
}

void KxSliceSampler::write(KxChunk& chunk)
{
    chunk.addInt(static_cast<int>(kMagic));
    chunk.addInt(static_cast<int>(kVersion));
    for (int s = 0; s < kSlots; ++s) {
        for (uint64_t m : markers[s])
            chunk.addInt(static_cast<int>(static_cast<uint32_t>(m)));
        chunk.addInt(static_cast<int>(static_cast<uint32_t>(markerCount[s])));
        chunk.addInt(static_cast<int>(static_cast<uint32_t>(slotStart[s])));
        chunk.addInt(static_cast<int>(static_cast<uint32_t>(slotEnd[s])));
        if (slotPath[s].empty() || slotPath[s] == "empty") {
            chunk.addString("empty");
            continue;
        }
        // The slot keeps its own path; only the stored copy is made relative.
        chunk.addString(storedPath(s).c_str());
        const bool fits = embeddedSize[s] <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
        chunk.addBytes(fits ? embeddedData[s] : nullptr, fits ? static_cast<unsigned long>(embeddedSize[s]) : 0);
    }
}

bool KxSliceSampler::restoreFile(const std::string& path, uint32_t version, int slot)
{
    // A stored path with any component that is no plain name leads nowhere.
    if (!kxsearch::allComponentsPlain(path))
        return false;
    const bool absolute = path[0] == '/';
    // A relative path is never taken against the working folder.
    if (absolute && loadFile(path.c_str(), true, slot, false))
        return true;
    if (version < 1)
        return false;
    const std::string root = samplesFolder();
    const std::string fileName = getFileNameWithExtension(path);
    if (version >= 2 && !absolute && !root.empty()) {
        const std::string candidate = root + path;
        if (kxsearch::liesUnder(candidate, root) && loadFile(candidate.c_str(), true, slot, false))
            return true;
    }
    return findAndLoadFile(root, fileName, slot);
}

int KxSliceSampler::read(KxChunk& chunk, bool)
{
    ++changeCounter;
    if (!holdAudio()) {
        stopRequested.store(true);
        return 3;
    }
    stopVoices();
    const auto done = [this](int result) {
        releaseAudio();
        return result;
    };
    if (chunk.wordsRemaining() < 2 || static_cast<uint32_t>(chunk.getInt()) != kMagic)
        return done(3);
    const auto version = static_cast<uint32_t>(chunk.getInt());
    if (version > kVersion)
        return done(2);

    for (int s = 0; s < kSlots; ++s) {
        audioIndex[s] = kNoEntry;
        slotLoaded[s].store(false);
        slotPath[s] = "empty";
        slotName[s] = "empty";
    }
    for (KxSliceAudioData& entry : audioEntries)
        entry.useCount = 0;

    int result = 1;
    for (int s = 0; s < kSlots && result == 1; ++s) {
        if (chunk.wordsRemaining() < fixedWords(version) + 1) {
            result = 3;
            break;
        }
        for (uint64_t& m : markers[s])
            m = static_cast<uint64_t>(static_cast<int64_t>(chunk.getInt()));
        markerCount[s] = std::min<uint64_t>(static_cast<uint32_t>(chunk.getInt()), kMarkers);
        int64_t start = 0, end = 0;
        if (version >= 3) {
            start = chunk.getInt();
            end = chunk.getInt();
        }
        std::string path;
        chunk.getString(path);
        if (chunk.hasError()) {
            result = 3;
            break;
        }
        requestedPath[s] = path.empty() ? "empty" : path;
        if (path.empty() || path == "empty")
            continue;
        // The file's own bytes are not kept: the audio is read again from disk.
        if (version >= 4) {
            if (chunk.wordsRemaining() < 1) {
                result = 3;
                break;
            }
            if (!skipBytes(chunk, static_cast<uint32_t>(chunk.getInt()))) {
                result = 3;
                break;
            }
        }
        if (!restoreFile(path, version, s)) {
            slotLoaded[s].store(false);
            continue;
        }
        if (end > 0) {
            slotStart[s] = static_cast<uint64_t>(start);
            slotEnd[s] = static_cast<uint64_t>(end);
        }
        if (slotStart[s] >= slotLength[s])
            slotStart[s] = 0;
        if (slotEnd[s] > slotLength[s])
            slotEnd[s] = slotLength[s] - 1;
    }

    // Entries no slot took up again go, also after a record cut short.
    for (KxSliceAudioData& entry : audioEntries)
        if (entry.useCount == 0)
            entry.release();
    publishMarkerCount();
    return done(result);
}

KxInitInterface* KxSliceSampler::createClone()
{
    auto* clone = new KxSliceSampler(*context, initLayer, true);
    const int s = currentSlot;
    std::copy(std::begin(markers[s]), std::end(markers[s]), std::begin(clone->markers[0]));
    clone->markerCount[0] = markerCount[s];
    clone->slotPath[0] = slotPath[s];
    clone->embeddedData[0] = embeddedData[s];
    clone->embeddedSize[0] = embeddedSize[s];
    clone->slotStart[0] = slotStart[s];
    clone->slotEnd[0] = slotEnd[s];
    clone->dimensionalCopyKey = dimensionalCopyKey;
    return clone;
}

void KxSliceSampler::doDimensionalCopy(unsigned long row, unsigned long column)
{
    if (dimensionalCopyKey == kNoKey)
        return;
    clipboard().doDimensionalCopy(this, row, column);
}

void KxSliceSampler::doDimensionalPaste(unsigned long, unsigned long)
{
    KxSliceSampler* source = nullptr;
    for (KxInitInterface* clone : clipboard().clones)
        if (clone != nullptr && clone->dimensionalCopyKey == dimensionalCopyKey) {
            source = dynamic_cast<KxSliceSampler*>(clone);
            break;
        }
    if (source == nullptr)
        return;
    const int s = currentSlot;
    const std::string path = source->slotPath[0];
    if (!loadFile(path.c_str(), false, s, false))
        findAndLoadFile(samplesFolder(), getFileNameWithExtension(path), s);
    // The markers and window change under the audio side's feet only while it waits.
    if (!holdAudio()) {
        stopRequested.store(true);
        return;
    }
    std::copy(std::begin(source->markers[0]), std::end(source->markers[0]), std::begin(markers[s]));
    markerCount[s] = std::min<uint64_t>(source->markerCount[0], kMarkers);
    slotStart[s] = source->slotStart[0];
    slotEnd[s] = source->slotEnd[0];
    publishMarkerCount();
    releaseAudio();
}
