/*
 * Turns the records of one layer and a copy of the extras into the words of a preset body. The
 * same code runs twice: a counting pass moves the cursor to learn the size, then a writing pass
 * fills a buffer of that size. Both passes must therefore take the same branches over the same
 * data. A body is the header, an optional description, four lead words, the records, and the
 * extras of a whole preset or a snapshot.
 */
#include "KxPresetBody.h"

#include "KxChunk.h"
#include "KxChunkableClass.h"
#include "KxLIB.h"
#include "KxParameterObject.h"
#include "KxPresetDescription.h"
#include "KxRelaxed.h"

using namespace KxPresetWords;

KxPresetWriter::KxPresetWriter(const std::vector<KxParameterObject*>& records_, const KxPresetExtras& extras_)
    : records(records_), extras(extras_)
{
}

void KxPresetWriter::save(KxChunk& chunk, int layer, const KxPresetDescription* description, float tempo,
                          float sampleRate)
{
    chunk.tempo = tempo;
    chunk.sampleRate = sampleRate;
    chunk.countOnly = true;
    chunk.pos = 0;
    saveToChunk(chunk, layer, description);

    // The cursor after the counting pass is the total size in words, header included.
    const std::uint32_t count = chunk.pos;
    chunk.countOnly = false;
    chunk.allocateWords(count);
    saveToChunk(chunk, layer, description);
}

void KxPresetWriter::saveToChunk(KxChunk& chunk, int layer, const KxPresetDescription* description)
{
    const bool counting = chunk.countOnly;
    if (counting) {
        // The version is set while counting and written by the second pass, so a caller running
        // the passes itself must count first.
        chunk.presetVersion = KxLIB::getPresetVersion();
        chunk.pos += KxChunk::kHeaderWords;
    } else {
        // The buffer holds exactly what the counting pass counted.
        const std::uint32_t length = chunk.capacityWords();
        chunk.pos = 0;
        chunk.addInt(static_cast<int>(length));
        chunk.addInt(chunk.presetVersion);
        chunk.addFloat(chunk.tempo);
        chunk.addFloat(chunk.sampleRate);
        chunk.addInt(static_cast<int>(description ? KxChunk::kTypeWithDescription : KxChunk::kTypePlain));
    }
    if (description)
        description->addToChunk(chunk);

    // This word holds its own position: 5 when no description follows the five header words.
    chunk.addInt(static_cast<int>(chunk.pos));
    chunk.addInt(kFormat);
    chunk.addInt(kRevision);
    chunk.addInt(kProductCode);
    writeRecords(chunk, counting);
    chunk.addInt(kEndRecords);

    if (layer == 0)
        writeWholePresetExtras(chunk);
    else
        writeSnapshotExtras(chunk, layer);
}

void KxPresetWriter::writeRecords(KxChunk& chunk, bool counting)
{
    for (KxParameterObject* record : records) {
        chunk.addInt(record->snapId);
        if (record->object) {
            if (counting)
                record->object->prepareWrite();
            // The size goes before the object's words, so a scratch chunk measures it first. A
            // mouse area with seven bound floats gives magic, count and 7 floats, size 9; a reader
            // that does not know the id skips those 9 words.
            KxChunk measure;
            record->object->write(measure);
            chunk.addInt(static_cast<int>(measure.pos));
            record->object->write(chunk);
        } else {
            chunk.addInt(1);
            // The bound floats change under automation while a state is saved.
            chunk.addFloat(record->value ? kxr::get(*record->value) : 0.0f);
        }
    }
}

namespace
{
void addLink(KxChunk& chunk, const intshort& link)
{
    // Each 16-bit half widened with its sign.
    chunk.addInt(static_cast<int>(link.parameter));
    chunk.addInt(static_cast<int>(link.subIndex));
}
} // namespace

void KxPresetWriter::writeWholePresetExtras(KxChunk& chunk)
{
    // A controller without links leaves no words. Controller 7 with one link (300, 0) gives 7,
    // 300, 0, -2, and -3 closes the section.
    for (std::size_t c = 0; c < kControllerCount; ++c) {
        const std::vector<intshort>& list = extras.links[c];
        if (list.empty())
            continue;
        chunk.addInt(static_cast<int>(c));
        for (const intshort& link : list)
            addLink(chunk, link);
        chunk.addInt(kEndController);
    }
    chunk.addInt(kEndControllers);

    chunk.addInt(static_cast<int>(kLayerCount));
    for (const std::string& name : extras.names)
        chunk.addString(name.c_str());

    chunk.addInt(kExtrasRevision);
    chunk.addInt(extras.program);
    // The body keeps the low 32 bits of the bank.
    chunk.addInt(static_cast<int>(static_cast<std::uint32_t>(extras.bank)));

    const std::vector<intshort>& pressure = extras.links[kPressureLinks];
    chunk.addInt(static_cast<int>(pressure.size()));
    for (const intshort& link : pressure)
        addLink(chunk, link);
    chunk.addInt(kEndPressure);

    // The reader takes two words here from extras revision 15 on and drops them.
    chunk.addInt(0);
    chunk.addInt(0);
    chunk.addInt(kEndMarker);
}

void KxPresetWriter::writeSnapshotExtras(KxChunk& chunk, int layer)
{
    const bool known = layer >= 0 && static_cast<std::size_t>(layer) < kLayerCount;
    chunk.addString(known ? extras.names[static_cast<std::size_t>(layer)].c_str() : "");
    chunk.addInt(kExtrasRevision);
    chunk.addInt(0);
    chunk.addInt(0);
    chunk.addInt(kEndMarker);
}
