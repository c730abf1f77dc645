// The library's audio file on disk: reads a whole WAV or AIFF file as two float
// channels in one getData call, and writes 16-bit stereo frames after a header
// that its kinds write. The kinds (WAV, AIFF, platform decoder) read and write
// the headers; this class holds the file, its fields and the sample conversion.
//
// Files come from anywhere, so every header value is bounded by the bytes the
// file holds: numFrames never exceeds the frames present and dataSize never the
// bytes present, so a caller sizing its buffers by numFrames stays inside them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class KxAudioFileBase {
public:
    // Layout of one sample frame in the file: 1 to 7 mono, 8 to 14 stereo.
    enum SampleType : unsigned {
        kNone = 0,
        kMono8 = 1, kMono16, kMono24, kMono32, kMono32Float, kMono64, kMono64Float,
        kStereo8 = 8, kStereo16, kStereo24, kStereo32, kStereo32Float, kStereo64, kStereo64Float,
    };
    enum FileType : unsigned { kDecoder = 0, kWAV = 1, kAIFF = 2 };

    KxAudioFileBase() = default;
    KxAudioFileBase(const KxAudioFileBase&) = delete;
    KxAudioFileBase& operator=(const KxAudioFileBase&) = delete;

    // [main thread] Closes an open file as close() does.
    virtual ~KxAudioFileBase();
    // [main thread] Opens the file and reads its header: the frame count, 0 on failure.
    // The text is passed through untouched; only the decoder uses the rate.
    virtual unsigned openFile(const char* path, std::string* text, float samplerate) = 0;
    // [main thread] Creates the file and writes a header for frames at samplerate.
    virtual bool writeFile(const char* path, unsigned frames, unsigned samplerate, unsigned sampleType) = 0;
    // [main thread] Rewrites the header at the start of the file; the position is left
    // after it.
    virtual bool writeHeader(unsigned frames, unsigned samplerate, unsigned sampleType) = 0;
    // [main thread] Converts the whole sample data into lr[0] (left) and lr[1] (right),
    // each with room for numFrames floats; a mono file writes both alike, and a sample
    // that is not a finite number arrives as 0. True when every byte of the data was
    // read. No allocation.
    virtual bool getData(float** lr);
    // [main thread] As close(), but does nothing when no file is open.
    virtual void closeFile();

    // [main thread] Opens with mode "wb" when write, else "rb" (a regular file only,
    // opened without waiting); a file still open is closed first.
    bool open(const char* path, bool write);
    // [main thread] Flushes (when writing) and closes an open file; always clears
    // fileHandle, dataOffset, numFrames and bitsPerSample.
    void close();
    bool isMono() const { return sampleType >= kMono8 && sampleType <= kMono64Float; }
    // [main thread] Appends frames as interleaved 16-bit stereo, in 1024-byte blocks
    // from a stack buffer (no allocation); closes the file afterwards when close is set.
    bool setData(float** lr, unsigned frames, bool close);

    static void put8Bit(unsigned char* dst, unsigned char value) { dst[0] = value; }
    void put16Bit(unsigned char* dst, unsigned short value) const;
    void put32Bit(unsigned char* dst, int value) const;
    static void putTag(char* dst, const char* tag);

    // Block readers: each converts the whole frames in nbytes bytes of buf to
    // lr[0][pos] and lr[1][pos], one pos per frame. [any thread] no allocation.
    bool readMono8Bit(char* buf, float** lr, int& pos, int nbytes);
    bool readMono16Bit(char* buf, float** lr, int& pos, int nbytes);
    bool readMono24Bit(char* buf, float** lr, int& pos, int nbytes);
    bool readMono32Bit(char* buf, float** lr, int& pos, int nbytes);
    bool readMono32BitFloat(char* buf, float** lr, int& pos, int nbytes);
    bool readMono64BitFloat(char* buf, float** lr, int& pos, int nbytes);
    bool readStereo8Bit(char* buf, float** lr, int& pos, int nbytes);
    bool readStereo16Bit(char* buf, float** lr, int& pos, int nbytes);
    bool readStereo24Bit(char* buf, float** lr, int& pos, int nbytes);
    bool readStereo32Bit(char* buf, float** lr, int& pos, int nbytes);
    bool readStereo32BitFloat(char* buf, float** lr, int& pos, int nbytes);
    bool readStereo64BitFloat(char* buf, float** lr, int& pos, int nbytes);

    // Bytes of one frame of a sample type; 0 outside 1 to 14.
    static unsigned bytesPerFrame(unsigned type);

    FILE* fileHandle = nullptr;
    // A byte offset: 64 bits, since chunks before the data may reach past 4 GiB.
    std::uint64_t dataOffset = 0;
    unsigned numFrames = 0;
    unsigned dataSize = 0;
    unsigned samplerate = 0;
    unsigned numChannels = 0;
    unsigned sampleType = 0;
    unsigned bitsPerSample = 0;
    unsigned fileType = 0;
    unsigned bigEndian = 0;
    bool writeMode = false;

protected:
    // Loaded audio is outside input: a sample that is not a finite number (a NaN or an
    // infinity a float file holds, or a double beyond float range) becomes 0 in the
    // first frames of both buffers. Every getData ends its reading here, so no player
    // meets such a sample from a file. [any thread] no allocation.
    static void keepFinite(float** lr, std::size_t frames);

    // [main thread] Size of the open file in bytes (0 when it cannot be told); the
    // header readers bound every offset and size by it.
    std::uint64_t openFileSize() const;
    bool seekTo(std::uint64_t offset) const;
    bool readBytes(void* dst, std::size_t n) const;
    // Writes n bytes; a short write closes the file (flushed first).
    bool writeBytes(const void* src, std::size_t n);
    // Starts writing a header whose container size field says containerSize: false
    // without a file; a size beyond 32 bits (the header would lie) or a failed seek to
    // the start closes the file and fails. Otherwise records the rate.
    bool startHeader(std::uint64_t containerSize, unsigned rate);
    // Flushes what was written; a failed flush closes the file and counts as a short
    // write.
    bool flushWritten();
    // The part of claimed bytes from dataOffset on that the file holds, at most
    // 0xFFFFFFFF: what a header's data size may promise.
    unsigned bytesPresent(std::uint64_t claimed) const;

    // Chunk walk shared by the header readers: reads the 8-byte header (identifier,
    // 32-bit size in the given byte order) at offset; false when it does not lie
    // wholly inside a file of fileSize bytes or cannot be read.
    bool readChunkHeader(std::uint64_t offset, std::uint64_t fileSize, bool big, char id[4],
                         std::uint32_t& size) const;
    // The next chunk's offset: 8 + size + a pad byte for an odd size further on, so a
    // walk always advances, and in 64 bits never wraps back.
    static std::uint64_t nextChunk(std::uint64_t offset, std::uint32_t size) {
        return offset + 8 + size + (size & 1u);
    }
    static std::uint32_t getU16(const unsigned char* p, bool big);
    static std::uint32_t getU32(const unsigned char* p, bool big);
};
