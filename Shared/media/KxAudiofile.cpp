/*
 * Reads 16- and 24-bit PCM from WAVE and AIFF files into two float channels, and writes 16-bit
 * stereo files of either kind. One object handles one file at a time: an open function sets the
 * mode, the read or write calls check it, and reset ends the use and restores the defaults. On
 * reading, the header parsers set the format fields and leave the file at the first sample;
 * transfer then moves blocks through the shared buffer to the converter chosen by convIndex.
 * Written data goes to a replacement, which is committed on close only if no write failed.
 */
#include "KxAudiofile.h"

#include "KxAudioFileAIFF.h"
#include "KxReplaceFile.h"
#include "KxSampleCodec.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <sys/stat.h>

namespace {

// Holds whole 16-bit frames of 2 or 4 bytes. The transfer buffer must be at least this large.
constexpr int kDefaultBlock = 1024;
// A multiple of both 3 and 6: no 24-bit frame is split between two transfers.
constexpr int k24BitBlock = 972;

std::uint32_t le16(const unsigned char* p) { return static_cast<std::uint32_t>(kxsample::load<2>(p, false)); }
std::uint32_t le32(const unsigned char* p) { return static_cast<std::uint32_t>(kxsample::load<4>(p, false)); }
std::uint32_t be32(const unsigned char* p) { return static_cast<std::uint32_t>(kxsample::load<4>(p, true)); }

// Stores the low byte first and drops anything above the given width: 0x1234 in two bytes becomes
// 34 12.
void putLe(unsigned char* p, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
// Stores the high byte of the given width first: 0x1234 in two bytes becomes 12 34.
void putBe(unsigned char* p, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>(v >> (8 * (bytes - 1 - i)));
}

// Writes whole frames from index position on and advances it, so successive blocks line up in the
// same channel arrays. Mono goes to both channels, and leftover bytes that don't fill a frame are
// ignored.
template <unsigned Channels, class Decode>
void convertFrames(const void* bytes, float* left, float* right, int& position, int byteCount) {
    constexpr int frameBytes = static_cast<int>(Decode::kBytes * Channels);
    const Decode decode;
    const auto* p = static_cast<const unsigned char*>(bytes);
    const int frames = byteCount > 0 ? byteCount / frameBytes : 0;
    for (int i = 0; i < frames; ++i, p += frameBytes) {
        const float l = decode(p);
        left[position + i] = l;
        right[position + i] = Channels == 2 ? decode(p + Decode::kBytes) : l;
    }
    position += frames;
}

} // namespace

// The rate given here goes into a written header only until the first reset, which puts 44100 in
// its place.
KxAudiofile::KxAudiofile(int rate) : transferBuffer(new unsigned char[kTransferBytes]), sampleRate(rate) {}

KxAudiofile::~KxAudiofile() {
    // Destroying an object that still has a file open acts like close, so a good write is
    // committed, but its result is lost.
    if (file) reset();
}

// Ends the current file and returns the object to its defaults. The result is false only when a
// written file wasn't put in place, either because a write failed or because the commit did.
bool KxAudiofile::reset() {
    bool ok = true;
    // A written stream comes from the replacement and is left to it; only a file opened for
    // reading is closed with fclose.
    if (replacement) {
        ok = !writeFailed && replacement->commit();
        replacement.reset();
    } else if (file) {
        std::fclose(file);
    }
    file = nullptr;
    writeFailed = false;
    format = kNone;
    openMode = kClosed;
    bitDepth = 16;
    convIndex = 0;
    numSamples = 0;
    blockSize = kDefaultBlock;
    sampleRate = 44100;
    numChannels = 1;
    return ok;
}

int KxAudiofile::close() { return reset() ? 1 : 0; }

// Returns 1 when the file is ready to read and 3 when the path is too short or can't be opened.
// Otherwise it is 0 or 2, from the magic check or the header parser, and the object is reset.
int KxAudiofile::openafread(const char* path) {
    if (file) reset();
    if (!path || std::strlen(path) < 2) return 3;
    file = std::fopen(path, "rb");
    if (!file) return 3;
    char magic[4];
    int result = 2;
    if (!rawread(magic, 4)) result = 0;
    else if (std::memcmp(magic, "RIFF", 4) == 0) result = readwavheader();
    else if (std::memcmp(magic, "FORM", 4) == 0) result = readaifheader();
    if (result != 1) {
        reset();
        return result;
    }
    // Set only after the header is accepted, since the read functions take this mode as proof that
    // the format fields are valid.
    openMode = kReading;
    return 1;
}

int KxAudiofile::openafwrite(const char* path) {
    if (file) reset();
    if (!path) return 0;
    replacement = std::make_unique<KxReplacement>(path);
    file = replacement->stream();
    if (!file) {
        replacement.reset();
        return 0;
    }
    openMode = kWriting;
    const std::size_t n = std::strlen(path);
    // Only a lower-case f selects AIFF; every other ending is written as WAVE.
    format = n && path[n - 1] == 'f' ? kAiff : kWave;
    return 1;
}

// Counts from the current position to the end of the file. Any failure gives 0, which setFrames
// turns into a file of no frames.
std::uint64_t KxAudiofile::bytesLeft() const {
    struct stat st {};
    if (!file || fstat(fileno(file), &st) != 0) return 0;
    const off_t at = ftello(file);
    return at >= 0 && st.st_size > at ? static_cast<std::uint64_t>(st.st_size - at) : 0;
}

// Call this with the file at the first sample byte and with channels and bit depth set. The count
// is the smallest of the header's claim, what the file holds and INT_MAX: a claim of 1000 frames
// with 2002 bytes left at 4 per frame gives 500.
void KxAudiofile::setFrames(std::uint64_t claimed) {
    const std::uint64_t frameBytes = std::uint64_t(numChannels) * static_cast<unsigned>(bitDepth / 8);
    const std::uint64_t present = frameBytes ? bytesLeft() / frameBytes : 0;
    numSamples = static_cast<int>(std::min({claimed, present, std::uint64_t{INT_MAX}}));
}

int KxAudiofile::readwavheader() {
    unsigned char b[16];
    // openafread has already consumed the first four bytes, so this reads the RIFF size and then
    // the form type.
    if (!rawread(b, 8) || std::memcmp(b + 4, "WAVE", 4) != 0) return 2;
    // The search stops right after the id, so b holds the chunk size first, then the format tag at
    // 4 and the channel count at 6.
    if (!seektoident("fmt ") || !rawread(b, 8)) return 2;
    const std::uint32_t tag = le16(b + 4), channels = le16(b + 6);
    if (tag != 1 || (channels != 1 && channels != 2)) return 2;
    numChannels = static_cast<int>(channels);
    if (!rawread(b, 12)) return 2;
    sampleRate = static_cast<int>(le32(b));
    const std::uint32_t align = le16(b + 8), bits = le16(b + 10);
    // Only tightly packed samples pass: 24-bit stereo needs an alignment of 6. This also keeps the
    // alignment from being 0 in the division below.
    const bool known = (bits == 16 && align == 2 * channels) || (bits == 24 && align == 3 * channels);
    if (!known) return 2;
    bitDepth = static_cast<int>(bits);
    // The search skips whatever the format chunk still holds. Reading the size then leaves the
    // file at the first sample, where setFrames has to measure.
    if (!seektoident("data") || !rawread(b, 4)) return 0;
    format = kWave;
    setFrames(le32(b) / align);
    setreadfunction();
    return 1;
}

int KxAudiofile::readaifheader() {
    unsigned char b[18];
    if (!rawread(b, 8) || std::memcmp(b + 4, "AIFF", 4) != 0) return 0;
    // The common chunk must come first.
    if (!rawread(b, 8) || std::memcmp(b, "COMM", 4) != 0) return 0;
    if (!rawread(b, 2)) return 0;
    // The count is a big-endian 16-bit number, so its low byte comes second. The same holds for
    // the sample width, read from b[5] below.
    const int channels = b[1];
    if (channels != 1 && channels != 2) return 0;
    numChannels = channels;
    if (!rawread(b, 6)) return 0;
    const std::uint32_t frames = be32(b);
    const int bits = b[5];
    if (bits != 16 && bits != 24) return 2;
    bitDepth = bits;
    // Of the ten bytes of the extended rate, the low exponent byte and the top two
    // mantissa bytes tell the five rates apart.
    if (!rawread(b, 4)) return 0;
    struct Rate {
        unsigned char e, m0, m1;
        int hz;
    };
    // 44100 is 0xAC44, and 22050 and 88200 share its mantissa, so the exponent byte separates
    // them: 0x0E, 0x0D and 0x0F. A rate outside this table is refused with 2.
    static constexpr Rate kRates[] = {
        {0x0E, 0xAC, 0x44, 44100}, {0x0E, 0xBB, 0x80, 48000}, {0x0D, 0xAC, 0x44, 22050},
        {0x0F, 0xAC, 0x44, 88200}, {0x0F, 0xBB, 0x80, 96000},
    };
    const Rate* rate = std::find_if(std::begin(kRates), std::end(kRates),
                                    [&](const Rate& r) { return r.e == b[1] && r.m0 == b[2] && r.m1 == b[3]; });
    if (rate == std::end(kRates)) return 2;
    sampleRate = rate->hz;
    // The twelve bytes are the chunk size, the offset and the block size. The search also passes
    // over the rest of the extended rate.
    if (!seektoident("SSND") || !rawread(b, 12)) return 0;
    // The offset is a claim: it must lie inside the file.
    const std::uint32_t offset = be32(b + 4);
    if (offset > bytesLeft() || fseeko(file, static_cast<off_t>(offset), SEEK_CUR) != 0) return 0;
    format = kAiff;
    // Must follow the seek past the offset, so that only bytes from the first sample on are
    // counted.
    setFrames(frames);
    setreadfunction();
    return 1;
}

// Reads forward byte by byte until the first four characters of id appear, and leaves the file
// just after them. When they don't appear, the file is left at its end. For "SSND" in the bytes
// "SSSND", the window moves from "SSSN" to "SSND" and matches.
int KxAudiofile::seektoident(const char* id) {
    if (!file || !id || std::strlen(id) < 4) return 0;
    // The last four bytes read: every position is tried as a start, also one that
    // broke an earlier match.
    unsigned char window[4] = {0, 0, 0, 0};
    int seen = 0;
    for (int c; (c = std::getc(file)) != EOF;) {
        std::memmove(window, window + 1, 3);
        window[3] = static_cast<unsigned char>(c);
        if (++seen >= 4 && std::memcmp(window, id, 4) == 0) return 1;
    }
    return 0;
}

void KxAudiofile::setreadfunction() {
    if ((format != kWave && format != kAiff) || (numChannels != 1 && numChannels != 2) ||
        (bitDepth != 16 && bitDepth != 24))
        return;
    // Bit 0 means big-endian data, bit 1 means 24-bit and bit 2 means stereo. A 24-bit stereo AIFF
    // gives 1 + 2 + 4 = 7, the last entry of the table in convert, whose order must match these
    // bits.
    convIndex = (format == kAiff ? 1 : 0) | (bitDepth == 24 ? 2 : 0) | (numChannels == 2 ? 4 : 0);
}

int KxAudiofile::swap4bytes(int value) {
    // Shifting is done on an unsigned value so that a negative input doesn't drag its sign bit
    // along: 0x11223344 becomes 0x44332211.
    const auto u = static_cast<std::uint32_t>(value);
    return static_cast<int>((u >> 24) | ((u >> 8) & 0xFF00u) | ((u << 8) & 0xFF0000u) | (u << 24));
}

int KxAudiofile::rawread(void* dst, int n) {
    // The n bytes are read as a single item, so a short read counts as a failure even if some
    // bytes arrived. A count of zero or less fails too.
    return file && n > 0 && std::fread(dst, static_cast<std::size_t>(n), 1, file) == 1 ? 1 : 0;
}

int KxAudiofile::rawreadreal(void* dst, int n) { return rawread(dst, n); }

int KxAudiofile::rawwrite(const void* src, int n) {
    if (!file || n <= 0) return 0;
    if (std::fwrite(src, static_cast<std::size_t>(n), 1, file) == 1) return 1;
    // Remembered until reset, which then refuses to commit the file.
    writeFailed = true;
    return 0;
}

// Reverses each group of word bytes in a local copy, leaving the caller's data as it was. The
// 1024-byte copy is a multiple of both word sizes used, 2 and 4, so no group is split: 1500 bytes
// go out as 1024 and 476.
int KxAudiofile::writeSwapped(const void* src, int n, int word) {
    if (n % 4 != 0) return 0;
    const auto* p = static_cast<const unsigned char*>(src);
    unsigned char copy[1024];
    // With nothing to write the loop wouldn't run, so the result is taken from rawwrite, which
    // fails for such counts.
    int ok = n > 0 ? 1 : rawwrite(src, n);
    for (int done = 0; done < n && ok; done += static_cast<int>(sizeof copy)) {
        const int piece = std::min(n - done, static_cast<int>(sizeof copy));
        for (int i = 0; i < piece; i += word) std::reverse_copy(p + done + i, p + done + i + word, copy + i);
        ok = rawwrite(copy, piece);
    }
    return ok;
}

// Expects little-endian 16-bit samples, as writeFrames prepares them: WAVE takes them as they are,
// while AIFF needs each pair of bytes turned round.
int KxAudiofile::rawwritedata(const void* src, int n) {
    if (format == kWave) return rawwrite(src, n);
    if (format == kAiff) return writeSwapped(src, n, 2);
    return 0;
}

int KxAudiofile::rawwriteswapped(const void* src, int n) { return writeSwapped(src, n, 4); }

int KxAudiofile::rawreadswapped(void* dst, int n) {
    if (n % 4 != 0) return 0;
    const int ok = rawread(dst, n);
    auto* p = static_cast<unsigned char*>(dst);
    // Bytes are reversed in place only after a complete read.
    if (ok)
        for (int i = 0; i < n; i += 4) std::reverse(p + i, p + i + 4);
    return ok;
}

int KxAudiofile::rawreadunswapped(void* dst, int n) { return rawreadswapped(dst, n); }

void KxAudiofile::read16bitmono(const void* b, float* l, float* r, int& pos, int n) {
    convertFrames<1, kxsample::Int16<false>>(b, l, r, pos, n);
}
// The four readers ending in sw decode big-endian samples, which setreadfunction selects for AIFF.
void KxAudiofile::read16bitmonosw(const void* b, float* l, float* r, int& pos, int n) {
    convertFrames<1, kxsample::Int16<true>>(b, l, r, pos, n);
}
void KxAudiofile::read24bitmono(const void* b, float* l, float* r, int& pos, int n) {
    convertFrames<1, kxsample::Int24<false>>(b, l, r, pos, n);
}
void KxAudiofile::read24bitmonosw(const void* b, float* l, float* r, int& pos, int n) {
    convertFrames<1, kxsample::Int24<true>>(b, l, r, pos, n);
}
void KxAudiofile::read16bitstereo(const void* b, float* l, float* r, int& pos, int n) {
    convertFrames<2, kxsample::Int16<false>>(b, l, r, pos, n);
}
void KxAudiofile::read16bitstereosw(const void* b, float* l, float* r, int& pos, int n) {
    convertFrames<2, kxsample::Int16<true>>(b, l, r, pos, n);
}
void KxAudiofile::read24bitstereo(const void* b, float* l, float* r, int& pos, int n) {
    convertFrames<2, kxsample::Int24<false>>(b, l, r, pos, n);
}
void KxAudiofile::read24bitstereosw(const void* b, float* l, float* r, int& pos, int n) {
    convertFrames<2, kxsample::Int24<true>>(b, l, r, pos, n);
}

// Indexed by the bits that setreadfunction combines; the mask keeps the index inside the eight
// entries.
void KxAudiofile::convert(const void* bytes, float* left, float* right, int& position, int byteCount) {
    using Converter = void (KxAudiofile::*)(const void*, float*, float*, int&, int);
    static constexpr Converter kConverters[8] = {
        &KxAudiofile::read16bitmono,   &KxAudiofile::read16bitmonosw,   &KxAudiofile::read24bitmono,
        &KxAudiofile::read24bitmonosw, &KxAudiofile::read16bitstereo,   &KxAudiofile::read16bitstereosw,
        &KxAudiofile::read24bitstereo, &KxAudiofile::read24bitstereosw,
    };
    (this->*kConverters[convIndex & 7])(bytes, left, right, position, byteCount);
}

// Reads total bytes from the current position and converts them block by block, starting at index
// 0 of both channels. It returns 0 at the first failed read, leaving the frames converted so far
// in place.
int KxAudiofile::transfer(float* left, float* right, std::uint64_t total, bool progress) {
    // A 1024-byte block would cut a 3- or 6-byte frame. The smaller size stays in force until
    // reset.
    if (bitDepth == 24) blockSize = k24BitBlock;
    const auto block = static_cast<std::uint64_t>(blockSize);
    std::uint64_t remaining = total;
    int position = 0;
    for (;;) {
        // Reported before each block, so it starts at 0 and doesn't reach 1: 2048 bytes in blocks
        // of 1024 report 0 and 0.5.
        if (progress && progressCallback && progressContext && total > 0)
            progressCallback(progressContext, static_cast<float>(static_cast<double>(total - remaining) / total));
        if (remaining < block) break;
        if (!rawread(transferBuffer.get(), blockSize)) return 0;
        convert(transferBuffer.get(), left, right, position, blockSize);
        remaining -= block;
        // Returns before the tail when the data ends on a block boundary. With 2500 bytes, two
        // blocks leave a tail of 452.
        if (remaining == 0) return 1;
    }
    // Zero bytes count as a failed read: a file of no frames reads as a failure.
    const int tail = static_cast<int>(remaining);
    if (!rawread(transferBuffer.get(), tail)) return 0;
    convert(transferBuffer.get(), left, right, position, tail);
    return 1;
}

// Reads the whole file into buffers of numSamples frames each. They are cleared first, so frames
// that a failed read doesn't reach are silent. The file isn't rewound, so this expects the
// position the header parser left.
int KxAudiofile::readfloat(float* left, float* right) {
    if (openMode != kReading || !left || !right) return 0;
    std::fill_n(left, numSamples, 0.0f);
    std::fill_n(right, numSamples, 0.0f);
    const std::uint64_t total = std::uint64_t(bitDepth / 8) * static_cast<unsigned>(numSamples) * numChannels;
    return transfer(left, right, total, true);
}

// Reads the next frames from where the last call stopped, so a file can be taken in pieces.
// Nothing is cleared here, and asking for more than the file has left fails.
int KxAudiofile::readfloat(float* left, float* right, int frames) {
    if (openMode != kReading || !left || !right || frames <= 0) return 0;
    const std::uint64_t total = std::uint64_t(bitDepth / 8) * static_cast<unsigned>(frames) * numChannels;
    return transfer(left, right, total, false);
}

bool KxAudiofile::readshort(short* left, short* right) {
    if (openMode != kReading || !left || !right) return false;
    const auto n = static_cast<std::size_t>(numSamples);
    // Sized by the frames the file holds, never by a header's claim.
    std::unique_ptr<float[]> l(new (std::nothrow) float[n ? n : 1]), r(new (std::nothrow) float[n ? n : 1]);
    if (!l || !r) return false;
    // The conversion below runs even when this fails, so the outputs then hold the frames that
    // were read followed by zeros.
    const bool ok = readfloat(l.get(), r.get()) == 1;
    for (std::size_t i = 0; i < n; ++i) {
        left[i] = kxsample::toSample16(l[i]);
        right[i] = kxsample::toSample16(r[i]);
    }
    return ok;
}

// Writes the header one field at a time; the widths must add up to the size of the header array,
// 44 bytes for WAVE and 54 for AIFF.
int KxAudiofile::writeFields(const unsigned char* header, const int* widths, int count) {
    int at = 0;
    for (int i = 0; i < count; ++i) {
        if (!rawwrite(header + at, widths[i])) return 0;
        at += widths[i];
    }
    return 1;
}

int KxAudiofile::writewavheader(int frames) {
    const std::uint64_t data = std::uint64_t(4) * static_cast<unsigned>(std::max(frames, 0));
    // The sizes are 32-bit fields, so the total must fit: at 4 bytes per frame, 1073741814 frames
    // is the largest count accepted.
    if (frames < 0 || data + 36 > 0xFFFFFFFFu) return 0;
    unsigned char h[44];
    std::memcpy(h, "RIFF", 4);
    putLe(h + 4, static_cast<std::uint32_t>(data + 36), 4);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    putLe(h + 16, 16, 4);
    putLe(h + 20, 1, 2);
    putLe(h + 22, 2, 2);
    putLe(h + 24, static_cast<std::uint32_t>(sampleRate), 4);
    putLe(h + 28, static_cast<std::uint32_t>(sampleRate) * 4u, 4);
    putLe(h + 32, 4, 2);
    putLe(h + 34, 16, 2);
    std::memcpy(h + 36, "data", 4);
    putLe(h + 40, static_cast<std::uint32_t>(data), 4);
    static constexpr int kWidths[] = {4, 4, 4, 4, 4, 2, 2, 4, 4, 2, 2, 4, 4};
    return writeFields(h, kWidths, 13);
}

int KxAudiofile::writeaifheader(int frames) {
    // The FORM size adds 46 bytes: 4 for the type, 26 for the common chunk and 16 for the sound
    // chunk's header with its offset and block size. For 1000 frames, that makes 4046, and the
    // sound chunk's size is 4008.
    const std::uint64_t data = std::uint64_t(4) * static_cast<unsigned>(std::max(frames, 0));
    if (frames < 0 || data + 46 > 0xFFFFFFFFu) return 0;
    // Cleared so that the offset and block size at the end, which aren't set below, are written as
    // 0.
    unsigned char h[54] = {};
    std::memcpy(h, "FORM", 4);
    putBe(h + 4, static_cast<std::uint32_t>(data + 46), 4);
    std::memcpy(h + 8, "AIFFCOMM", 8);
    putBe(h + 16, 18, 4);
    putBe(h + 20, 2, 2);
    putBe(h + 22, static_cast<std::uint32_t>(frames), 4);
    putBe(h + 26, 16, 2);
    KxAudioFileAIFF::encodeSamplerate(sampleRate > 0 ? static_cast<unsigned>(sampleRate) : 0u, h + 28);
    std::memcpy(h + 38, "SSND", 4);
    putBe(h + 42, static_cast<std::uint32_t>(data + 8), 4);
    static constexpr int kWidths[] = {4, 4, 4, 4, 4, 2, 4, 2, 10, 4, 4, 4, 4};
    return writeFields(h, kWidths, 13);
}

// Each call writes a header before its samples, so one call must carry all the frames of the file.
// It returns 3 when the object isn't open for writing, otherwise 1 or 0.
int KxAudiofile::writefloat(float* left, float* right, int frames) {
    if (openMode != kWriting) return 3;
    const int result = writeFrames(left, right, frames);
    // A file short of its frames never replaces the one at its path.
    if (result != 1) writeFailed = true;
    return result;
}

int KxAudiofile::writeFrames(const float* left, const float* right, int frames) {
    if (!left || !right || frames < 0) return 0;
    const int header = format == kWave ? writewavheader(frames) : format == kAiff ? writeaifheader(frames) : 0;
    if (!header) return 0;
    // A 16-bit stereo frame takes 4 bytes, so a 1024-byte block holds 256 frames; 600 frames go
    // out as 256, 256 and 88.
    const int perBlock = blockSize / 4;
    unsigned char* block = transferBuffer.get();
    int done = 0;
    // Whole blocks, then one shorter block with the rest; a call of no frames ends in
    // an empty block, which counts as a failed write.
    for (;;) {
        const int n = std::min(perBlock, frames - done);
        for (int i = 0; i < n; ++i) {
            // Samples are always laid out little-endian here; rawwritedata swaps them for AIFF.
            putLe(block + 4 * i, static_cast<std::uint16_t>(kxsample::toSample16(left[done + i])), 2);
            putLe(block + 4 * i + 2, static_cast<std::uint16_t>(kxsample::toSample16(right[done + i])), 2);
        }
        if (!rawwritedata(block, 4 * n)) return 0;
        done += n;
        // Testing done as well stops 512 frames after the second full block, before an empty one
        // that would count as a failure.
        if (n < perBlock || done == frames) return 1;
    }
}
