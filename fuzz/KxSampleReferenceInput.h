// What the sample-reference fuzz target and its seed writer share: the fixture tree
// (samples written by our own WAV and AIFF writers under a content folder and the
// folders the preferences name, and two float WAVs, one holding NaN and infinite
// samples and one samples at the float limit) and the layout of one input:
//   byte 0      flags: bit 0 writes the cache of the fixture sample, bits 1-3 the
//               analysis mode
//   bytes 1-2   n, the cache's length (little-endian)
//   n bytes     the cache's bytes
//   the rest    the chunk words handed to the reader
#pragma once

#include "KxAudioFiles.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace kxsampleref {

constexpr unsigned kFrames = 1000;
constexpr unsigned kRate = 8000;

// The fixture sample: a 40-frame period for 600 frames, then a slow sweep.
inline void fixtureSignal(std::vector<float>& left, std::vector<float>& right)
{
    left.resize(kFrames);
    right.resize(kFrames);
    for (unsigned i = 0; i < kFrames; ++i) {
        left[i] = i < 600 ? 0.6f * std::sin(6.2831853f * static_cast<float>(i % 40) / 40.0f)
                          : 0.4f * std::sin(0.0005f * static_cast<float>(i * i));
        right[i] = -0.5f * left[i];
    }
}

inline bool writeSample(const std::string& path)
{
    std::vector<float> left, right;
    fixtureSignal(left, right);
    float* lr[2] = {left.data(), right.data()};
    KxAudioFiles files;
    return files.writeFile(path.c_str(), kFrames, kRate, 10) && files.audioFile->setData(lr, kFrames, true);
}

// A stereo WAV of 32-bit float samples (IEEE float format tag), the fixture signal
// with every seventh frame of the left channel and every eleventh of the right spoiled
// (NaN, +infinity, -infinity in turn), or, with atLimit, +-3e38 alternating: the
// library writes no float files, so the bytes are put together here.
inline bool writeFloatSample(const std::string& path, bool atLimit)
{
    std::vector<float> left, right;
    fixtureSignal(left, right);
    const float spoiled[] = {std::nanf(""), HUGE_VALF, -HUGE_VALF};
    for (unsigned i = 0; i < kFrames; ++i) {
        if (atLimit) {
            left[i] = right[i] = i % 2 == 0 ? 3.0e38f : -3.0e38f;
            continue;
        }
        if (i % 7 == 0)
            left[i] = spoiled[(i / 7) % 3];
        if (i % 11 == 0)
            right[i] = spoiled[(i / 11 + 1) % 3];
    }
    const auto word = [](std::string& out, std::uint32_t v, int bytes) {
        for (int k = 0; k < bytes; ++k)
            out += static_cast<char>((v >> (8 * k)) & 0xFF);
    };
    const std::uint32_t dataBytes = kFrames * 8;
    std::string bytes = "RIFF";
    word(bytes, 36 + dataBytes, 4);
    bytes += "WAVEfmt ";
    word(bytes, 16, 4);
    word(bytes, 3, 2);  // IEEE float
    word(bytes, 2, 2);
    word(bytes, kRate, 4);
    word(bytes, kRate * 8, 4);
    word(bytes, 8, 2);
    word(bytes, 32, 2);
    bytes += "data";
    word(bytes, dataBytes, 4);
    for (unsigned i = 0; i < kFrames; ++i) {
        std::uint32_t l, r;
        std::memcpy(&l, &left[i], 4);
        std::memcpy(&r, &right[i], 4);
        word(bytes, l, 4);
        word(bytes, r, 4);
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written;
}

// The tree under root: content/Samples/s.wav and sub/t.aif, moved/deep/m.wav,
// noises/n.wav, and the float samples content/Samples/spoiled.wav and limit.wav.
// True when every file was written.
inline bool writeFixtureTree(const std::string& root)
{
    for (const char* folder : {"", "/content", "/content/Samples", "/content/Samples/sub", "/moved", "/moved/deep",
                               "/noises"})
        mkdir((root + folder).c_str(), 0700);
    bool ok = true;
    for (const char* file : {"/content/Samples/s.wav", "/content/Samples/sub/t.aif", "/moved/deep/m.wav",
                             "/noises/n.wav"})
        ok = writeSample(root + file) && ok;
    ok = writeFloatSample(root + "/content/Samples/spoiled.wav", false) && ok;
    ok = writeFloatSample(root + "/content/Samples/limit.wav", true) && ok;
    return ok;
}

inline std::string cachePath(const std::string& root)
{
    return root + "/content/Samples/s.kxaf";
}

struct Input {
    unsigned flags = 0;
    std::string cache;
    std::vector<std::uint8_t> record;
};

inline bool decode(const std::uint8_t* data, std::size_t size, Input& out)
{
    if (data == nullptr || size < 3)
        return false;
    out.flags = data[0];
    const std::size_t n = std::min<std::size_t>(data[1] | (data[2] << 8), size - 3);
    out.cache.assign(reinterpret_cast<const char*>(data + 3), n);
    out.record.assign(data + 3 + n, data + size);
    return true;
}

inline std::string encode(unsigned flags, const std::string& cache, const std::vector<std::uint32_t>& words)
{
    std::string bytes;
    bytes += static_cast<char>(flags);
    bytes += static_cast<char>(cache.size() & 0xFF);
    bytes += static_cast<char>((cache.size() >> 8) & 0xFF);
    bytes += cache;
    bytes.append(reinterpret_cast<const char*>(words.data()), words.size() * 4);
    return bytes;
}

// A reference record: magic, version, then the length-prefixed string.
inline std::vector<std::uint32_t> record(const std::string& stored, std::uint32_t version = 2,
                                         std::uint32_t magic = 0x736D7070u)
{
    std::vector<std::uint32_t> words{magic, version, static_cast<std::uint32_t>(stored.size())};
    const std::size_t start = words.size();
    words.resize(start + (stored.size() + 3) / 4, 0u);
    if (!stored.empty())
        std::memcpy(words.data() + start, stored.data(), stored.size());
    return words;
}

} // namespace kxsampleref
