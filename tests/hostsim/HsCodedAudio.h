// Audio files that hostsim does not write itself, made with libsndfile as other
// programs make them: coded WAV files (IMA and MS ADPCM, GSM 6.10), FLAC and WAV
// files behind ID3v2 tags, a WAV's chunk changed as another writer writes it, and any
// file cut to a share of its bytes or damaged inside.
#pragma once

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace hstest {

// `frames` of noise at half scale, the same on every run, in libsndfile's `format`.
inline bool writeCodedFile(const std::string& path, int format, int rate, int channels, std::int64_t frames) {
    SF_INFO info{};
    info.format = format;
    info.samplerate = rate;
    info.channels = channels;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        return false;
    }
    std::vector<float> samples(static_cast<std::size_t>(frames * channels));
    std::uint32_t state = 1;
    for (float& sample : samples) {
        state = state * 1664525u + 1013904223u;
        sample = (static_cast<float>(state >> 9) / 8388608.0f - 1.0f) * 0.5f;
    }
    const bool written = sf_writef_float(file, samples.data(), frames) == frames;
    return sf_close(file) == 0 && written;
}

// Three seconds of stereo at 44.1 kHz as a 16-bit FLAC file: a 441 Hz tone at half scale
// on the left, turned over on the right, with `noise` of noise (the same on every run)
// added to the right. The more noise, the more bytes each of its frames takes; the plain
// tone packs several of them in each read its decoder makes of the file.
inline bool writeToneFlac(const std::string& path, float noise) {
    constexpr std::int64_t kFrames = 132300;
    SF_INFO info{};
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    info.samplerate = 44100;
    info.channels = 2;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        return false;
    }
    std::vector<float> samples(static_cast<std::size_t>(kFrames * 2));
    std::uint32_t state = 1;
    for (std::size_t i = 0; i < static_cast<std::size_t>(kFrames); ++i) {
        state = state * 1664525u + 1013904223u;
        samples[2 * i] = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 441.0 * static_cast<double>(i) / 44100.0));
        samples[2 * i + 1] = -samples[2 * i] + noise * (static_cast<float>(state >> 9) / 8388608.0f - 1.0f);
    }
    const bool written = sf_writef_float(file, samples.data(), kFrames) == kFrames;
    return sf_close(file) == 0 && written;
}

// An ID3v2.3 tag of `size` bytes of frames (all padding) in front of the file.
inline void prependId3Tag(const std::string& path, unsigned size = 1000) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::string tag = {'I', 'D', '3', 3, 0, 0};
    for (int shift : {21, 14, 7, 0}) {
        tag += static_cast<char>((size >> shift) & 0x7F);
    }
    tag += std::string(size, '\0');
    std::ofstream(path, std::ios::binary | std::ios::trunc) << tag << bytes;
}

// The 32-bit word `at` bytes into the body of a WAV's first `id` chunk set to `value`
// (a fact chunk's frames, a data chunk's size in its header: `at` -4); false where the
// file has no such chunk.
inline bool setWavWord(const std::string& path, const char* id, std::int64_t at, std::uint32_t value) {
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    std::int64_t offset = 12;
    char chunk[8] = {};
    while (file.seekg(offset) && file.read(chunk, sizeof chunk)) {
        const auto size = static_cast<std::uint32_t>(static_cast<unsigned char>(chunk[4])) |
                          static_cast<std::uint32_t>(static_cast<unsigned char>(chunk[5])) << 8 |
                          static_cast<std::uint32_t>(static_cast<unsigned char>(chunk[6])) << 16 |
                          static_cast<std::uint32_t>(static_cast<unsigned char>(chunk[7])) << 24;
        if (std::string(chunk, 4) == id) {
            const char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8),
                                   static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
            file.seekp(offset + 8 + at);
            return static_cast<bool>(file.write(bytes, sizeof bytes));
        }
        offset += 8 + size + (size & 1u);
    }
    return false;
}

// `count` bytes of the file from `at` set to zero, as a bad sector or a broken copy leaves them.
inline void zeroBytes(const std::string& path, std::int64_t at, std::size_t count) {
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(at);
    file << std::string(count, '\0');
}

// The file cut to `share` of its bytes.
inline void cutFile(const std::string& path, double share) {
    const auto size = std::filesystem::file_size(path);
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(static_cast<double>(size) * share));
}

} // namespace hstest
