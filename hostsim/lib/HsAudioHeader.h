// What the header of a WAV, AIFF or FLAC file says, read by hostsim itself:
// libsndfile reads what a cut file holds without saying how much its header
// promised, and refuses a header without a sample rate in words that name neither.
#pragma once

#include <cstdint>
#include <string>

namespace hostsim {

struct HsAudioHeader {
    // A WAV or AIFF header whose format chunk was read, or a FLAC file's stream information.
    bool found = false;
    std::uint32_t channels = 0;
    double sampleRate = 0.0;
    std::uint64_t frames = 0;  // the frames it claims; 0 when it says nothing usable
    std::uint64_t start = 0;   // where the header starts: past the ID3v2 tags in front
    // A WAV coded in blocks whose fact chunk states frames that end in its last block: a
    // decoder gives the rest of that block too, which is padding, not the file's audio.
    bool padded = false;
};

// [main thread] The header of the file open on `fd`, read where it lies without moving
// the file's offset, past the ID3v2 tags in front of it, which libsndfile passes over.
// Nothing found for another type or a header cut short; a streamed WAV's open length
// claims no frames. An RF64 file (a WAV past 4 GiB) gives its length in its ds64 chunk;
// a WAV that codes its audio in blocks of many frames (IMA and MS ADPCM, GSM 6.10) in its
// fact chunk, where that count ends in the last block; a FLAC file in its stream
// information, where its writer counted them (a stream written as it went may claim none).
HsAudioHeader readAudioHeader(int fd);

// [any thread] What is wrong with the format the header gives ("its header gives a
// sample rate of 0"); empty when nothing is, or nothing was found.
std::string headerFault(const HsAudioHeader& header);

} // namespace hostsim
