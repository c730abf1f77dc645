/*
 * Holds the stdio file and does the byte-level work that the header code builds on. A reader calls
 * open, steps along the chunks with readChunkHeader, and asks bytesPresent once dataOffset is set;
 * a writer calls open, startHeader, writeBytes and flushWritten, then setData. The write helpers
 * close the file when they fail, so later calls see a null fileHandle and return false, while a
 * failed read leaves closing to the caller. bigEndian steers the put functions, whereas the get
 * functions take the order as an argument.
 */
#include "KxAudioFileBase.h"
#include "KxRegularFile.h"
#include "KxSampleCodec.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

KxAudioFileBase::~KxAudioFileBase() { close(); }

void KxAudioFileBase::closeFile() {
    if (fileHandle) close();
}

bool KxAudioFileBase::open(const char* path, bool write) {
    // A file still open would otherwise be lost with its handle.
    if (fileHandle) close();
    // Set only after the close above, which needs the old file's mode to decide whether to flush.
    writeMode = write;
    if (write) {
        fileHandle = std::fopen(path, "wb");
    } else {
        // Opened once, without waiting, and only when the open file is a regular
        // file: a named pipe at the path would hold the reader for good.
        KxRegularFile file;
        if (file.open(path)) {
            // From here the descriptor is ours: the stream takes it over, or it is closed by hand
            // when fdopen fails.
            const int fd = file.release();
            fileHandle = fdopen(fd, "rb");
            if (!fileHandle) ::close(fd);
        }
    }
    // A whole file is read in small blocks: a larger stdio buffer saves most of the
    // system calls that a page-sized one would make.
    if (fileHandle && !write) std::setvbuf(fileHandle, nullptr, _IOFBF, 1 << 16);
    return fileHandle != nullptr;
}

// Safe to repeat. dataSize, samplerate, numChannels and sampleType survive, but numFrames does
// not, so a caller that needs the count takes it before closing.
void KxAudioFileBase::close() {
    if (fileHandle) {
        if (writeMode) std::fflush(fileHandle);
        std::fclose(fileHandle);
    }
    fileHandle = nullptr;
    dataOffset = 0;
    numFrames = 0;
    bitsPerSample = 0;
}

void KxAudioFileBase::put16Bit(unsigned char* dst, unsigned short value) const {
    const unsigned char hi = static_cast<unsigned char>(value >> 8);
    const unsigned char lo = static_cast<unsigned char>(value);
    dst[0] = bigEndian ? hi : lo;
    dst[1] = bigEndian ? lo : hi;
}

void KxAudioFileBase::put32Bit(unsigned char* dst, int value) const {
    // Shifting the unsigned form keeps the bits of sizes above INT_MAX, which arrive here as
    // negative ints.
    const auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        const int shift = bigEndian ? 24 - 8 * i : 8 * i;
        dst[i] = static_cast<unsigned char>(u >> shift);
    }
}

// Copies up to the terminator but does not write it, so a four-letter tag fills exactly four
// bytes.
void KxAudioFileBase::putTag(char* dst, const char* tag) {
    while (*tag) *dst++ = *tag++;
}

using kxsample::toSample16;

// Writes at the current position, so the header must have been written first. For example, 600
// frames go out as blocks of 256, 256 and 88. With 0 frames it writes nothing, still closes if
// asked, and returns true.
bool KxAudioFileBase::setData(float** lr, unsigned frames, bool closeAfter) {
    if (!fileHandle || !lr || !lr[0] || !lr[1]) return false;
    constexpr unsigned kBlockFrames = 256;
    unsigned char block[kBlockFrames * 4];
    const float* left = lr[0];
    const float* right = lr[1];
    unsigned done = 0;
    while (done < frames) {
        const unsigned n = std::min(kBlockFrames, frames - done);
        for (unsigned i = 0; i < n; ++i) {
            put16Bit(block + 4 * i, static_cast<unsigned short>(toSample16(left[done + i])));
            put16Bit(block + 4 * i + 2, static_cast<unsigned short>(toSample16(right[done + i])));
        }
        // Flushing each block makes a full disk end the loop here; the file is then already
        // closed.
        if (!writeBytes(block, 4 * std::size_t{n}) || !flushWritten()) return false;
        done += n;
    }
    if (closeAfter) close();
    return true;
}

// The 0 for an unknown size makes readChunkHeader and bytesPresent treat the file as holding
// nothing. The read position is not moved.
std::uint64_t KxAudioFileBase::openFileSize() const {
    struct stat st {};
    if (!fileHandle || fstat(fileno(fileHandle), &st) != 0 || st.st_size < 0) return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

bool KxAudioFileBase::seekTo(std::uint64_t offset) const {
    // A larger offset would turn negative as a signed off_t. Seeking past the end can succeed; the
    // read after it then fails.
    if (!fileHandle || offset > static_cast<std::uint64_t>(INT64_MAX)) return false;
    return fseeko(fileHandle, static_cast<off_t>(offset), SEEK_SET) == 0;
}

bool KxAudioFileBase::readBytes(void* dst, std::size_t n) const {
    return fileHandle && std::fread(dst, 1, n, fileHandle) == n;
}

bool KxAudioFileBase::writeBytes(const void* src, std::size_t n) {
    if (!fileHandle) return false;
    if (std::fwrite(src, 1, n, fileHandle) == n) return true;
    close();
    return false;
}

bool KxAudioFileBase::startHeader(std::uint64_t containerSize, unsigned rate) {
    if (!fileHandle) return false;
    if (containerSize > 0xFFFFFFFFu || !seekTo(0)) {
        close();
        return false;
    }
    samplerate = rate;
    return true;
}

bool KxAudioFileBase::flushWritten() {
    if (!fileHandle) return false;
    // Buffered bytes that never reach the disk (a full disk) are a failed write.
    if (std::fflush(fileHandle) == 0) return true;
    close();
    return false;
}

unsigned KxAudioFileBase::bytesPresent(std::uint64_t claimed) const {
    const std::uint64_t size = openFileSize();
    // Tested before subtracting, so an offset past the end gives 0 instead of wrapping. With 1054
    // bytes, dataOffset 54 and 4000 claimed, the result is 1000.
    const std::uint64_t available = size > dataOffset ? size - dataOffset : 0;
    return static_cast<unsigned>(std::min({claimed, available, std::uint64_t{0xFFFFFFFFu}}));
}

unsigned KxAudioFileBase::bytesPerFrame(unsigned type) {
    // Indexed by SampleType, so the order must follow that enum; each stereo entry is twice its
    // mono one.
    static constexpr unsigned kBytes[15] = {0, 1, 2, 3, 4, 4, 8, 8, 2, 4, 6, 8, 8, 16, 16};
    return type < 15 ? kBytes[type] : 0;
}

bool KxAudioFileBase::readChunkHeader(std::uint64_t offset, std::uint64_t fileSize, bool big, char id[4],
                                      std::uint32_t& size) const {
    unsigned char header[8];
    // The first test keeps the unsigned subtraction from wrapping.
    if (offset > fileSize || fileSize - offset < 8) return false;
    if (!seekTo(offset) || !readBytes(header, 8)) return false;
    // id gets no terminator, so compare it with memcmp. The position now stands at the chunk's
    // body.
    std::memcpy(id, header, 4);
    size = getU32(header + 4, big);
    return true;
}

std::uint32_t KxAudioFileBase::getU16(const unsigned char* p, bool big) {
    return big ? (std::uint32_t{p[0]} << 8) | p[1] : (std::uint32_t{p[1]} << 8) | p[0];
}

std::uint32_t KxAudioFileBase::getU32(const unsigned char* p, bool big) {
    return big ? (getU16(p, true) << 16) | getU16(p + 2, true) : (getU16(p + 2, false) << 16) | getU16(p, false);
}
