// One input of the ROM file fuzz target, shared with the tests that replay its
// seeds: the bytes are loaded as a ROM file, read as a zone list and as a lone
// sample record from a chunk (each also with skip), and what is accepted is
// written back, read again and edited, so any access outside a buffer shows
// under the sanitizers. The seeds are files and zone lists our own writers make.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class KxChunkableClass;

namespace kxtest {

// [main thread] The words object.write() produces (a counting pass, then the real one).
std::vector<std::uint32_t> recordWords(KxChunkableClass& object);

struct RomFeedResult {
    bool fileLoaded = false;
    int listResult = 0;   // the zone list read from a chunk
    int sampleResult = 0; // the sample record read from a chunk
    // False when a skipping read of an accepted list or record stopped elsewhere
    // than the reading form.
    bool skipMatches = true;
    // False when an accepted instrument, written and read again, wrote other words.
    bool roundTrips = true;
};

// [main thread] folder must exist; the file "fuzz.kxr" in it is overwritten.
// Notices are recorded as usual; the caller clears them.
RomFeedResult feedRomBytes(const std::uint8_t* data, std::size_t size, const std::string& folder);

struct RomSeed {
    std::string name;
    std::string bytes;
};
// [main thread] The committed seeds as our writers make them today (ROM files
// written at preset version 9 through folder, and bare zone lists).
std::vector<RomSeed> romFileSeeds(const std::string& folder);

} // namespace kxtest
