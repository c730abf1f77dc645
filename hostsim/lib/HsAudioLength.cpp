// How long a render an audio file holds (a WAV or an AIFF file keeps its sizes in
// 32 bits, counted here from what libsndfile writes around the audio), and at which
// rates.
#include "HsAudioFile.h"

#include "HsAudioFormat.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace hostsim {
namespace {

// A WAV or AIFF file keeps the length of its whole and of its audio in 32 bits.
constexpr std::uint64_t kMostSizeField = 0xFFFFFFFFull;
// FLAC counts its frames in 36 bits.
constexpr std::int64_t kMostFlacFrames = (std::int64_t{1} << 36) - 1;

// A file of libsndfile's held in memory, to learn what it writes around the audio.
struct MemoryFile {
    std::vector<unsigned char> bytes;
    sf_count_t at = 0;
};

sf_count_t memoryLength(void* data) { return static_cast<sf_count_t>(static_cast<MemoryFile*>(data)->bytes.size()); }

sf_count_t memorySeek(sf_count_t offset, int whence, void* data) {
    auto* file = static_cast<MemoryFile*>(data);
    const sf_count_t base = whence == SEEK_CUR ? file->at : whence == SEEK_END ? memoryLength(data) : 0;
    file->at = std::max<sf_count_t>(0, base + offset);
    return file->at;
}

sf_count_t memoryRead(void* into, sf_count_t count, void* data) {
    auto* file = static_cast<MemoryFile*>(data);
    const sf_count_t n = std::clamp<sf_count_t>(memoryLength(data) - file->at, 0, count);
    std::copy_n(file->bytes.begin() + file->at, n, static_cast<unsigned char*>(into));
    file->at += n;
    return n;
}

sf_count_t memoryWrite(const void* from, sf_count_t count, void* data) {
    auto* file = static_cast<MemoryFile*>(data);
    const auto end = static_cast<std::size_t>(file->at + count);
    if (end > file->bytes.size()) {
        file->bytes.resize(end);
    }
    std::copy_n(static_cast<const unsigned char*>(from), count, file->bytes.begin() + file->at);
    file->at += count;
    return count;
}

sf_count_t memoryTell(void* data) { return static_cast<MemoryFile*>(data)->at; }

// The bytes libsndfile writes around the audio of a file of `format`: a file of a few
// frames less its audio (an even count of frames, so no pad byte; enough of them that
// no format fills out a short file).
std::uint64_t headerBytesOf(int format, std::size_t channels) {
    constexpr std::size_t kFrames = 64;
    SF_VIRTUAL_IO io{memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
    MemoryFile memory;
    SF_INFO info{};
    info.format = format;
    info.channels = static_cast<int>(channels);
    info.samplerate = 44100;
    SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &memory);
    if (file == nullptr) {
        return 0;
    }
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    const std::vector<float> frames(kFrames * channels, 0.0f);
    sf_writef_float(file, frames.data(), kFrames);
    sf_close(file);
    return memory.bytes.size() - kFrames * channels * bytesPerSample(format);
}

std::string durationText(double seconds) {
    char text[48];
    const auto whole = static_cast<long long>(seconds);
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%lld h %lld min %lld s", whole / 3600, whole / 60 % 60, whole % 60);
    } else if (whole >= 60) {
        std::snprintf(text, sizeof text, "%lld min %lld s", whole / 60, whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%.3g s", seconds);
    }
    return text;
}

} // namespace

std::int64_t mostFramesOf(const std::string& path, HsBits bits, std::size_t channels) {
    int format = 0;
    if (channels == 0 || !soundFileFormat(path, bits, format, nullptr)) {
        return -1;
    }
    const int type = format & SF_FORMAT_TYPEMASK;
    if (type == SF_FORMAT_FLAC) {
        return kMostFlacFrames;
    }
    // The whole file less its first eight bytes, and the audio, each within 32 bits; an
    // odd count of audio bytes takes a pad byte.
    const std::uint64_t header = headerBytesOf(format, channels);
    const std::uint64_t frameBytes = channels * bytesPerSample(format);
    if (header == 0 || header > kMostSizeField) {
        return -1;
    }
    std::uint64_t frames = std::min(kMostSizeField + 8 - header, kMostSizeField) / frameBytes;
    while (frames > 0 && header + frames * frameBytes + ((frames * frameBytes) & 1u) - 8 > kMostSizeField) {
        --frames;
    }
    return static_cast<std::int64_t>(frames);
}

std::string audioLengthFault(const std::string& path, HsBits bits, std::size_t channels, std::int64_t frames,
                             double sampleRate) {
    int format = 0;
    if (!soundFileFormat(path, bits, format, nullptr) || (format & SF_FORMAT_TYPEMASK) != SF_FORMAT_AIFF) {
        return {};
    }
    const std::int64_t most = mostFramesOf(path, bits, channels);
    if (most < 0 || frames <= most) {
        return {};
    }
    const std::string what = sampleFormatName(path, bits) + (channels == 1 ? " mono" : " stereo");
    return path + ": an AIFF file holds at most 4 GiB, " + std::to_string(most) + " frames of " + what + " (" +
           durationText(static_cast<double>(most) / sampleRate) + " at " + hertzText(sampleRate) +
           " Hz), and this render is " + std::to_string(frames) + " frames (" +
           durationText(static_cast<double>(frames) / sampleRate) +
           "); render less, or write a .wav (RF64 past 4 GiB)" + (sampleRate <= kHighestFlacRate ? " or a .flac" : "");
}

std::string audioRateFault(const std::string& path, HsBits bits, double sampleRate) {
    int format = 0;
    if (!soundFileFormat(path, bits, format, nullptr) || (format & SF_FORMAT_TYPEMASK) != SF_FORMAT_FLAC ||
        sampleRate <= kHighestFlacRate) {
        return {};
    }
    return path + ": a FLAC file holds rates up to " + hertzText(kHighestFlacRate) + " Hz, and this render is at " +
           hertzText(sampleRate) + " Hz; write a .wav or an .aiff";
}

std::string audioOutputFault(const std::string& path, HsBits bits, std::size_t channels, std::int64_t frames,
                             double sampleRate) {
    const std::string fault = audioRateFault(path, bits, sampleRate);
    return fault.empty() ? audioLengthFault(path, bits, channels, frames, sampleRate) : fault;
}

} // namespace hostsim
