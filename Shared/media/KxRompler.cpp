// The instrument's zone list in chunks and in ROM files.
#include "KxRompler.h"

#include "KxChunk.h"
#include "KxMessageBox.h"
#include "KxPaths.h"
#include "KxStreamChunk.h"

#include <algorithm>

namespace {

// The smallest zone record: seven zone words and a sample record of the oldest
// layout without frames (five words). A zone count is bounded by the words left.
constexpr uint32_t kMinZoneWords = 12;

// The lists own their zones through raw pointers, so dropping an entry without delete would leak
// it.
void deleteAll(std::vector<KxSampleZone*>& list) {
    for (KxSampleZone* z : list) delete z;
    list.clear();
}

} // namespace

KxRompler::~KxRompler() { clear(); }

void KxRompler::clear() { deleteAll(zones); }

// On failure the zones read so far are deleted and out is empty, so callers have nothing to clean
// up. A count below 1 is a valid empty list.
int KxRompler::readZones(KxChunk& chunk, bool skip, std::vector<KxSampleZone*>& out) {
    const int count = chunk.getInt();
    if (chunk.hasError()) return kReadBadElement;
    if (count < 1) return kReadOk;
    // With 36 words left, at most 3 zones are accepted. Dividing the words left, instead of
    // multiplying the count, cannot overflow.
    if (static_cast<uint32_t>(count) > chunk.wordsRemaining() / kMinZoneWords) return kReadBadElement;
    for (int i = 0; i < count; ++i) {
        auto* zone = new KxSampleZone;
        const int result = zone->read(chunk, skip);
        if (result == kReadBadElement || chunk.hasError()) {
            delete zone;
            deleteAll(out);
            return kReadBadElement;
        }
        if (result != kReadOk) KxMSGBOX("TODO CHUNK ERROR");
        // Even a skipped zone is read in full, since that is what moves the chunk on to the next
        // one.
        if (skip) delete zone;
        else out.push_back(zone);
    }
    return kReadOk;
}

int KxRompler::loadKxRom(KxChunk& chunk, bool skip) {
    std::vector<KxSampleZone*> fresh;
    const int result = readZones(chunk, skip, fresh);
    if (result == kReadOk && !skip) {
        // The chunk's tempo doubles as the ROM mark: exactly 1 means set. saveKxRom to a file
        // writes 1 or 0 there.
        romFlag = chunk.tempo == 1.0f;
        zones.insert(zones.end(), fresh.begin(), fresh.end());
    }
    return result;
}

int KxRompler::read(KxChunk& chunk, bool skip) {
    if (skip) return loadKxRom(chunk, true);
    std::vector<KxSampleZone*> fresh;
    const int result = readZones(chunk, false, fresh);
    if (result == kReadOk) {
        romFlag = chunk.tempo == 1.0f;
        // Must come before the move, which would drop the old pointers without deleting their
        // zones.
        clear();
        zones = std::move(fresh);
    }
    return result;
}

// The count goes first, because readZones needs it to know how many records follow.
void KxRompler::saveKxRom(KxChunk& chunk) {
    chunk.addInt(static_cast<int>(zones.size()));
    for (KxSampleZone* z : zones) z->write(chunk);
}

void KxRompler::write(KxChunk& chunk) { saveKxRom(chunk); }

void KxRompler::setZonesToChunkSave(bool embed) {
    for (KxSampleZone* z : zones) z->sample.embedded = embed;
}

bool KxRompler::loadKxRom(const char* path) {
    bool ok = false;
    std::vector<KxSampleZone*> fresh;
    {
        KxStreamChunk chunk;
        // Any value but 1 would do for romFlag: it can then become true only if loading sets the
        // tempo to 1.
        chunk.tempo = 120.0f;
        chunk.sampleRate = 44100.0f;
        if (chunk.LoadFromFile(path) && readZones(chunk, false, fresh) == kReadOk) {
            romFlag = chunk.tempo == 1.0f;
            ok = true;
        }
    }
    if (!ok) {
        KxMSGBOX("loading ROM file from %s failed", path != nullptr ? path : "");
        return false;
    }
    clear();
    zones = std::move(fresh);
    name = getFileNameWithoutExtension(path);
    return true;
}

bool KxRompler::saveKxRom(const char* path) {
    // Comes before the count, since a sample's form decides how many words it takes, and the
    // counting pass and the real one must agree.
    setZonesToChunkSave(true);
    // The words the file must hold: the header and the zone list, counted.
    KxChunk counter;
    counter.countOnly = true;
    saveKxRom(counter);
    const uint64_t words = KxChunk::kHeaderWords + static_cast<uint64_t>(counter.pos);

    bool ok = false;
    {
        KxStreamChunk chunk;
        chunk.tempo = romFlag ? 1.0f : 0.0f;
        chunk.sampleRate = 44100.0f;
        if (chunk.WriteToFile(path, false)) {
            // A word is four bytes, so 100 counted words need a file of 400. finish is not called
            // when the sizes differ.
            saveKxRom(chunk);
            // A file short of the counted words is never put in place.
            ok = static_cast<uint64_t>(chunk.file.getSize()) == words * 4 && chunk.finish();
        }
    }
    // Runs after success and failure alike, and turns embedding off for every zone, whatever was
    // set before the call.
    setZonesToChunkSave(false);
    return ok;
}
