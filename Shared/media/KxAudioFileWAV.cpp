/*
 * Opens WAV files by walking their chunks and writes the header of new ones, using the base class
 * for file access. readHeader keeps the "fmt " fields until it meets "data", lets sampleTypeOf
 * choose the layout, then stores the offset, size, type and frame count that getData later works
 * from. "fmt " has to precede "data", because the walk ends there. For writing, writeFile creates
 * the file and writeHeader fills in a fixed 16-bit stereo header, after which samples can follow.
 */
#include "KxAudioFileWAV.h"

#include <cstring>

namespace {

constexpr unsigned kExtensibleTag = 0xFFFE;

// The zero defaults matter: when "data" comes without a "fmt " before it, blockAlign is still 0
// and sampleTypeOf refuses the file.
struct FormatFields {
    unsigned tag = 0;
    unsigned channels = 0;
    unsigned rate = 0;
    unsigned blockAlign = 0;
    unsigned bits = 0;
};

// Sample type by block alignment, channel count and format tag; 0 when the
// alignment is recognised without a layout, -1 when the file is refused.
int sampleTypeOf(const FormatFields& f) {
    // Any channel count other than 1 takes the stereo branch; readHeader refuses counts above 2
    // itself. The bits field plays no part in the choice.
    const bool mono = f.channels == 1;
    switch (f.blockAlign) {
    case 1: return KxAudioFileBase::kMono8;
    case 2: return mono ? KxAudioFileBase::kMono16 : KxAudioFileBase::kStereo8;
    case 3: return KxAudioFileBase::kMono24;
    case 4:
        if (!mono) return KxAudioFileBase::kStereo16;
        return f.tag == 3 ? KxAudioFileBase::kMono32Float : KxAudioFileBase::kMono32;
    case 6: return KxAudioFileBase::kStereo24;
    case 8:
        // Eight bytes can be one 64-bit sample or two 32-bit ones, integer or float, so both tag
        // and channel count are needed here.
        if (f.tag == 1) return mono ? KxAudioFileBase::kMono64 : KxAudioFileBase::kStereo32;
        if (f.tag == 3) return mono ? KxAudioFileBase::kMono64Float : KxAudioFileBase::kStereo32Float;
        return 0;
    case 16:
        if (f.tag == 1) return KxAudioFileBase::kStereo64;
        if (f.tag == 3) return KxAudioFileBase::kStereo64Float;
        return 0;
    default: return -1;
    }
}

} // namespace

// The 8-bit readers test fileType to decode samples as unsigned.
KxAudioFileWAV::KxAudioFileWAV() { fileType = kWAV; }

unsigned KxAudioFileWAV::openFile(const char* path, std::string*, float) {
    if (!path || !open(path, false)) return 0;
    return readHeader();
}

unsigned KxAudioFileWAV::readHeader() {
    if (!fileHandle) return 0;
    const std::uint64_t fileSize = openFileSize();
    unsigned char head[12];
    if (!seekTo(0) || !readBytes(head, sizeof head)) {
        close();
        return 0;
    }
    // The RIFF size is not trusted: the file's own size bounds the walk.
    FormatFields format;
    std::uint64_t at = 12;
    char id[4];
    std::uint32_t size = 0;
    // The next position is computed from the chunk's start and size, so it doesn't matter how much
    // of a chunk's body was read.
    for (;; at = nextChunk(at, size)) {
        if (!readChunkHeader(at, fileSize, false, id, size)) {
            close();
            return 0;
        }
        if (std::memcmp(id, "data", 4) == 0) break;
        if (std::memcmp(id, "fmt ", 4) == 0) {
            unsigned char body[16];
            if (!readBytes(body, sizeof body)) {
                close();
                return 0;
            }
            format = {getU16(body, false), getU16(body + 2, false), getU32(body + 4, false),
                      getU16(body + 12, false), getU16(body + 14, false)};
            // An extensible format names its encoding in the first two bytes of its
            // sub-format: integer (1) or float (3) then counts as that tag, so float
            // data is never read as integers.
            unsigned char extension[10];
            // The first 16 body bytes are already read, so these ten are bytes 16 to 25. The
            // sub-format starts at byte 24, which is index 8 here.
            if (format.tag == kExtensibleTag && size >= 40 && readBytes(extension, sizeof extension)) {
                const unsigned sub = getU16(extension + 8, false);
                if (sub == 1 || sub == 3) format.tag = sub;
            }
        }
    }
    dataOffset = at + 8;
    dataSize = bytesPresent(size);
    numChannels = format.channels;
    samplerate = format.rate;
    bitsPerSample = format.bits;
    const int type = sampleTypeOf(format);
    if (numChannels > 2 || type < 0) {
        close();
        return 0;
    }
    sampleType = static_cast<unsigned>(type);
    // blockAlign can't be 0 here, since sampleTypeOf answers -1 for it. The division drops a
    // partial last frame: 1003 bytes at 4 per frame give 250.
    numFrames = dataSize / format.blockAlign;
    // An alignment without a layout keeps the file open: the owner discards the object.
    return sampleType ? numFrames : 0;
}

bool KxAudioFileWAV::writeFile(const char* path, unsigned frames, unsigned rate, unsigned type) {
    if (!path || !open(path, true)) return false;
    return writeHeader(frames, rate, type);
}

bool KxAudioFileWAV::writeHeader(unsigned frames, unsigned rate, unsigned) {
    // A frame is two 16-bit samples. The RIFF size adds the 36 header bytes that follow its own
    // field: 1000 frames give 4000 data bytes and a RIFF size of 4036.
    const std::uint64_t dataBytes = std::uint64_t{frames} * 4;
    if (!startHeader(dataBytes + 36, rate)) return false;
    unsigned char riff[12], chunk[8], format[16], data[4], size[4];
    putTag(reinterpret_cast<char*>(riff), "RIFF");
    put32Bit(riff + 4, static_cast<int>(dataBytes + 36));
    putTag(reinterpret_cast<char*>(riff + 8), "WAVE");
    putTag(reinterpret_cast<char*>(chunk), "fmt ");
    put32Bit(chunk + 4, 16);
    put16Bit(format, 1);
    put16Bit(format + 2, 2);
    put32Bit(format + 4, static_cast<int>(rate));
    put32Bit(format + 8, static_cast<int>(rate * 4));
    put16Bit(format + 12, 4);
    put16Bit(format + 14, 16);
    putTag(reinterpret_cast<char*>(data), "data");
    put32Bit(size, static_cast<int>(dataBytes));
    // The chain stops at the first failed write, and the flush runs only when every part was
    // written.
    return writeBytes(riff, sizeof riff) && writeBytes(chunk, sizeof chunk) && writeBytes(format, sizeof format) &&
           writeBytes(data, sizeof data) && writeBytes(size, sizeof size) && flushWritten();
}
