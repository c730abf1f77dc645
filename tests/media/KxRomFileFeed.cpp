/*
 * Feeds one block of bytes to three readers: as an instrument file, as a zone list in memory and
 * as a single sample. An instrument or list that is accepted is recorded, read back and recorded
 * again to compare the words, then put through a run of edits. The outcome goes back to the caller
 * in a result, with nothing asserted here. A second entry point builds well-formed instruments and
 * returns their bytes as starting inputs.
 */
#include "KxRomFileFeed.h"

#include "KxChunk.h"
#include "KxLIB.h"
#include "KxRompler.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

namespace kxtest {

// Writes the object twice: the first pass only counts words, the second fills a block of that
// size. The object must therefore write the same amount both times. The words are copied out
// because the chunk is local.
std::vector<std::uint32_t> recordWords(KxChunkableClass& object) {
    KxChunk chunk;
    chunk.countOnly = true;
    object.write(chunk);
    const std::uint32_t n = chunk.pos;
    chunk.allocateWords(n);
    chunk.countOnly = false;
    object.write(chunk);
    return std::vector<std::uint32_t>(chunk.words, chunk.words + n);
}

namespace {

void fillChunk(KxChunk& chunk, const void* data, std::size_t size) {
    chunk.setBytes(data, size);
    chunk.countOnly = false;
}

// Reads, then reads again with skip on a fresh chunk: the same answer and, when
// accepted, the same stopping word.
template <class T>
int readBoth(T& object, const void* data, std::size_t size, bool& skipMatches) {
    // Each read gets its own chunk, because reading moves the position that is compared
    // afterwards.
    KxChunk chunk;
    fillChunk(chunk, data, size);
    const int result = object.read(chunk, false);
    KxChunk again;
    fillChunk(again, data, size);
    T skipper;
    const int skipped = skipper.read(again, true);
    // Skipping is compared only for accepted data. The flag is only ever cleared here, so one flag
    // can gather the outcome of several calls.
    if (result == 1 && (skipped != 1 || again.pos != chunk.pos)) skipMatches = false;
    return result;
}

// Compares the second record with the first and not with the input, so accepted input need not be
// laid out as the writer would do it. The save flag is set on both instruments to make the records
// comparable.
bool instrumentRoundTrips(KxRompler& r) {
    r.setZonesToChunkSave(true);
    const std::vector<std::uint32_t> first = recordWords(r);
    KxRompler back;
    KxChunk chunk;
    fillChunk(chunk, first.data(), first.size() * 4);
    if (back.read(chunk, false) != 1) return false;
    back.setZonesToChunkSave(true);
    return recordWords(back) == first;
}

// Every edit over every zone, with arguments taken from the instrument itself.
void edit(KxRompler& r) {
    // The map has 128 x 128 pointers, which is large for the stack, so it lives on the heap.
    auto map = std::make_unique<KxSampleZone* [][128]>(128);
    r.createMap(reinterpret_cast<KxSampleZone* (*)[128]>(map.get()));
    // -1 and 128 lie just outside the MIDI keys 0 to 127.
    for (int key : {-1, 0, 60, 127, 128}) {
        r.getZoneByKey(key, 64);
        r.getZoneByKey(key);
    }
    for (KxSampleZone* z : r.zones) {
        KxSampleData& s = z->sample;
        s.setLoop(-1, -1);
        // The searches start at the edges: one before the first frame here, one past the last
        // frame next.
        s.prevZero(true, -1);
        s.prevZero(false, s.frames);
        s.nextZero(true, s.frames / 2);
        s.findFirstZeroCross();
    }
    // front() must not be called on an empty list, and an accepted instrument may have no zones.
    if (!r.zones.empty()) r.setLoopAll(r.zones.front());
    r.selectByText("a");
    r.mapEqual();
    r.mapDown();
    r.mapUp();
    r.addZoneRange(-1);
    r.moveZones(3);
    r.crop();
    r.normalize();
    r.multiNormalize();
    r.xfade(4);
    r.cutEnd(1);
    r.cutStart(1);
    for (KxSampleZone* z : r.zones) z->sample.mult(0.5f);
}

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Zones lie side by side, three keys each: zone 1 covers 39 to 41 with root 40. Odd zones differ
// in low velocity, sample rate and loop switch, so neighbours are not alike.
void fillInstrument(KxRompler& r, int zones, bool stereo, int frames) {
    for (int k = 0; k < zones; ++k) {
        KxSampleZone* z = r.addZone(36 + 3 * k, 38 + 3 * k, nullptr);
        z->highKey = 38 + 3 * k;
        z->rootKey = 37 + 3 * k;
        z->lowVel = k % 2 ? 64 : 0;
        z->tune = 0.25f * static_cast<float>(k);
        std::vector<short> l(static_cast<std::size_t>(frames)), rr(static_cast<std::size_t>(frames));
        for (int i = 0; i < frames; ++i) {
            // Runs from -9000 to 9000 plus the zone number, well inside 16 bits, and changes sign
            // often enough to give the zero searches something to find.
            l[static_cast<std::size_t>(i)] = static_cast<short>((i % 7 - 3) * 3000 + k);
            rr[static_cast<std::size_t>(i)] = static_cast<short>(-(i % 5 - 2) * 5000);
        }
        z->sample.load(l.data(), stereo ? rr.data() : nullptr, frames, k % 2 ? 48000.0f : 44100.0f);
        z->sample.name = "zone " + std::to_string(k);
        z->sample.loopStart = frames / 4;
        z->sample.loopEnd = frames - 1;
        z->sample.loopOn = k % 2 == 0;
    }
}

} // namespace

RomFeedResult feedRomBytes(const std::uint8_t* data, std::size_t size, const std::string& folder) {
    RomFeedResult result;
    const std::string path = folder + "/fuzz.kxr";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        // With no bytes fwrite is not called, since data may then be null. The file is closed
        // before loading so that buffered bytes are on disk.
        const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
        std::fclose(f);
        if (ok) {
            KxRompler r;
            result.fileLoaded = r.loadKxRom(path.c_str());
            if (result.fileLoaded) {
                // The round trip comes before the edits, so it judges the instrument as it was
                // loaded.
                if (!instrumentRoundTrips(r)) result.roundTrips = false;
                edit(r);
            }
        }
    }

    KxRompler list;
    // The same bytes are tried again whatever the file reader said, as a list has a different
    // layout.
    result.listResult = readBoth(list, data, size, result.skipMatches);
    if (result.listResult == 1) {
        if (!instrumentRoundTrips(list)) result.roundTrips = false;
        edit(list);
    }

    KxSampleData sample;
    result.sampleResult = readBoth(sample, data, size, result.skipMatches);
    return result;
}

std::vector<RomSeed> romFileSeeds(const std::string& folder) {
    // The preset version is shared state, so it is saved here and put back before returning.
    const int savedVersion = KxLIB::getPresetVersion();
    KxLIB::setPresetVersion(9);
    std::vector<RomSeed> seeds;
    auto addFile = [&](const std::string& name, KxRompler& r) {
        const std::string path = folder + "/" + name;
        // An instrument that cannot be saved adds no seed. The file is removed in either case.
        if (r.saveKxRom(path.c_str())) seeds.push_back({name, readWhole(path)});
        std::remove(path.c_str());
    };
    auto addList = [&](const std::string& name, KxRompler& r) {
        r.setZonesToChunkSave(true);
        const std::vector<std::uint32_t> words = recordWords(r);
        seeds.push_back({name, std::string(reinterpret_cast<const char*>(words.data()), words.size() * 4)});
        // Cleared again so that a later save of the same instrument does not run with the flag
        // set.
        r.setZonesToChunkSave(false);
    };
    {
        KxRompler r;
        fillInstrument(r, 2, true, 9);
        r.romFlag = true;
        addFile("rom_two_zones_stereo_odd.kxr", r);
        addList("list_two_zones_stereo_odd.bin", r);
    }
    {
        KxRompler r;
        fillInstrument(r, 1, false, 64);
        addFile("rom_one_zone_mono.kxr", r);
        addList("list_one_zone_mono.bin", r);
    }
    {
        KxRompler r;
        fillInstrument(r, 12, false, 6);
        addFile("rom_twelve_zones.kxr", r);
    }
    {
        KxRompler r;
        addFile("rom_no_zones.kxr", r);
    }
    {
        KxRompler r;
        fillInstrument(r, 2, false, 4);
        r.zones[1]->sample.writeEmpty = true;
        addFile("rom_written_empty_sample.kxr", r);
        // A zone whose sample refers to a file by path.
        r.zones[0]->sample.path = "/nonexistent/sample.wav";
        r.zones[1]->sample.writeEmpty = false;
        const std::vector<std::uint32_t> words = recordWords(r);
        seeds.push_back({"list_path_sample.bin",
                         std::string(reinterpret_cast<const char*>(words.data()), words.size() * 4)});
    }
    KxLIB::setPresetVersion(savedVersion);
    return seeds;
}

} // namespace kxtest
