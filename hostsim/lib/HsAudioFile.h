// Audio files of hostsim, read and written through libsndfile: WAV, AIFF and
// FLAC, held as one float vector per channel. A write goes to a new file
// beside the target that replaces it only when complete.
#pragma once

#include <string>
#include <vector>

namespace hostsim {

struct HsAudio {
    double sampleRate = 44100.0;
    std::vector<std::vector<float>> channels;

    std::size_t frames() const { return channels.empty() ? 0 : channels[0].size(); }
};

// [main thread] false, with the reason in `error`, when the file is missing,
// unreadable or not audio.
bool readAudioFile(const std::string& path, HsAudio& audio, std::string* error);
// [main thread] The format follows the extension: .wav (32-bit float), .aif or
// .aiff (24-bit), .flac (24-bit). False, with the reason, for another
// extension or a failed write; an existing file is then left as it was.
bool writeAudioFile(const std::string& path, const HsAudio& audio, std::string* error);

// [main thread] Writes bytes through a new file beside `path` and renames it
// over `path` when complete.
bool writeFileBytes(const std::string& path, const std::vector<unsigned char>& bytes, std::string* error);
// [main thread] At most `limit` bytes; false, with the reason, for a missing,
// unreadable or larger file.
bool readFileBytes(const std::string& path, std::size_t limit, std::vector<unsigned char>& bytes,
                   std::string* error);

} // namespace hostsim
