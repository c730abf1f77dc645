// Compressed audio files for the decoder tests and bench, encoded by libsndfile
// from a generated sine (FLAC, MP3, Ogg Vorbis), so no sample file comes from
// anywhere but our own generator.
#pragma once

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

} // namespace kxtest
