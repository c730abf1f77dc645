// One input of the step-row fuzz target, shared with the tests that replay its
// seeds: the bytes go as a chunk to the button and list rows' readers (also with
// skip and into a fixed layout); what a reader accepts is written back, read
// again and edited, so any access outside the rows shows under the sanitizers.
// The seeds themselves are blocks of our own writers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class KxStepRow;

namespace kxtest {

// [main thread] The words row's write gives.
std::vector<std::uint32_t> stepRowWords(KxStepRow& row);
// [main thread] read of size bytes as a chunk; pos (when given) gets the cursor after it.
int readStepRowBytes(KxStepRow& row, const std::uint8_t* data, std::size_t size, bool skip, std::uint32_t* pos);

struct StepRowFeedResult {
    // read's answer: button row, list row, button row with skip, list row fixed.
    int results[4] = {0, 0, 0, 0};
    // False when an accepted block did not come back word for word after a write
    // and a second read.
    bool roundTrips = true;
    // False when a read with skip stopped anywhere but right after its block, or
    // a fixed layout changed its shape.
    bool skipExact = true;
};

// [main thread] Uses the shared step-row clipboards and leaves them empty.
StepRowFeedResult feedStepRowBytes(const std::uint8_t* data, std::size_t size);

struct StepRowSeed {
    std::string name; // "buttons_…" or "list_…"
    std::vector<std::uint32_t> words;
};
// [main thread] The committed seeds, as our writers make them.
std::vector<StepRowSeed> stepRowSeeds();

} // namespace kxtest
