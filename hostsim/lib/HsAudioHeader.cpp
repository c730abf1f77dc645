#include "HsAudioHeader.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace hostsim {
namespace {

std::uint32_t littleWord(const unsigned char* b) {
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

std::uint32_t bigWord(const unsigned char* b) {
    return static_cast<std::uint32_t>(b[3]) | static_cast<std::uint32_t>(b[2]) << 8 |
           static_cast<std::uint32_t>(b[1]) << 16 | static_cast<std::uint32_t>(b[0]) << 24;
}

// AIFF keeps its rate as an 80-bit extended float: sign and 15-bit exponent, then a
// 64-bit mantissa with its leading bit explicit.
double extendedFloat(const unsigned char* b) {
    const int exponent = ((b[0] & 0x7F) << 8) | b[1];
    const double high = static_cast<double>(bigWord(b + 2));
    const double low = static_cast<double>(bigWord(b + 6));
    const double mantissa = high * 4294967296.0 + low;
    if (mantissa == 0.0 || exponent == 0x7FFF) {
        return 0.0;
    }
    const double value = std::ldexp(mantissa, exponent - 16383 - 63);
    return (b[0] & 0x80) != 0 ? -value : value;
}

} // namespace

HsAudioHeader readAudioHeader(const std::string& path) {
    HsAudioHeader header;
    std::ifstream in(path, std::ios::binary);
    unsigned char head[12] = {};
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) {
        return header;
    }
    const bool wav = std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
    const bool aiff = std::memcmp(head, "FORM", 4) == 0 &&
                      (std::memcmp(head + 8, "AIFF", 4) == 0 || std::memcmp(head + 8, "AIFC", 4) == 0);
    if (!wav && !aiff) {
        return header;
    }
    std::uint32_t blockAlign = 0;
    constexpr int kMostChunks = 64;
    for (int i = 0; i < kMostChunks; ++i) {
        unsigned char chunk[8] = {}, body[18] = {};
        if (!in.read(reinterpret_cast<char*>(chunk), sizeof chunk)) {
            return header;
        }
        const std::uint32_t size = wav ? littleWord(chunk + 4) : bigWord(chunk + 4);
        const auto next = in.tellg() + static_cast<std::streamoff>(size + (size & 1u));
        if (wav && std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16 && in.read(reinterpret_cast<char*>(body), 16)) {
            header.found = true;
            header.channels = static_cast<std::uint32_t>(body[2]) | static_cast<std::uint32_t>(body[3]) << 8;
            header.sampleRate = littleWord(body + 4);
            blockAlign = static_cast<std::uint32_t>(body[12]) | static_cast<std::uint32_t>(body[13]) << 8;
        } else if (wav && std::memcmp(chunk, "data", 4) == 0) {
            header.frames = blockAlign == 0 || size == 0xFFFFFFFFu ? 0 : size / blockAlign;
            return header;
        } else if (aiff && std::memcmp(chunk, "COMM", 4) == 0 && size >= 18 &&
                   in.read(reinterpret_cast<char*>(body), 18)) {
            header.found = true;
            header.channels = static_cast<std::uint32_t>(body[0]) << 8 | body[1];
            header.frames = bigWord(body + 2);
            header.sampleRate = extendedFloat(body + 8);
            return header;
        }
        in.seekg(next);
    }
    return header;
}

std::string headerFault(const HsAudioHeader& header) {
    if (!header.found) {
        return {};
    }
    if (header.channels == 0) {
        return "its header gives no channels";
    }
    if (!(header.sampleRate >= 1.0)) {
        char rate[32];
        std::snprintf(rate, sizeof rate, "%g", header.sampleRate);
        return std::string("its header gives a sample rate of ") + rate;
    }
    return {};
}

} // namespace hostsim
