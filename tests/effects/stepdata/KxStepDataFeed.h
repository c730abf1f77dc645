// One input of the step-data fuzz target, shared with the tests that replay its
// seeds: the bytes go as a chunk to the poly matrix, mono matrix and glide table
// readers (the glide table also with skip); what a reader accepts is written back,
// read again and edited, so any access outside the cells shows under the sanitizers.
// The seeds themselves are records of our own writers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kxtest {

struct StepDataFeedResult {
    // read's answer: poly, mono, glide, glide with skip.
    int results[4] = {0, 0, 0, 0};
    // False when an accepted record did not come back word for word after a write
    // and a second read.
    bool roundTrips = true;
    // False when a glide read with skip stopped anywhere but right after its record.
    bool skipExact = true;
};

// [main thread] Uses the shared step-data clipboards and leaves them empty.
StepDataFeedResult feedStepDataBytes(const std::uint8_t* data, std::size_t size);

struct StepDataSeed {
    std::string name; // "poly_…", "mono_…" or "glide_…"
    std::vector<std::uint32_t> words;
};
// [main thread] The committed seeds, as our writers make them.
std::vector<StepDataSeed> stepDataSeeds();

} // namespace kxtest
