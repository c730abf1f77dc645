// Compressed audio files for the decoder tests and bench, encoded by libsndfile
// from a generated sine (FLAC, MP3, Ogg Vorbis), so no sample file comes from
// anywhere but our own generator.
#pragma once

#include <cstdint>
#include <string>

namespace kxtest {

struct EncodedSine {
    int format;        // libsndfile SF_FORMAT_* major format and encoding
    int rate = 48000;
    int frames = 48000;
    int channels = 2;
    double hz = 1000.0;
    float amplitude = 0.5f;
};

// libsndfile's major format and encoding for an extension: ".flac", ".mp3", ".ogg".
int encodedFormatFor(const std::string& extension);
// True when this libsndfile can write the format.
bool canEncode(int format);
// Writes the sine (every channel alike) to path; true on success.
bool writeEncodedSine(const std::string& path, const EncodedSine& sine);
// Rewrites the total-samples field (36 bits) of a FLAC file's stream information,
// which a streamed file leaves 0 ("length unknown") and a damaged one may set to
// anything; the frames themselves stay. False when path holds no FLAC stream
// information block first or total does not fit.
bool setFlacTotalSamples(const std::string& path, std::uint64_t total);

} // namespace kxtest
