/*
 * Builds audio files in two ways and reads them back in one. The byte builder gathers chunks in a
 * string and puts the container header in front when the bytes are asked for; the table of
 * misleading files is made from it and the chunk body helpers. The layout table instead drives
 * libsndfile, which writes a repeatable signal in the chosen encoding, and the reading function
 * gives libsndfile's view of a file as separate channels. The layout table is built once and
 * shared; the builder keeps its state in each object.
 */
#include "KxAudioFileFixtures.h"

#include <sndfile.h>

#include <climits>
#include <cstring>

namespace kxtest {

std::string le16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
// The low half goes first, so 0x12345678 becomes the bytes 78 56 34 12.
std::string le32(std::uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }
std::string be16(unsigned v) { return {static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)}; }
std::string be32(std::uint32_t v) { return be16(v >> 16) + be16(v & 0xFFFF); }

AudioFileBytes::AudioFileBytes(bool bigEndian, const char* magic, const char* formType)
    : big_(bigEndian), magic_(magic), formType_(formType) {}

AudioFileBytes AudioFileBytes::wave() { return AudioFileBytes(false, "RIFF", "WAVE"); }
AudioFileBytes AudioFileBytes::aiff(const char* formType) { return AudioFileBytes(true, "FORM", formType); }

std::string AudioFileBytes::size32(std::uint32_t v) const { return big_ ? be32(v) : le32(v); }

AudioFileBytes& AudioFileBytes::chunk(const char* id, const std::string& body) {
    // The pad byte is added after the size is written and is not counted in it: a body of 9 bytes
    // declares 9 but takes 10, which keeps the next chunk at an even offset.
    chunkClaiming(id, static_cast<std::uint32_t>(body.size()), body);
    if (body.size() & 1) body_ += '\0';
    return *this;
}

AudioFileBytes& AudioFileBytes::chunkClaiming(const char* id, std::uint32_t declaredSize, const std::string& body) {
    // Exactly four characters are taken from id, so a shorter id must be filled with spaces, as
    // "fmt " is. Nothing compares declaredSize with the body.
    body_ += std::string(id, 4) + size32(declaredSize) + body;
    return *this;
}

AudioFileBytes& AudioFileBytes::raw(const std::string& bytes) {
    body_ += bytes;
    return *this;
}

std::string AudioFileBytes::bytes() const {
    // The container size counts the form type and the chunks but not the 8 bytes of magic and
    // size. With no chunks it is 4, in a file of 12 bytes.
    return magic_ + size32(static_cast<std::uint32_t>(body_.size() + 4)) + formType_ + body_;
}

std::string wavFormat(unsigned tag, unsigned channels, unsigned rate, unsigned blockAlign, unsigned bits) {
    // The bytes per second are derived, not passed: 44100 frames of 4 bytes give 176400. For very
    // high rates the product wraps at 32 bits.
    return le16(tag) + le16(channels) + le32(rate) + le32(rate * blockAlign) + le16(blockAlign) + le16(bits);
}

namespace {

// The 80-bit extended form of a whole rate from 2 to 2^30 - 1, written
// independently of the reader's own encoder.
std::string extendedRate(unsigned rate) {
    // k ends at the highest set bit of rate, and the shift below moves that bit to the top of the
    // mantissa. For 44100, k is 15, so the exponent field is 0x3FFF + 15 = 0x400E and the mantissa
    // 0xAC440000. A rate of zero has no set bit to stop at.
    int k = 31;
    while (!(rate >> k)) --k;
    const std::uint32_t mantissa = rate << (31 - k);
    return be16(0x3FFFu + static_cast<unsigned>(k)) + be32(mantissa) + std::string(4, '\0');
}

} // namespace

std::string aiffCommon(unsigned channels, std::uint32_t frames, unsigned bits, unsigned rate, const char* compression) {
    std::string body = be16(channels) + be32(frames) + be16(bits) + extendedRate(rate);
    // The plain body is 18 bytes long. The compression type adds 4, and the empty name 2 more: a
    // zero length byte and its pad.
    if (compression) body += std::string(compression, 4) + std::string(2, '\0');
    return body;
}

std::string aiffSound(std::uint32_t offset, const std::string& data) {
    // The filler is as long as the offset field says, so data starts where a reader following the
    // field looks. Offsets that disagree with the bytes have to be built by hand.
    return be32(offset) + be32(0) + std::string(offset, '\0') + data;
}

std::vector<HostileAudioFile> hostileAudioFiles() {
    using B = AudioFileBytes;
    const std::string frames10(40, '\x11');  // 10 frames of 16-bit stereo
    const std::string fmt16 = wavFormat(1, 2, 44100, 4, 16);
    const std::string comm16 = aiffCommon(2, 10, 16, 44100);
    // The last field counts whole frames really present. In WavDataPartialFrame 43 bytes make 10
    // frames of 4 with 3 left over; in AiffOffsetInsideData the offset skips 8 of 40 bytes,
    // leaving 32, or 8 frames. The walk rows rely on 32-bit wrapping: 0xFFFFFFF7 is odd, so its
    // pad brings it to 0xFFFFFFF8, and 12 + 8 + 0xFFFFFFEC wraps to 0, the start of the file. In
    // AiffFramesTimesChannelsOverflow, 0xFFFFFFFF frames times 2 channels wraps to 0xFFFFFFFE.
    std::vector<HostileAudioFile> files = {
        {"WavDataSizeAllOnes", ".wav", B::wave().chunk("fmt ", fmt16).chunkClaiming("data", 0xFFFFFFFF, frames10).bytes(), 10},
        {"WavDataBeyondFile", ".wav", B::wave().chunk("fmt ", fmt16).chunkClaiming("data", 1000000, frames10).bytes(), 10},
        {"WavDataPartialFrame", ".wav", B::wave().chunk("fmt ", fmt16).chunkClaiming("data", 1000, frames10 + "\x01\x02\x03").bytes(), 10},
        {"WavFormatSizeAllOnes", ".wav", B::wave().chunkClaiming("fmt ", 0xFFFFFFFF, fmt16).chunk("data", frames10).bytes(), 0},
        // 12 + 8 + 0xFFFFFFF8 is 12 again in 32 bits: a walk back onto itself.
        {"WavWalkBackOntoItself", ".wav", B::wave().chunkClaiming("JUNK", 0xFFFFFFF8, "").chunk("fmt ", fmt16).chunk("data", frames10).bytes(), 0},
        {"WavWalkBackOddSize", ".wav", B::wave().chunkClaiming("JUNK", 0xFFFFFFF7, "").chunk("fmt ", fmt16).chunk("data", frames10).bytes(), 0},
        {"WavWalkIntoHeader", ".wav", B::wave().chunkClaiming("JUNK", 0xFFFFFFEC, "").chunk("fmt ", fmt16).chunk("data", frames10).bytes(), 0},
        {"WavNoDataChunk", ".wav", B::wave().chunk("fmt ", fmt16).chunk("LIST", "INFO").bytes(), 0},
        {"WavDataBeforeFormat", ".wav", B::wave().chunk("data", frames10).chunk("fmt ", fmt16).bytes(), 0},
        {"WavBlockAlignZero", ".wav", B::wave().chunk("fmt ", wavFormat(1, 2, 44100, 0, 16)).chunk("data", frames10).bytes(), 0},
        {"WavThreeChannels", ".wav", B::wave().chunk("fmt ", wavFormat(1, 3, 44100, 6, 16)).chunk("data", frames10).bytes(), 0},
        {"WavChannelsAllOnes", ".wav", B::wave().chunk("fmt ", wavFormat(1, 0xFFFF, 44100, 4, 16)).chunk("data", frames10).bytes(), 0},
        {"WavFormatCut", ".wav", B::wave().chunkClaiming("fmt ", 16, fmt16.substr(0, 9)).bytes(), 0},
        {"WavOnlyFileHeader", ".wav", B::wave().bytes(), 0},
        {"WavChunkHeaderCut", ".wav", B::wave().raw("fmt \x10").bytes(), 0},
        {"AiffFramesTimesChannelsOverflow", ".aif", B::aiff().chunk("COMM", aiffCommon(2, 0xFFFFFFFF, 16, 44100)).chunk("SSND", aiffSound(0, frames10)).bytes(), 10},
        {"AiffFramesOverflow64Bit", ".aif", B::aiff("AIFC").chunk("COMM", aiffCommon(2, 0x80000000, 64, 44100, "fl64")).chunk("SSND", aiffSound(0, frames10 + frames10 + frames10 + frames10)).bytes(), 10},
        {"AiffFramesBeyondFile", ".aif", B::aiff().chunk("COMM", aiffCommon(2, 100000, 16, 44100)).chunk("SSND", aiffSound(0, frames10)).bytes(), 10},
        {"AiffSoundSizeAllOnes", ".aif", B::aiff().chunk("COMM", comm16).chunkClaiming("SSND", 0xFFFFFFFF, aiffSound(0, frames10)).bytes(), 10},
        {"AiffOffsetBeyondFile", ".aif", B::aiff().chunk("COMM", comm16).chunk("SSND", be32(0xFFFFFFFF) + be32(0) + frames10).bytes(), 0},
        {"AiffOffsetInsideData", ".aif", B::aiff().chunk("COMM", comm16).chunk("SSND", be32(8) + be32(0) + frames10).bytes(), 8},
        {"AiffCommonSizeAllOnes", ".aif", B::aiff().chunkClaiming("COMM", 0xFFFFFFFF, comm16).chunk("SSND", aiffSound(0, frames10)).bytes(), 0},
        {"AiffWalkBackOntoItself", ".aif", B::aiff().chunkClaiming("COMT", 0xFFFFFFF8, "").chunk("COMM", comm16).chunk("SSND", aiffSound(0, frames10)).bytes(), 0},
        {"AiffWalkBackOddSize", ".aif", B::aiff().chunkClaiming("COMT", 0xFFFFFFF7, "").chunk("COMM", comm16).chunk("SSND", aiffSound(0, frames10)).bytes(), 0},
        {"AiffSoundBeforeCommon", ".aif", B::aiff().chunk("SSND", aiffSound(0, frames10)).chunk("COMM", comm16).bytes(), 0},
        {"AiffNoSoundChunk", ".aif", B::aiff().chunk("COMM", comm16).bytes(), 0},
        {"AiffTwelveBits", ".aif", B::aiff().chunk("COMM", aiffCommon(2, 10, 12, 44100)).chunk("SSND", aiffSound(0, frames10)).bytes(), 0},
        {"AiffZeroChannels", ".aif", B::aiff().chunk("COMM", aiffCommon(0, 10, 16, 44100)).chunk("SSND", aiffSound(0, frames10)).bytes(), 0},
        {"AiffChannelsAllOnes", ".aif", B::aiff().chunk("COMM", aiffCommon(0xFFFF, 10, 16, 44100)).chunk("SSND", aiffSound(0, frames10)).bytes(), 0},
        {"AifcCompressed", ".aif", B::aiff("AIFC").chunk("COMM", aiffCommon(2, 10, 16, 44100, "ima4")).chunk("SSND", aiffSound(0, frames10)).bytes(), 0},
        {"AiffCommonCut", ".aif", B::aiff().chunkClaiming("COMM", 18, comm16.substr(0, 7)).bytes(), 0},
        {"AiffSoundOffsetCut", ".aif", B::aiff().chunk("COMM", comm16).chunkClaiming("SSND", 8, "\0\0"). bytes(), 0},
    };
    return files;
}

const std::vector<SndfileLayout>& sndfileLayouts() {
    struct Kind {
        const char* name;
        const char* extension;
        int format;
        unsigned monoType;
        float scale;
    };
    static const Kind kinds[] = {
        {"wav_u8", ".wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 0.5f},
        {"wav_16", ".wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 1.0f},
        {"wav_24", ".wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 3, 1.0f},
        {"wav_32", ".wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 4, 1.0f},
        {"wav_float", ".wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 5, 1.0f},
        {"wav_double", ".wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 7, 1.0f},
        {"wavex_16", ".wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 2, 1.0f},
        {"wavex_24", ".wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 3, 1.0f},
        {"wavex_32", ".wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_32, 4, 1.0f},
        {"wavex_float", ".wav", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, 5, 1.0f},
        {"aiff_8", ".aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 1, 0.5f},
        {"aiff_16", ".aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, 1.0f},
        {"aiff_24", ".aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 3, 1.0f},
        {"aiff_32", ".aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_32, 4, 1.0f},
        {"aifc_sowt16", ".aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE, 2, 1.0f},
        {"aifc_fl32", ".aif", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 5, 1.0f},
        {"aifc_fl64", ".aif", SF_FORMAT_AIFF | SF_FORMAT_DOUBLE, 7, 1.0f},
    };
    // Filled on the first call and kept until the process ends, so the returned reference stays
    // valid. The kinds are static too, which lets the lambda use them without a capture. 17 kinds
    // give 34 layouts.
    static const std::vector<SndfileLayout> layouts = [] {
        std::vector<SndfileLayout> all;
        for (const Kind& k : kinds) {
            all.push_back({std::string(k.name) + "_mono", k.extension, k.format, 1, k.monoType, k.scale});
            // Stereo codes follow the mono ones at a distance of 7: 16-bit is 2 in mono and 9 in
            // stereo. Since mono codes stay within 1 to 7, the two ranges do not meet.
            all.push_back({std::string(k.name) + "_stereo", k.extension, k.format, 2, k.monoType + 7, k.scale});
        }
        return all;
    }();
    return layouts;
}

namespace {

std::uint32_t nextRandom(std::uint32_t& s) {
    // A xorshift step that updates the caller's state in place. The state must start nonzero,
    // since zero would give zero for ever.
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

bool isFloatEncoding(int format) {
    // The mask drops the container and byte order bits, so float is recognised alike in WAV, WAVEX
    // and AIFF.
    const int sub = format & SF_FORMAT_SUBMASK;
    return sub == SF_FORMAT_FLOAT || sub == SF_FORMAT_DOUBLE;
}

} // namespace

bool writeWithSndfile(const std::string& path, const SndfileLayout& layout, int frames, int rate) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = layout.channels;
    info.format = layout.format;
    SNDFILE* sf = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!sf) return false;
    // The title is set before the samples are written so that libsndfile can place it ahead of the
    // audio data.
    if ((layout.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_AIFF) sf_set_string(sf, SF_STR_TITLE, "fixture");
    const std::size_t n = static_cast<std::size_t>(frames) * static_cast<std::size_t>(layout.channels);
    // The fixed seed gives the same samples on each run, so two files written with the same
    // arguments hold the same signal.
    std::uint32_t seed = 0x2545F491u;
    sf_count_t written = 0;
    if (isFloatEncoding(layout.format)) {
        // Beyond full scale and finer than single precision where the file can hold it.
        static const double kFirst[] = {1.0, -1.0, 0.0, 1.5, -1.5, 1.0e-30, 0.1, -0.7};
        std::vector<double> samples(n);
        // i counts samples, not frames: the 8 chosen values fill 8 mono frames but only 4 stereo
        // ones. The random values after them lie from -1.2 to just below 1.2.
        for (std::size_t i = 0; i < n; ++i)
            samples[i] = i < 8 ? kFirst[i] : (static_cast<double>(nextRandom(seed)) / 4294967296.0 - 0.5) * 2.4;
        written = sf_writef_double(sf, samples.data(), frames);
    } else {
        // libsndfile takes int samples as full 32-bit scale and keeps the upper bits for narrower
        // encodings: 1 << 24 is one step at 8 bits, and 0x7FFF0000 is the largest 16-bit value.
        static const int kFirst[] = {INT_MIN, INT_MAX, 0, -1, 1 << 24, -(1 << 24), 0x7FFF0000, -0x7FFF0000};
        std::vector<int> samples(n);
        for (std::size_t i = 0; i < n; ++i)
            samples[i] = i < 8 ? kFirst[i] : static_cast<int>(nextRandom(seed));
        written = sf_writef_int(sf, samples.data(), frames);
    }
    // The close comes first in the condition, so the file is closed even when too few frames were
    // written.
    return sf_close(sf) == 0 && written == frames;
}

bool readWithSndfile(const std::string& path, SndfileRead& out) {
    SF_INFO info{};
    SNDFILE* sf = sf_open(path.c_str(), SFM_READ, &info);
    if (!sf) return false;
    const auto channels = static_cast<std::size_t>(info.channels);
    const auto frames = static_cast<std::size_t>(info.frames);
    // sf_readf_float counts in frames but stores a value for each channel, so the buffer needs
    // room for both factors. This holds for files of more than two channels too, which are turned
    // down only after the read.
    std::vector<float> interleaved(frames * channels);
    const sf_count_t got = sf_readf_float(sf, interleaved.data(), info.frames);
    sf_close(sf);
    // A short read counts as failure. Until this point out is untouched, so a caller keeps its old
    // contents when the result is false.
    if (got != info.frames || channels < 1 || channels > 2) return false;
    out.rate = info.samplerate;
    out.channels = info.channels;
    out.left.resize(frames);
    out.right.resize(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        out.left[i] = interleaved[i * channels];
        // The last channel of the frame: for frame 3 that is index 3 in a mono file, the same
        // sample as left, and index 7 in a stereo one.
        out.right[i] = interleaved[i * channels + channels - 1];
    }
    return true;
}

} // namespace kxtest
