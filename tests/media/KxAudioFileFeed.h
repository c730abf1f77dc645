// One input of the audio-file fuzz target, shared with the tests that replay its
// seeds and the hostile files: the bytes are stored as a .wav and as a .aif file,
// each opened through the owner and read whole into buffers of exactly the
// reported frame count, so any write past them shows under the sanitizers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kxtest {

struct AudioFileFeedResult {
    int frames[2] = {0, 0};        // openFile's result as .wav, as .aif
    bool read[2] = {false, false};  // getData's result
    // False when a reader reported more frames than the bytes can hold.
    bool framesWithinBytes = true;
    // False when a read left a sample that is not a finite number in the buffers.
    bool samplesFinite = true;
};

// [main thread] folder must exist; the two files in it are overwritten.
AudioFileFeedResult feedAudioFileBytes(const std::uint8_t* data, std::size_t size, const std::string& folder);

} // namespace kxtest
