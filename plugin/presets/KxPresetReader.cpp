/*
 * Loads a preset body in two stages. The parse stage walks the words, checks them and collects
 * records, links, names and extras in the reader's members, with objects reading in skip mode; the
 * host's parameters, links and names are still untouched. Only when the whole body has been
 * accepted does the apply stage take the engine lock and hand the collected data over. Objects are
 * then read a second time from the same chunk, so it must stay unchanged between the stages. The
 * body revision and the extras revision decide which words are expected.
 */
#include "KxPresetReader.h"

#include "KxChunk.h"
#include "KxChunkableClass.h"
#include "KxCompression.h"
#include "KxLIB.h"
#include "KxMemoryManager.h"
#include "KxMessageBox.h"
#include "KxMouseAreaChunk.h"
#include "KxParameterModel.h"
#include "KxPresetDescription.h"
#include "KxRelaxed.h"
#include "KxPresetHost.h"
#include "KxSystemInfo.h"
#include "KxTable.h"

#include <algorithm>

using namespace KxPresetWords;

namespace
{
constexpr const char* kNoValidFormat = "\t This is no valid %s format!";
constexpr int kKindTable = 4;
constexpr int kKindMouseArea = 6;
constexpr int kKindButtonLine = 8;

// One word, when the body still holds one.
bool nextWord(KxChunk& chunk, int& value)
{
    value = chunk.getInt();
    return !chunk.hasError();
}

bool nextString(KxChunk& chunk, std::string& text)
{
    chunk.getString(text);
    return !chunk.hasError();
}

bool isCompressed(std::uint32_t type)
{
    return type == KxChunk::kTypeCompressed || type == KxChunk::kTypeCompressedWithDescription;
}

bool hasDescription(std::uint32_t type)
{
    return type == KxChunk::kTypeWithDescription || type == KxChunk::kTypeCompressedWithDescription;
}
} // namespace

KxPresetReader::KxPresetReader(KxPresetHost& host_) : host(host_) {}

bool KxPresetReader::load(KxChunk& chunk, int layer, bool recallAll, bool quiet, bool noWait, bool locateFolders,
                          std::int32_t loadedRequest)
{
    if (layer < 0 || static_cast<std::size_t>(layer) >= kLayerCount)
        return false;
    if (!chunk.readHeader(quiet))
        return false;
    if (host.exportRunning->load())
        return false;
    bool idle = false;
    // A second load during a running one is refused, not queued. Past this line there must be no
    // early return: the flag is cleared at the end, and left set it would refuse later loads.
    if (!host.loading->compare_exchange_strong(idle, true))
        return false;

    std::lock_guard<std::recursive_mutex> guard(*host.presetMutex);
    const std::int32_t requestedAtStart =
        loadedRequest == KxPresetHost::kRequestAtStart ? host.requestedProgram->load() : loadedRequest;
    host.wake();

    bool ok = false;
    switch (openBody(chunk)) {
    case Opened::Ok:
        ok = parse(chunk, layer, recallAll);
        if (!ok && !quiet)
            KxMSGBOX(kNoValidFormat, KxLIB::getApplicationName());
        break;
    case Opened::Invalid:
        if (!quiet)
            KxMSGBOX(kNoValidFormat, KxLIB::getApplicationName());
        break;
    case Opened::WrongFormat:
        if (!quiet)
            MBREAKT("wrong plugin version");
        break;
    case Opened::NotOurs:
        if (!quiet)
            KxMSGBOX("This is not a %s file", host.productName);
        break;
    }
    if (ok) {
        apply(chunk, layer, recallAll, noWait, locateFolders);
        // A program change that arrived during the load stays requested.
        std::int32_t unchanged = requestedAtStart;
        // If program 5 was requested at the start and still is, it becomes -1; if 7 has come in
        // since, the exchange fails and 7 stays.
        host.requestedProgram->compare_exchange_strong(unchanged, -1);
    }
    host.loading->store(false);
    return ok;
}

KxPresetReader::Opened KxPresetReader::openBody(KxChunk& chunk)
{
    if (hasDescription(chunk.type)) {
        KxPresetDescription discarded;
        discarded.getFromChunk(chunk, false);
        if (chunk.hasError())
            return Opened::Invalid;
    }
    if (isCompressed(chunk.type)) {
        // The announced size must be whole words; the inflate itself refuses more than
        // 16 MiB and any stream that does not give exactly that many bytes.
        if (chunk.wordsRemaining() < 1 || chunk.words[chunk.pos] % 4 != 0)
            return Opened::Invalid;
        if (!inflateCompressedBody(chunk))
            return Opened::Invalid;
        chunk.length = chunk.capacityWords();
    }
    int start = 0;
    int format = 0;
    // start is read to get past it. revision goes to a member, as parseLink and parseTail depend
    // on it.
    if (!nextWord(chunk, start) || !nextWord(chunk, format) || !nextWord(chunk, revision))
        return Opened::Invalid;
    if (format != kFormat)
        return Opened::WrongFormat;
    if (revision <= 0)
        return Opened::NotOurs;
    // Revision 1 has no product code, so the word after the revision is already the first record
    // id.
    if (revision >= 2) {
        int code = 0;
        if (!nextWord(chunk, code))
            return Opened::Invalid;
        if (code != kProductCode)
            return Opened::NotOurs;
    }
    return Opened::Ok;
}

bool KxPresetReader::parse(KxChunk& chunk, int layer, bool recallAll)
{
    // The sections are read in stored order, each starting where the one before left the cursor. A
    // snapshot has no controller links, and the first failure ends the parse.
    return parseRecords(chunk, layer, recallAll) && (layer != 0 || parseLinks(chunk)) &&
           parseNames(chunk, layer) && parseExtras(chunk, layer) && parseTail(chunk);
}

bool KxPresetReader::parseRecords(KxChunk& chunk, int layer, bool recallAll)
{
    const std::vector<KxParameterObject*>& list = host.model->layerParameters[static_cast<std::size_t>(layer)];
    std::size_t expected = 0; // the element after the one found last: a hit for bodies in list order
    for (;;) {
        int snapId = 0;
        if (!nextWord(chunk, snapId))
            return false;
        if (snapId == kEndRecords)
            return true;

        KxParameterObject* parameter = nullptr;
        // With list ids 10, 20, 30 and a body of 10, 30, the first matches at index 0 and moves
        // expected to 1; 30 is not at 1, so the search finds index 2 and expected becomes 3. An id
        // not in the list leaves parameter null and expected unchanged.
        if (expected < list.size() && list[expected]->snapId == snapId) {
            parameter = list[expected++];
        } else {
            const auto found = std::find_if(list.begin(), list.end(),
                                            [snapId](const KxParameterObject* p) { return p->snapId == snapId; });
            if (found != list.end()) {
                parameter = *found;
                expected = static_cast<std::size_t>(found - list.begin()) + 1;
            }
        }
        // In a whole preset without recallAll a locked parameter is treated like an unknown id:
        // its record is read past.
        if (parameter && parameter->lock && *parameter->lock != 0.0f && layer == 0 && !recallAll)
            parameter = nullptr;

        int size = 0;
        if (!nextWord(chunk, size) || size < 1 || static_cast<std::uint32_t>(size) > chunk.wordsRemaining())
            return false;
        Record record;
        record.start = chunk.pos;
        record.size = static_cast<std::uint32_t>(size);
        if (!parameter || !parameter->object) {
            // One float is taken whatever the size says; a size of 3 has its other two words
            // skipped below.
            record.value = chunk.getFloat();
            record.parameter = parameter;
            record.applyValue = parameter && (!parameter->registryBacked || recallAll);
        } else {
            // The object reads its own chunk once without applying it, so that a damaged one
            // refuses the load before anything has changed.
            record.parameter = parameter;
            record.objectSkip = parameter->registryBacked && !recallAll;
            int result = 0;
            // Skip mode is used here even for records that will be applied; kReadBadElement
            // refuses the load, other results pass.
            if (!readObjectWithin(chunk, record, true, result) || result == KxChunkableClass::kReadBadElement)
                return false;
        }
        // The cursor follows the stored size, not what was read, so a record of another length
        // cannot shift the next one.
        chunk.pos = record.start + record.size;
        if (record.parameter)
            records.push_back(record);
    }
}

bool KxPresetReader::readObjectWithin(KxChunk& chunk, const Record& record, bool skip, int& result)
{
    // The object sees only its own words.
    const std::uint32_t end = chunk.pos + chunk.wordsRemaining();
    // end is the former limit as an absolute position, taken before the cursor moves, so it can be
    // put back afterwards.
    chunk.pos = record.start;
    chunk.limitTo(record.start + record.size);
    result = record.parameter->object->read(chunk, skip);
    const bool ok = !chunk.hasError();
    // The error belongs to this record; left set, it would make the next nextWord fail.
    chunk.clearError();
    chunk.limitTo(end);
    chunk.pos = record.start + record.size;
    return ok;
}

bool KxPresetReader::parseLink(KxChunk& chunk, intshort& link)
{
    int parameter = 0;
    int subIndex = 0;
    // Before revision 3 a link is one word and subIndex stays 0.
    if (!nextWord(chunk, parameter) || (revision >= 3 && !nextWord(chunk, subIndex)))
        return false;
    // The low 16 bits are kept with their sign: -1 and 65535 both give -1, 65537 gives 1.
    link.parameter = static_cast<short>(static_cast<std::uint16_t>(parameter));
    link.subIndex = static_cast<short>(static_cast<std::uint16_t>(subIndex));
    return true;
}

bool KxPresetReader::parseLinks(KxChunk& chunk)
{
    for (;;) {
        int controller = 0;
        if (!nextWord(chunk, controller))
            return false;
        if (controller == kEndControllers)
            return true;
        for (;;) {
            int first = 0;
            if (!nextWord(chunk, first))
                return false;
            if (first == kEndController)
                break;
            // The word was the link's parameter, so it is given back for parseLink to read.
            chunk.stepBack();
            intshort link{};
            if (!parseLink(chunk, link))
                return false;
            // There are 128 controller lists; a damaged number is read past.
            if (controller >= 0 && static_cast<std::size_t>(controller) < kControllerCount)
                controllerLinks.emplace_back(controller, link);
        }
    }
}

bool KxPresetReader::parseNames(KxChunk& chunk, int layer)
{
    int count = 1;
    if (layer == 0 && !nextWord(chunk, count))
        return false;
    // The clamp keeps the index first + i in apply inside layerPresetNames: a count of 20 reads 15
    // names, a negative one none.
    count = std::clamp(count, 0, static_cast<int>(kLayerCount));
    for (int i = 0; i < count; ++i) {
        std::string name;
        if (!nextString(chunk, name))
            return false;
        names.push_back(std::move(name));
    }
    return true;
}

bool KxPresetReader::parseExtras(KxChunk& chunk, int layer)
{
    if (!nextWord(chunk, extrasRevision))
        return false;
    const int w = extrasRevision;
    if (layer == 0 && w >= 10 && w <= 22) {
        hasProgram = true;
        int storedBank = 0;
        if (!nextWord(chunk, program) || (w >= 11 && !nextWord(chunk, storedBank)))
            return false;
        // Widened without sign: a stored -1 becomes bank 4294967295, not a 64-bit value of all
        // ones.
        bank = static_cast<std::uint32_t>(storedBank);
    }
    if (layer == 0 && w >= 14) {
        int count = 0;
        if (!nextWord(chunk, count) || count < 0)
            return false;
        const std::uint64_t wordsPerLink = revision >= 3 ? 2 : 1;
        // Checked before the loop, in 64 bits: 10 links of revision 3 need 20 words still present.
        if (static_cast<std::uint64_t>(count) * wordsPerLink > chunk.wordsRemaining())
            return false;
        hasPressure = true;
        for (int i = 0; i < count; ++i) {
            intshort link{};
            if (!parseLink(chunk, link))
                return false;
            pressureLinks.push_back(link);
        }
        int closing = 0;
        if (!nextWord(chunk, closing))
            return false;
    }
    if (w >= 15) {
        int ignored = 0;
        if (!nextWord(chunk, ignored) || !nextWord(chunk, ignored))
            return false;
    }
    return true;
}

bool KxPresetReader::parseTail(KxChunk& chunk)
{
    int w = extrasRevision;
    if (chunk.wordsRemaining() > 0) {
        if (chunk.getInt() == kLegacyBlock) {
            bool closed = false;
            while (!closed && chunk.wordsRemaining() > 0)
                closed = chunk.getInt() == kLegacyBlockEnd;
            // An unclosed block has used up the body. w = 0 then drops the extras-revision tests,
            // so a body below revision 6 still passes, while a later one fails for lack of an end
            // marker.
            if (!closed)
                w = 0;
        } else {
            chunk.stepBack();
        }
    }
    std::string ignored;
    if (w >= 16 && w <= 21 && !nextString(chunk, ignored))
        return false;
    // Unknown words are passed over until the end marker. A string is read as one, so that its
    // characters are not tested as words.
    if (w >= 20 || revision >= 6) {
        for (;;) {
            int word = 0;
            if (!nextWord(chunk, word))
                return false;
            if (word == kEndMarker)
                break;
            if (word == kTrailerString && !nextString(chunk, ignored))
                return false;
        }
    }
    return true;
}

void KxPresetReader::apply(KxChunk& chunk, int layer, bool recallAll, bool noWait, bool locateFolders)
{
    host.lockEngine(!noWait);

    // Resets come before the records, so a parameter missing from the body ends at its reset value
    // and one present overrides it.
    for (KxParameterObject* reset : host.model->resetParameters) {
        if (reset->resetLayer != layer)
            continue;
        if (reset->object)
            reset->object->reset(reset->resetValue);
        else
            host.setParameter(reset->paramId, reset->resetValue);
    }
    applyRecords(chunk);

    const bool replaceLinks = *host.isolateLinks == 0.0f || recallAll;
    if (layer == 0)
        applyLinks(replaceLinks);

    auto& layerNames = host.model->layerPresetNames;
    const std::size_t first = layer == 0 ? 0 : static_cast<std::size_t>(layer);
    for (std::size_t i = 0; i < names.size(); ++i)
        layerNames[first + i] = names[i];
    if (locateFolders)
        for (std::size_t i = 0; i < names.size(); ++i)
            host.locateFolder(static_cast<int>(first + i), names[i]);

    if (layer == 0) {
        // Programs of extras revisions 10 to 12 are parsed but not made current.
        if (hasProgram && recallAll && extrasRevision >= 13)
            host.recallProgram(program, bank);
        if (hasPressure)
            applyPressure(replaceLinks);
    }

    // No effect replays audio from before the load.
    host.memory->resetMemory();
    // Host MIDI may be queued meanwhile: its intake reads the count on the host's audio thread.
    if (!noWait)
        kxr::put(host.context->tickCounter, host.context->tickLengthInt);
    if (*host.allNotesOffAfterLoad)
        host.allNotesOff();

    host.unlockEngine();
    host.updateDisplay();
}

void KxPresetReader::applyRecords(KxChunk& chunk)
{
    for (const Record& record : records) {
        KxParameterObject& parameter = *record.parameter;
        if (!parameter.object) {
            if (!record.applyValue)
                continue;
            // A value the filter refuses is dropped, and the parameter keeps what it had after the
            // resets.
            if (parameter.valueFilter && !parameter.valueFilter->accepts(record.value))
                continue;
            host.setParameter(parameter.paramId, record.value);
            continue;
        }
        int result = 0;
        // The second read applies the words unless objectSkip is set; the result needs no test
        // because the parse read has judged the same words.
        readObjectWithin(chunk, record, record.objectSkip, result);
        followUp(parameter);
    }
}

void KxPresetReader::followUp(KxParameterObject& parameter)
{
    // The kind decides the static_cast below, so each number must belong to that class; 6 is
    // KxMouseAreaChunk::kKind.
    switch (parameter.object->kind) {
    case kKindTable:
        // The float after the bound one receives the step count.
        if (parameter.value)
            parameter.value[1] = static_cast<float>(static_cast<KxTable*>(parameter.object)->size);
        break;
    case kKindMouseArea:
        host.setParameter(parameter.paramId, static_cast<KxMouseAreaChunk*>(parameter.object)->thirdValue());
        break;
    case kKindButtonLine:
        host.setParameter(parameter.paramId, -1.0f);
        break;
    default:
        break;
    }
}

void KxPresetReader::applyLinks(bool replace)
{
    KxLinkLists& links = *host.links;
    // Clearing and filling are bracketed separately, so a replacing load adds 2 to linkChanges and
    // a keeping one adds 1. The loops cover the controller lists; pressure links are left to
    // applyPressure.
    if (replace) {
        host.midiMapEditing->store(true);
        for (std::size_t c = 0; c < kControllerCount; ++c)
            links[c].clear();
        host.linkChanges->fetch_add(1);
        host.midiMapEditing->store(false);
    }
    host.midiMapEditing->store(true);
    // parseLinks let in controllers below kControllerCount alone, so the index needs no check
    // here.
    if (replace)
        for (const auto& [controller, link] : controllerLinks)
            links[static_cast<std::size_t>(controller)].push_back(link);
    host.linkChanges->fetch_add(1);
    host.midiMapEditing->store(false);
}

// Bodies with extras before revision 14 have no pressure list and do not get here, so the existing
// one stays.
void KxPresetReader::applyPressure(bool replace)
{
    if (!replace)
        return;
    std::vector<intshort>& pressure = (*host.links)[kPressureLinks];
    host.midiMapEditing->store(true);
    pressure = pressureLinks;
    host.linkChanges->fetch_add(1);
    host.midiMapEditing->store(false);
}
