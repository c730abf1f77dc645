// One input of the older audio-file class's fuzz target, shared with the tests
// that replay its seeds and hostile files: the bytes are stored as a file, opened
// with openafread and read whole, as 16-bit values and in two partial reads into
// arrays of exactly the frames reported, so any write past them shows under the
// sanitizers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kxtest {

struct AudiofileFeedResult {
    int opened = -1;      // openafread's code
    int frames = 0;       // getnumsamples() after it
    int read = 0;         // readfloat's result
    bool shortRead = false;
    // False when the frame count promised more than the file's bytes hold.
    bool framesWithinBytes = true;
};

// [main thread] folder must exist; the file in it is overwritten.
AudiofileFeedResult feedAudiofileBytes(const std::uint8_t* data, std::size_t size, const std::string& folder);

} // namespace kxtest
