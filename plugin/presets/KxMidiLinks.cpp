/*
 * Edits the lists that tie MIDI controllers to parameters and moves them to and from map files.
 * Saving builds a chunk of header and map block; loading checks the header first and then hands
 * the block to readMap. The two removal functions leave spare room in the lists, which
 * captureLearn uses up when it appends a link on the audio thread. Map reading works on local
 * lists, so a block that fails halfway changes nothing for the caller.
 */
#include "KxMidiLinks.h"

#include "KxChunk.h"
#include "KxFileio.h"
#include "KxLIB.h"
#include "KxMessageBox.h"
#include "KxReplaceFile.h"

#include <algorithm>
#include <limits>

namespace
{

// Asked before a value is narrowed to a link's 16-bit fields, where the cast would silently turn
// 65537 into 1.
bool fitsShort(int v)
{
    return v >= std::numeric_limits<short>::min() && v <= std::numeric_limits<short>::max();
}

bool acceptedType(uint32_t type)
{
    return type == KxChunk::kTypePlain || type == KxChunk::kTypeWithDescription ||
           type == KxChunk::kTypeCompressed || type == KxChunk::kTypeCompressedWithDescription;
}

// Runs twice per save, once to count and once to write, so both passes must add the same number of
// words. The order is what loadMapFile expects: length in word 0, version in word 1, type in word
// 4.
void writeMapFile(KxChunk& chunk, const KxLinkLists& links, uint32_t lengthWords)
{
    chunk.addInt(static_cast<int>(lengthWords));
    chunk.addInt(KxLIB::getPresetVersion());
    chunk.addFloat(static_cast<float>(KxMidiLinks::kMapTempo));
    chunk.addFloat(static_cast<float>(KxMidiLinks::kMapSampleRate));
    chunk.addInt(static_cast<int>(KxChunk::kTypePlain));
    KxMidiLinks::writeMap(chunk, links);
}

} // namespace

void KxMidiLinks::writeMap(KxChunk& chunk, const KxLinkLists& links)
{
    chunk.addInt(kMapVersion);
    chunk.addInt(kMapStamp);
    // Stops before the channel-pressure list. The block takes 2 + 128 words plus two per link, so
    // three links make 136.
    for (std::size_t c = 0; c < kControllerCount; ++c) {
        chunk.addInt(static_cast<int>(links[c].size()));
        for (const intshort& link : links[c]) {
            chunk.addInt(link.parameter);
            chunk.addInt(link.subIndex);
        }
    }
}

int KxMidiLinks::readMap(KxChunk& chunk, KxLinkLists& fresh)
{
    const int version = chunk.getInt();
    if (chunk.hasError())
        return kReadBroken;
    if (version > kMapVersion)
        return kReadIgnored;
    const int stamp = chunk.getInt();
    if (chunk.hasError())
        return kReadBroken;
    if (stamp != kMapStamp)
        return kReadIgnored;

    // Older maps store the parameter id alone, of which the low 16 bits count.
    const bool withSubIndex = version >= kMapVersion;
    const uint32_t wordsPerLink = withSubIndex ? 2 : 1;
    // Filled apart from the caller's lists, so that each early return below leaves those
    // untouched.
    std::array<std::vector<intshort>, kControllerCount> lists;
    for (auto& list : lists) {
        // The count is checked against the words left before memory is reserved for it: with 10
        // words remaining, at most 5 links of two words can follow. A damaged count thus cannot
        // ask for a huge list.
        const int n = chunk.getInt();
        if (chunk.hasError() || n < 0 ||
            static_cast<uint64_t>(n) * wordsPerLink > chunk.wordsRemaining())
            return kReadBroken;
        list.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            const int id = chunk.getInt();
            // The cast keeps the low 16 bits, so 65541 is taken as parameter 5, and the sub-index
            // becomes 0. No range check applies to this older form.
            if (!withSubIndex) {
                list.push_back({static_cast<short>(id), 0});
                continue;
            }
            const int sub = chunk.getInt();
            if (!fitsShort(id) || !fitsShort(sub))
                return kReadBroken;
            list.push_back({static_cast<short>(id), static_cast<short>(sub)});
        }
    }
    if (chunk.hasError())
        return kReadBroken;
    // Moves 128 lists onto the first 128 entries; the pressure list behind them keeps its links.
    std::move(lists.begin(), lists.end(), fresh.begin());
    return kReadOk;
}

void KxMidiLinks::removeLinks(KxLinkLists& links, long parameter, long subIndex)
{
    for (std::size_t c = 0; c < kControllerCount; ++c) {
        std::erase_if(links[c], [&](const intshort& link) {
            return link.parameter == parameter && (subIndex < 0 || link.subIndex == subIndex);
        });
    }
    // Unlike the controller lists, this one gives up a single link at most, and the sub-index is
    // not compared.
    std::vector<intshort>& pressure = links[kPressureLinks];
    const auto first = std::find_if(pressure.begin(), pressure.end(),
                                    [&](const intshort& link) { return link.parameter == parameter; });
    if (first != pressure.end())
        pressure.erase(first);
    // The editor clears a parameter's links before it arms a learn: every list keeps room
    // for the one link the audio thread may then append, so that append never allocates.
    for (std::vector<intshort>& list : links)
        list.reserve(list.size() + 1);
}

// A negative sub-index is no wildcard here, as it is in removeLinks; it matches only a link that
// stores that very number.
int KxMidiLinks::removeControllerLinks(KxLinkLists& links, long parameter, long subIndex)
{
    int removed = 0;
    for (std::size_t c = 0; c < kControllerCount; ++c)
        removed += static_cast<int>(std::erase_if(links[c], [&](const intshort& link) {
            return link.parameter == parameter && link.subIndex == subIndex;
        }));
    for (std::vector<intshort>& list : links)
        list.reserve(list.size() + 1);
    return removed;
}

// Searches upwards, so a parameter linked to controllers 7 and 74 answers 7.
int KxMidiLinks::firstController(const KxLinkLists& links, long parameter, long subIndex)
{
    for (std::size_t c = 0; c < kControllerCount; ++c)
        for (const intshort& link : links[c])
            if (link.parameter == parameter && link.subIndex == subIndex)
                return static_cast<int>(c);
    return -1;
}

bool KxMidiLinks::captureLearn(std::vector<intshort>& list, std::atomic<int64_t>& learnParameter,
                               const std::atomic<int32_t>& learnSubIndex)
{
    int64_t parameter = learnParameter.load();
    if (parameter < 0)
        return false;
    // Read before the request is withdrawn, while the parameter loaded above still stands for it.
    const int32_t subIndex = learnSubIndex.load();
    // Succeeds only if the parameter is still the one loaded above. If the editor has set another
    // meanwhile, nothing is linked and the new request stays.
    if (!learnParameter.compare_exchange_strong(parameter, -1))
        return false;
    // Comes after the withdrawal, so a request that cannot be stored is dropped and not tried
    // again on every event.
    if (parameter > std::numeric_limits<short>::max() || !fitsShort(subIndex))
        return false;
    list.push_back({static_cast<short>(parameter), static_cast<short>(subIndex)});
    return true;
}

bool KxMidiLinks::saveMapFile(const char* path, const KxLinkLists& links)
{
    if (path == nullptr)
        return false;
    // This first pass stores nothing; its end position is the file length in words, header
    // included, which the second pass needs for its first word.
    KxChunk counter;
    writeMapFile(counter, links, 0);
    const uint32_t lengthWords = counter.pos;

    KxChunk chunk;
    chunk.allocateWords(lengthWords);
    chunk.countOnly = false;
    writeMapFile(chunk, links, lengthWords);

    KxFileio io;
    // Both passes must agree on the length. If they do not, the test below stops before the write,
    // so no file is touched, and the notice carries no refusal text.
    const bool built = !chunk.hasError() && chunk.pos == lengthWords;
    if (!built || io.writetopath(path, chunk.words, static_cast<long>(lengthWords) * 4) != 1) {
        // Where the file was refused for whose it is, the notice says so.
        KxMSGBOX("saving cc map to %s failed%s", path, built ? replacementRefusal().c_str() : "");
        return false;
    }
    return true;
}

int KxMidiLinks::loadMapFile(const char* path, KxLinkLists& fresh)
{
    if (path == nullptr)
        return kReadBroken;
    KxFileio io;
    const long fileBytes = io.getFileSizeInBytes(path);
    uint32_t header[KxChunk::kHeaderWords] = {};
    // The size is tested first, so a file too short for a header is never read, and the type is
    // looked at only after a successful read.
    if (fileBytes < static_cast<long>(sizeof header) ||
        io.readfrompath(path, header, sizeof header) != 1 || !acceptedType(header[4])) {
        KxMSGBOX("\t This is no valid %s format!", KxLIB::getApplicationName());
        return kReadBroken;
    }
    if (static_cast<int32_t>(header[1]) > KxLIB::getPresetVersion()) {
        KxMSGBOX("midi map was written with a newer version of %s", "Zelvatrem");
        return kReadIgnored;
    }
    const uint32_t lengthWords = header[0];
    // The lower bound matters because reading starts just behind the header. The product is formed
    // in 64 bits: 1073741825 words times 4 would wrap to 4 in 32 bits and pass.
    if (lengthWords < KxChunk::kHeaderWords ||
        static_cast<uint64_t>(lengthWords) * 4 > static_cast<uint64_t>(fileBytes)) {
        KxMSGBOX("\t This is no valid %s format!", KxLIB::getApplicationName());
        return kReadBroken;
    }
    KxChunk chunk;
    chunk.allocateWords(lengthWords);
    if (io.readfrompath(path, chunk.words, static_cast<long>(lengthWords) * 4) != 1)
        return kReadBroken;
    chunk.limitTo(lengthWords);
    // The whole file was read again from its start, so the header words are skipped here; limitTo
    // has already set the end to the claimed length.
    chunk.pos = KxChunk::kHeaderWords;
    return readMap(chunk, fresh);
}
