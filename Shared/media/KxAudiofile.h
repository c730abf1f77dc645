// The older, self-contained audio-file class: reads 16- and 24-bit mono or stereo
// WAV and AIFF files into two float arrays through one fixed transfer buffer, and
// writes 16-bit stereo WAV or AIFF files from two float arrays. One stdio file at
// a time; result codes, never messages. A file is written beside its path and
// replaces the file there when it is closed, and only when every write succeeded:
// a failed write leaves the old file as it was.
//
// Files come from anywhere: the frame count a header claims is cut to the whole
// frames the file holds, so arrays sized by getnumsamples() hold every read, and
// all sizes are computed in 64 bits.
#pragma once

#include "KxReplaceFile.h"

#include <cstdint>
#include <cstdio>
#include <memory>

class KxAudiofile {
public:
    using ProgressCallback = void (*)(void* context, float progress);

    explicit KxAudiofile(int sampleRate);
    // [main thread] Closes a file still open.
    ~KxAudiofile();
    KxAudiofile(const KxAudiofile&) = delete;
    KxAudiofile& operator=(const KxAudiofile&) = delete;

    // [main thread] Opens a WAV ("RIFF") or AIFF ("FORM") file and reads its header:
    // 1 success, 2 unsupported content, 3 no usable name or no such file, 0 a read
    // failure or an AIFF file of another structure. A failure leaves no file open.
    int openafread(const char* path);
    // [main thread] Creates the file for writing: AIFF when the path ends in 'f', else
    // WAV; 1, or 0 when it cannot be created (also when the file at path is
    // read-only or not a regular file).
    int openafwrite(const char* path);
    // [main thread] Reads the whole data from the current position into left and right
    // (getnumsamples() floats each, zeroed first; a mono file writes both alike),
    // telling the progress callback; 1 success, 0 failure.
    int readfloat(float* left, float* right);
    // [main thread] Reads the next frames frames into the start of the arrays; 1, or 0.
    int readfloat(float* left, float* right, int frames);
    // [main thread] The whole file as 16-bit values (x 32767, saturated); the read's result.
    bool readshort(short* left, short* right);
    // [main thread] Writes the header for frames frames and the frames as 16-bit stereo
    // (x 32767, saturated to +-32767): 1 success, 0 failure, 3 when no file is open
    // for writing.
    int writefloat(float* left, float* right, int frames);
    // [main thread] Closes the file when one is open and resets the object; 1, or
    // 0 when a file being written could not be completed and put in place (the
    // old file at its path is then as it was).
    int close();

    int getbitrate() const { return bitDepth; }
    int getnumchan() const { return numChannels; }
    int getsrate() const { return sampleRate; }
    int getformat() const { return format; }
    int getnumsamples() const { return numSamples; }
    void setwaveformat() { format = kWave; }
    void setaiffformat() { format = kAiff; }
    void sethostformat() { format = kAiff; }
    // Picks the sample conversion from format, channels and bit depth; any other
    // combination leaves it.
    void setreadfunction();
    static int swap4bytes(int value);

    // [main thread] The header readers of openafread, called with the file standing
    // behind "RIFF" or "FORM"; the same codes.
    int readwavheader();
    int readaifheader();
    // [main thread] A 16-bit stereo header for frames frames at the object's rate; 1
    // when every field was written.
    int writewavheader(int frames);
    int writeaifheader(int frames);
    // [main thread] Scans forward for a four-character identifier: 1 with the file just
    // behind it, 0 at the end of the file.
    int seektoident(const char* id);

    // [main thread] Raw transfers of n bytes: 1 when all n moved (0 bytes never do).
    int rawread(void* dst, int n);
    int rawreadreal(void* dst, int n);
    int rawwrite(const void* src, int n);
    // 16-bit samples in the file's byte order: as given for WAV, each pair swapped for
    // AIFF (n a multiple of 4); 0 without a format.
    int rawwritedata(const void* src, int n);
    // n a multiple of 4: every 32-bit word reversed.
    int rawwriteswapped(const void* src, int n);
    int rawreadswapped(void* dst, int n);
    int rawreadunswapped(void* dst, int n);

    // [any thread] Convert byteCount bytes of one layout to left/right from position on
    // (mono to both) and advance position by the frames converted. No allocation.
    void read16bitmono(const void* bytes, float* left, float* right, int& position, int byteCount);
    void read16bitmonosw(const void* bytes, float* left, float* right, int& position, int byteCount);
    void read24bitmono(const void* bytes, float* left, float* right, int& position, int byteCount);
    void read24bitmonosw(const void* bytes, float* left, float* right, int& position, int byteCount);
    void read16bitstereo(const void* bytes, float* left, float* right, int& position, int byteCount);
    void read16bitstereosw(const void* bytes, float* left, float* right, int& position, int byteCount);
    void read24bitstereo(const void* bytes, float* left, float* right, int& position, int byteCount);
    void read24bitstereosw(const void* bytes, float* left, float* right, int& position, int byteCount);

    // Called during a whole-file read with the fraction done when both are set.
    ProgressCallback progressCallback = nullptr;
    void* progressContext = nullptr;

    enum Format { kWave = 0, kAiff = 1, kNone = 2 };
    enum Mode { kClosed = 0, kReading = 1, kWriting = 2 };
    static constexpr int kTransferBytes = 4096;

private:
    // False when a file being written could not be put in place.
    bool reset();
    // Bytes from the current position to the end of the file.
    std::uint64_t bytesLeft() const;
    // Sets the frame count from a header's claim, cut to the whole frames present.
    void setFrames(std::uint64_t claimed);
    int transfer(float* left, float* right, std::uint64_t total, bool progress);
    void convert(const void* bytes, float* left, float* right, int& position, int byteCount);
    int writeSwapped(const void* src, int n, int word);
    int writeFields(const unsigned char* header, const int* widths, int count);
    int writeFrames(const float* left, const float* right, int frames);

    int convIndex = 0;
    std::unique_ptr<unsigned char[]> transferBuffer;
    int numSamples = 0;
    int blockSize = 1024;
    int sampleRate;
    int numChannels = 1;
    int format = kNone;
    int openMode = kClosed;
    int bitDepth = 16;
    FILE* file = nullptr;
    // Writing only: the new file, which owns `file`, and whether a write to it failed.
    std::unique_ptr<KxReplacement> replacement;
    bool writeFailed = false;
};
