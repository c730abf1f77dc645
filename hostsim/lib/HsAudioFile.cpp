#include "HsAudioFile.h"

#include "HsAudioHeader.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>

namespace hostsim {
namespace {

constexpr sf_count_t kChunkFrames = 8192;

void setError(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
}

std::string lowerExtension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// The libsndfile format of `path` with `bits`; false, with the reason, when
// there is none.
bool formatOf(const std::string& path, HsBits bits, int& format, std::string* error) {
    const std::string ext = lowerExtension(path);
    int type = 0;
    HsBits chosen = bits;
    if (ext == ".wav") {
        type = SF_FORMAT_WAV;
        chosen = bits == HsBits::kByExtension ? HsBits::k32Float : bits;
    } else if (ext == ".aif" || ext == ".aiff") {
        type = SF_FORMAT_AIFF;
        chosen = bits == HsBits::kByExtension ? HsBits::k24 : bits;
    } else if (ext == ".flac") {
        type = SF_FORMAT_FLAC;
        chosen = bits == HsBits::kByExtension ? HsBits::k24 : bits;
        if (chosen == HsBits::k32Float) {
            setError(error, "FLAC holds no 32-bit float samples: " + path + " (use --bits 16 or 24)");
            return false;
        }
    } else {
        setError(error, "cannot tell the format of " + path + " (use .wav, .aif, .aiff or .flac)");
        return false;
    }
    format = type | (chosen == HsBits::k16 ? SF_FORMAT_PCM_16
                                           : chosen == HsBits::k24 ? SF_FORMAT_PCM_24 : SF_FORMAT_FLOAT);
    return true;
}

} // namespace

bool readAudioFile(const std::string& path, HsAudio& audio, std::string* error, std::string* warning) {
    std::error_code code;
    if (!std::filesystem::exists(path, code)) {
        setError(error, "no such file: " + path);
        return false;
    }
    if (std::filesystem::is_directory(path, code)) {
        setError(error, path + " is a folder, not an audio file");
        return false;
    }
    // libsndfile holds a rate in an int and refuses a larger one in words that name
    // neither the file nor the fault.
    const HsAudioHeader header = readAudioHeader(path);
    if (header.sampleRate > static_cast<double>(std::numeric_limits<int>::max())) {
        setError(error, rateOutsideRange(path, header.sampleRate));
        return false;
    }
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        // libsndfile's words for a header without a rate name neither the file nor the fault.
        const std::string fault = headerFault(header);
        setError(error, "cannot read " + path + ": " + (fault.empty() ? std::string(sf_strerror(nullptr)) : fault));
        return false;
    }
    if (info.channels < 1 || info.samplerate < 1 || info.frames < 0) {
        sf_close(file);
        setError(error, path + " holds no usable audio");
        return false;
    }
    HsAudio read;
    read.sampleRate = info.samplerate;
    read.channels.assign(static_cast<std::size_t>(info.channels), {});
    std::vector<float> interleaved(static_cast<std::size_t>(kChunkFrames * info.channels));
    for (;;) {
        const sf_count_t got = sf_readf_float(file, interleaved.data(), kChunkFrames);
        if (got <= 0) {
            break;
        }
        for (int c = 0; c < info.channels; ++c) {
            auto& channel = read.channels[static_cast<std::size_t>(c)];
            for (sf_count_t i = 0; i < got; ++i) {
                channel.push_back(interleaved[static_cast<std::size_t>(i * info.channels + c)]);
            }
        }
    }
    const int status = sf_error(file);
    sf_close(file);
    if (status != SF_ERR_NO_ERROR) {
        setError(error, "cannot read " + path + ": " + sf_error_number(status));
        return false;
    }
    // libsndfile reads what a cut file holds; the header still names the frames it had.
    const std::uint64_t claimed = header.frames;
    if (warning != nullptr && claimed > read.frames()) {
        *warning = path + " is shorter than its header claims: " + std::to_string(read.frames()) + " of its " +
                   std::to_string(claimed) + " frames were read, and only those are rendered";
    }
    audio = std::move(read);
    return true;
}

bool writeAudioFile(const std::string& path, const HsAudio& audio, std::string* error, HsBits bits) {
    SF_INFO info{};
    if (!formatOf(path, bits, info.format, error)) {
        return false;
    }
    if (audio.channels.empty()) {
        setError(error, "no audio to write to " + path);
        return false;
    }
    info.channels = static_cast<int>(audio.channels.size());
    info.samplerate = static_cast<int>(std::lround(audio.sampleRate));
    return replaceFile(
        path,
        [&](const std::string& temporary, std::string* reason) {
            SF_INFO format = info;
            SNDFILE* file = sf_open(temporary.c_str(), SFM_WRITE, &format);
            if (file == nullptr) {
                *reason = sf_strerror(nullptr);
                return false;
            }
            // Integer formats clip what lies beyond full scale instead of wrapping it.
            sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
            // No peak chunk: it carries the time of writing, and the same render must give the same bytes.
            sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
            const std::size_t channels = audio.channels.size();
            std::vector<float> interleaved(static_cast<std::size_t>(kChunkFrames) * channels);
            bool ok = true;
            for (std::size_t from = 0; from < audio.frames() && ok; from += static_cast<std::size_t>(kChunkFrames)) {
                const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(kChunkFrames), audio.frames() - from);
                for (std::size_t i = 0; i < n; ++i) {
                    for (std::size_t c = 0; c < channels; ++c) {
                        interleaved[i * channels + c] = audio.channels[c][from + i];
                    }
                }
                ok = sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(n)) == static_cast<sf_count_t>(n);
            }
            if (!ok) {
                *reason = sf_strerror(file);
            }
            return sf_close(file) == 0 && ok;
        },
        error);
}

bool checkAudioFormat(const std::string& path, HsBits bits, std::string* error) {
    int format = 0;
    return formatOf(path, bits, format, error);
}

bool checkAudioOutput(const std::string& path, HsBits bits, std::string* error) {
    return checkAudioFormat(path, bits, error) && checkWritable(path, error);
}

std::string rateOutsideRange(const std::string& path, double rate) {
    if (rate >= kLowestRate && rate <= kHighestRate) {
        return {};
    }
    return path + " is at " + hertzText(rate) + " Hz, outside " + hertzText(kLowestRate) + " to " +
           hertzText(kHighestRate) + " Hz";
}

std::string hertzText(double rate) {
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", rate);
    return text;
}

std::string sampleFormatName(const std::string& path, HsBits bits) {
    int format = 0;
    if (!formatOf(path, bits, format, nullptr)) {
        return {};
    }
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_16:
        return "16-bit";
    case SF_FORMAT_PCM_24:
        return "24-bit";
    default:
        return "32-bit float";
    }
}

} // namespace hostsim
