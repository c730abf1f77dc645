#include "HsAudioHeader.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unistd.h>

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

// A FLAC file opens with its stream information, whose last 36 bits of its first 18
// bytes count the frames of the whole stream (0 where the writer did not know them),
// after the rate (20 bits), the channels less one (3) and the bits a sample less one (5).
// `block` is the block's header (its type in the low 7 bits of its first byte) and body.
HsAudioHeader flacHeader(const unsigned char* block) {
    HsAudioHeader header;
    constexpr unsigned char kStreamInfo = 0;
    if ((block[0] & 0x7F) != kStreamInfo || ((block[1] << 16) | (block[2] << 8) | block[3]) < 34) {
        return header;
    }
    const unsigned char* info = block + 4 + 10;
    std::uint64_t packed = 0;
    for (int i = 0; i < 8; ++i) {
        packed = packed << 8 | info[i];
    }
    header.found = true;
    header.sampleRate = static_cast<double>(packed >> 44);
    header.channels = static_cast<std::uint32_t>((packed >> 41) & 0x7) + 1;
    header.frames = packed & ((std::uint64_t{1} << 36) - 1);
    return header;
}

// Where the file's own header starts: past the ID3v2 tags in front of it, which
// libsndfile skips as it opens a file of any type (the tags of versions 2 to 4, each
// its ten bytes and the size their last four give in 7-bit bytes).
std::uint64_t pastTags(int fd) {
    std::uint64_t start = 0;
    constexpr int kMostTags = 16;
    for (int i = 0; i < kMostTags; ++i) {
        unsigned char tag[10] = {};
        if (::pread(fd, tag, sizeof tag, static_cast<off_t>(start)) != static_cast<ssize_t>(sizeof tag) ||
            std::memcmp(tag, "ID3", 3) != 0 || tag[3] < 2 || tag[3] > 4) {
            break;
        }
        const std::uint32_t size =
            (tag[6] & 0x7Fu) << 21 | (tag[7] & 0x7Fu) << 14 | (tag[8] & 0x7Fu) << 7 | (tag[9] & 0x7Fu);
        start += sizeof tag + size;
    }
    return start;
}

// The WAV format tags whose block is one frame; any other codes its audio in blocks of
// many frames (IMA and MS ADPCM, GSM 6.10).
bool framePerBlock(std::uint32_t formatTag) {
    constexpr std::uint32_t kPcm = 1, kFloat = 3, kALaw = 6, kMuLaw = 7, kExtensible = 0xFFFE;
    return formatTag == kPcm || formatTag == kFloat || formatTag == kALaw || formatTag == kMuLaw ||
           formatTag == kExtensible;
}

// The frames that `dataBytes` of a WAV that codes its audio in blocks claims: those its
// fact chunk states (`stated`, when it has one), where they end in the last of the blocks
// the audio takes (`padded` then); else those blocks' frames, by the frames a block holds
// that its format gives (`perBlock`, when it does): libsndfile's own stereo IMA ADPCM
// files state half their frames. Where the audio ends in a piece shorter than a block,
// that piece may be a short last block or a pad byte that the data's size counts (sox's
// GSM 6.10 files): the stated frames may end in it or in the whole block before it.
std::uint64_t blockCodedFrames(std::uint64_t dataBytes, std::uint32_t blockAlign, std::uint32_t perBlock,
                               std::optional<std::uint32_t> stated, bool& padded) {
    const std::uint64_t whole = blockAlign == 0 ? 0 : dataBytes / blockAlign;
    const std::uint64_t blocks = blockAlign == 0 ? 0 : (dataBytes + blockAlign - 1) / blockAlign;
    const std::uint64_t most = blocks * perBlock;
    const std::uint64_t before = whole == 0 ? 0 : (whole - 1) * perBlock; // those before the last whole block
    if (stated && perBlock == 0) {
        return *stated;
    }
    if (stated && *stated <= most && *stated > before) {
        padded = true;
        return *stated;
    }
    return most;
}

} // namespace

HsAudioHeader readAudioHeader(int fd) {
    HsAudioHeader header;
    const std::uint64_t start = pastTags(fd);
    header.start = start;
    std::uint64_t offset = start;
    auto read = [&](unsigned char* into, std::size_t size) {
        const ssize_t got = ::pread(fd, into, size, static_cast<off_t>(offset));
        offset += size;
        return got == static_cast<ssize_t>(size);
    };
    // As much as a FLAC file's stream information takes: its mark, the block's header and
    // the first 18 bytes of the block.
    unsigned char head[26] = {};
    const ssize_t got = ::pread(fd, head, sizeof head, static_cast<off_t>(start));
    if (got < 12) {
        return header;
    }
    offset = start + 12;
    if (std::memcmp(head, "fLaC", 4) == 0) {
        if (got == static_cast<ssize_t>(sizeof head)) {
            header = flacHeader(head + 4);
            header.start = start;
        }
        return header;
    }
    const bool rf64 = std::memcmp(head, "RF64", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
    const bool wav = rf64 || (std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0);
    const bool aiff = std::memcmp(head, "FORM", 4) == 0 &&
                      (std::memcmp(head + 8, "AIFF", 4) == 0 || std::memcmp(head + 8, "AIFC", 4) == 0);
    if (!wav && !aiff) {
        return header;
    }
    std::uint32_t formatTag = 0, blockAlign = 0, perBlock = 0;
    std::optional<std::uint32_t> stated; // the frames a fact chunk states
    std::uint64_t longData = 0; // an RF64 file's data size, from its ds64 chunk
    constexpr int kMostChunks = 64;
    for (int i = 0; i < kMostChunks; ++i) {
        unsigned char chunk[8] = {}, body[20] = {};
        if (!read(chunk, sizeof chunk)) {
            return header;
        }
        const std::uint32_t size = wav ? littleWord(chunk + 4) : bigWord(chunk + 4);
        const std::uint64_t next = offset + size + (size & 1u);
        if (rf64 && std::memcmp(chunk, "ds64", 4) == 0 && size >= 16 && read(body, 16)) {
            longData = littleWord(body + 8) | static_cast<std::uint64_t>(littleWord(body + 12)) << 32;
        } else if (wav && std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16 && read(body, 16)) {
            header.found = true;
            formatTag = static_cast<std::uint32_t>(body[0]) | static_cast<std::uint32_t>(body[1]) << 8;
            header.channels = static_cast<std::uint32_t>(body[2]) | static_cast<std::uint32_t>(body[3]) << 8;
            header.sampleRate = littleWord(body + 4);
            blockAlign = static_cast<std::uint32_t>(body[12]) | static_cast<std::uint32_t>(body[13]) << 8;
            // A format that codes blocks of many frames gives their count after the size of
            // its extension.
            if (size >= 20 && read(body + 16, 4)) {
                perBlock = static_cast<std::uint32_t>(body[18]) | static_cast<std::uint32_t>(body[19]) << 8;
            }
        } else if (wav && std::memcmp(chunk, "fact", 4) == 0 && size >= 4 && read(body, 4)) {
            stated = littleWord(body);
        } else if (wav && std::memcmp(chunk, "data", 4) == 0) {
            const std::uint64_t bytes = rf64 && size == 0xFFFFFFFFu ? longData : size;
            if (blockAlign == 0 || (!rf64 && size == 0xFFFFFFFFu)) {
                header.frames = 0;
            } else if (framePerBlock(formatTag)) {
                header.frames = bytes / blockAlign;
            } else {
                header.frames = blockCodedFrames(bytes, blockAlign, perBlock, stated, header.padded);
            }
            return header;
        } else if (aiff && std::memcmp(chunk, "COMM", 4) == 0 && size >= 18 && read(body, 18)) {
            header.found = true;
            header.channels = static_cast<std::uint32_t>(body[0]) << 8 | body[1];
            header.frames = bigWord(body + 2);
            header.sampleRate = extendedFloat(body + 8);
            return header;
        }
        offset = next;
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
