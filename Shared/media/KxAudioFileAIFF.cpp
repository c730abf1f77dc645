/*
 * Turns the header of an AIFF or AIFC file into the base class's fields, and writes such a header
 * for 16-bit stereo. openFile opens the path and hands over to readHeader, which on success leaves
 * dataOffset, sampleType, numFrames and dataSize set for reading the samples. writeFile opens the
 * path and hands over to writeHeader, which leaves the position where setData appends. A failed
 * read or a short write closes the file.
 */
#include "KxAudioFileAIFF.h"

#include <algorithm>
#include <bit>
#include <cstring>

KxAudioFileAIFF::KxAudioFileAIFF() {
    fileType = kAIFF;
    bigEndian = 1;
}

unsigned KxAudioFileAIFF::openFile(const char* path, std::string*, float) {
    if (!path || !open(path, false)) return 0;
    return readHeader();
}

unsigned KxAudioFileAIFF::readHeader() {
    if (!fileHandle) return 0;
    const std::uint64_t fileSize = openFileSize();
    const auto fail = [this] {
        close();
        return 0u;
    };
    unsigned char head[12];
    if (!seekTo(0) || !readBytes(head, sizeof head)) return fail();
    const bool aifc = std::memcmp(head + 8, "AIFC", 4) == 0;
    bool float32 = false, float64 = false;

    // Chunk sizes are big-endian whatever "sowt" says about the samples.
    std::uint64_t at = 12;
    char id[4];
    std::uint32_t size = 0;
    // The walk ends at "SSND", so "COMM" has to come before it. Without one, bitsPerSample is
    // still the 0 of a closed file and the switch below refuses it.
    for (;; at = nextChunk(at, size)) {
        if (!readChunkHeader(at, fileSize, true, id, size)) return fail();
        if (std::memcmp(id, "SSND", 4) == 0) break;
        if (std::memcmp(id, "COMM", 4) != 0) continue;
        unsigned char body[18];
        // readChunkHeader left the position at the chunk's body. Reading only part of the body is
        // fine, since the next step seeks to an absolute offset.
        if (!readBytes(body, sizeof body)) return fail();
        numChannels = getU16(body, true);
        numFrames = getU32(body + 2, true);
        bitsPerSample = getU16(body + 6, true);
        samplerate = decodeSamplerate(body + 8);
        if (aifc && size >= 19) {
            char compression[4];
            if (!readBytes(compression, 4)) return fail();
            // Float data is named in either case: libsndfile, among others, writes "FL32".
            if (std::memcmp(compression, "sowt", 4) == 0) bigEndian = 0;
            else if (std::memcmp(compression, "fl32", 4) == 0 || std::memcmp(compression, "FL32", 4) == 0) float32 = true;
            else if (std::memcmp(compression, "fl64", 4) == 0 || std::memcmp(compression, "FL64", 4) == 0) float64 = true;
            else if (std::memcmp(compression, "NONE", 4) != 0) return fail();
        }
    }
    unsigned char offsetField[4];
    if (!readBytes(offsetField, 4)) return fail();
    // From the chunk's start, 8 header bytes and the 4-byte offset and block size words make 16.
    // With at = 38 and offset 0 the data start at 54.
    dataOffset = at + 16 + getU32(offsetField, true);

    unsigned type = 0, bytes = 0;
    switch (bitsPerSample) {
    case 8: type = kMono8, bytes = 1; break;
    case 16: type = kMono16, bytes = 2; break;
    case 24: type = kMono24, bytes = 3; break;
    case 32: type = float32 ? kMono32Float : kMono32, bytes = 4; break;
    case 64: type = float64 ? kMono64Float : kMono64, bytes = 8; break;
    default: return fail();
    }
    if (numChannels > 2) return fail();
    // Each stereo type lies 7 above its mono twin: kMono16 = 2 becomes kStereo16 = 9.
    sampleType = numChannels == 1 ? type : type + 7;
    // The common chunk's frame count is a claim: only the frames whose bytes the file
    // holds are counted, in 64-bit products. No channels means no frames.
    const unsigned frameBytes = numChannels * bytes;
    if (frameBytes == 0) {
        numFrames = 0;
        dataSize = 0;
        return 0;
    }
    const unsigned present = bytesPresent(std::uint64_t{numFrames} * frameBytes);
    // Division drops a cut last frame: 10 bytes at 4 per frame give 2 frames and a dataSize of 8.
    numFrames = present / frameBytes;
    dataSize = numFrames * frameBytes;
    return numFrames;
}

bool KxAudioFileAIFF::writeFile(const char* path, unsigned frames, unsigned rate, unsigned type) {
    if (!path || !open(path, true)) return false;
    return writeHeader(frames, rate, type);
}

bool KxAudioFileAIFF::writeHeader(unsigned frames, unsigned rate, unsigned) {
    // In 32 bits, 2^30 frames times 4 would wrap to 0 and pass startHeader's size check.
    const std::uint64_t dataBytes = std::uint64_t{frames} * 4;
    if (!startHeader(dataBytes + 46, rate)) return false;
    unsigned char h[54];
    putTag(reinterpret_cast<char*>(h), "FORM");
    put32Bit(h + 4, static_cast<int>(dataBytes + 46));
    putTag(reinterpret_cast<char*>(h + 8), "AIFF");
    putTag(reinterpret_cast<char*>(h + 12), "COMM");
    put32Bit(h + 16, 18);
    put16Bit(h + 20, 2);
    put32Bit(h + 22, static_cast<int>(frames));
    put16Bit(h + 26, 16);
    // encodeSamplerate sets six bytes at most; the rest would be stray stack contents.
    std::fill_n(h + 28, 10, 0);
    encodeSamplerate(rate, h + 28);
    putTag(reinterpret_cast<char*>(h + 38), "SSND");
    // The chunk's size also counts the two zero words written after it, hence the 8.
    put32Bit(h + 42, static_cast<int>(dataBytes + 8));
    put32Bit(h + 46, 0);
    put32Bit(h + 50, 0);
    // Field by field as the format lists them; a short write closes the file.
    static constexpr unsigned kFields[] = {4, 4, 4, 4, 4, 2, 4, 2, 10, 4, 4, 4, 4};
    unsigned at = 0;
    // The widths must add up to 54, the size of h.
    for (unsigned width : kFields) {
        if (!writeBytes(h + at, width)) return false;
        at += width;
    }
    return flushWritten();
}

unsigned KxAudioFileAIFF::decodeSamplerate(unsigned char* ext) {
    // The upper bound also keeps the shift below at 1 or more.
    if (ext[0] != 0x40 || ext[1] > 28) return 0;
    const std::uint32_t m = (std::uint32_t{ext[2]} << 23) | (std::uint32_t{ext[3]} << 15) |
                            (std::uint32_t{ext[4]} << 7) | (std::uint32_t{ext[5]} >> 1);
    // For 44100, ext[1] is 14 and m is 0x56220000; shifted right by 15 that is 0xAC44 = 44100. Any
    // fraction of a hertz is dropped.
    return m >> (29 - ext[1]);
}

void KxAudioFileAIFF::encodeSamplerate(unsigned rate, unsigned char* ext) {
    if (rate < 2) {
        ext[0] = 0x3F;
        ext[1] = 0xFF;
        ext[2] = 0x80;
        return;
    }
    if (rate >= (1u << 30)) {
        ext[0] = 0x40;
        ext[1] = 0x1D;
        return;
    }
    const int k = std::bit_width(rate) - 1;
    ext[0] = 0x40;
    ext[1] = static_cast<unsigned char>(k - 1);
    // Moves the top set bit to bit 31, the explicit leading one of the extended format. For 44100,
    // k is 15 and the bytes are AC 44 00 00.
    const std::uint32_t m = rate << (31 - k);
    for (int i = 0; i < 4; ++i) ext[2 + i] = static_cast<unsigned char>(m >> (24 - 8 * i));
}
