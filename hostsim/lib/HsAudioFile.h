// Audio files of hostsim, read and written through libsndfile: WAV, AIFF and
// FLAC, held as one float vector per channel. A write follows the rule of every
// output (HsFiles.h).
#pragma once

#include "HsFiles.h"

#include <string>
#include <vector>

namespace hostsim {

// The sample rates hostsim renders at and writes, in whole hertz.
constexpr double kLowestRate = 1000.0;
constexpr double kHighestRate = 768000.0;

// The sample format of an output file: by its extension, or chosen.
enum class HsBits { kByExtension, k16, k24, k32Float };

struct HsAudio {
    double sampleRate = 44100.0;
    std::vector<std::vector<float>> channels;

    std::size_t frames() const { return channels.empty() ? 0 : channels[0].size(); }
};

// [main thread] false, with the reason in `error`, when the file is missing,
// unreadable or not audio. A WAV or AIFF file that holds fewer frames than its
// header names is read as far as it goes, and `warning` says so. The file's rate
// may lie outside the rates hostsim renders at (rateOutsideRange names it); one
// too large for the reader to hold is refused so.
bool readAudioFile(const std::string& path, HsAudio& audio, std::string* error, std::string* warning = nullptr);
// [main thread] The format follows the extension: .wav (32-bit float by
// default), .aif or .aiff (24-bit), .flac (24-bit); `bits` chooses another
// sample format. False, with the reason, for another extension, a format the
// file type cannot hold or a failed write; an existing file is then left as
// it was.
bool writeAudioFile(const std::string& path, const HsAudio& audio, std::string* error,
                    HsBits bits = HsBits::kByExtension);
// [main thread] What writeAudioFile would refuse for the name alone: an unknown
// extension, a sample format the type cannot hold.
bool checkAudioFormat(const std::string& path, HsBits bits, std::string* error);
// [main thread] What writeAudioFile would refuse, found before anything is
// rendered: checkAudioFormat's faults, a folder that is missing or not writable,
// a path that is a folder.
bool checkAudioOutput(const std::string& path, HsBits bits, std::string* error);
// "PATH is at RATE Hz, outside 1000 to 768000 Hz", or empty for a rate hostsim
// renders at.
std::string rateOutsideRange(const std::string& path, double rate);
// A rate as hostsim prints it: every digit of a whole number of hertz ("2147483647").
std::string hertzText(double rate);
// "16-bit", "24-bit", "32-bit float" for what writeAudioFile writes at `path`.
std::string sampleFormatName(const std::string& path, HsBits bits);

} // namespace hostsim
