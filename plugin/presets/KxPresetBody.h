// The preset chunk body: the one stored form of the sound state, shared by preset files,
// per-effect snapshots, the host state, the in-memory program copy and whole-state undo.
// This file holds the body's words and its writer; the reader is KxPresetReader.
#pragma once

#include "KxMidiLinks.h"
#include "KxParameterTable.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class KxChunk;
class KxParameterObject;
class KxPresetDescription;

namespace KxPresetWords
{
constexpr int kFormat = 1;             // the only body format readers accept
constexpr int kRevision = 9;           // body revision this writer produces
constexpr int kProductCode = 110108;   // carried from revision 2 on
constexpr int kEndRecords = -1;
constexpr int kEndController = -2;
constexpr int kEndControllers = -3;
constexpr int kEndPressure = -4;
constexpr int kExtrasRevision = 22;
constexpr int kEndMarker = 2620001;
constexpr int kTrailerString = 2620000; // inside a trailer: a string follows
constexpr int kLegacyBlock = 66;
constexpr int kLegacyBlockEnd = 670000;
constexpr int kMouseAreaVersion = 11;
constexpr std::size_t kLayerCount = KxParameterTable::kLayerCount;
} // namespace KxPresetWords

// What a body carries besides the parameter records. The writer works from a copy taken in
// one piece, so that both of its passes see the same links and names even while the audio
// thread learns a new link.
struct KxPresetExtras
{
    KxLinkLists links;
    std::array<std::string, KxPresetWords::kLayerCount> names;
    int program = 0;
    std::uint64_t bank = 0;
};

class KxPresetWriter
{
public:
    // The records of the layer's list, in list order, and the extras to write. Both are
    // only read, and must outlive the writer.
    KxPresetWriter(const std::vector<KxParameterObject*>& records, const KxPresetExtras& extras);

    // [main thread] Fills chunk with the whole body of layer (0 to 14) in two passes, the
    // header tempo and sample rate given; a description adds its block and the matching type.
    // The chunk must be in counting mode with its cursor at 0. Afterwards it owns a buffer of
    // exactly the counted words, and its cursor stands at the end. Never writes past the count.
    void save(KxChunk& chunk, int layer, const KxPresetDescription* description, float tempo,
              float sampleRate);

    // One pass: in counting mode it only moves the cursor, otherwise it writes.
    void saveToChunk(KxChunk& chunk, int layer, const KxPresetDescription* description);

private:
    void writeRecords(KxChunk& chunk, bool counting);
    void writeWholePresetExtras(KxChunk& chunk);
    void writeSnapshotExtras(KxChunk& chunk, int layer);

    const std::vector<KxParameterObject*>& records;
    const KxPresetExtras& extras;
};
