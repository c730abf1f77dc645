// Audio files for the media tests and the audio-file fuzz target: files written
// by libsndfile in every layout the readers know, libsndfile's own reading of a
// file to compare against, and a byte builder for RIFF and AIFF files whose
// chunks may lie about their sizes, with a table of hostile files made with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kxtest {

std::string le16(unsigned v);
std::string le32(std::uint32_t v);
std::string be16(unsigned v);
std::string be32(std::uint32_t v);

// A RIFF ("RIFF" … "WAVE", little-endian sizes) or IFF ("FORM" … "AIFF"/"AIFC",
// big-endian sizes) file built chunk by chunk; the container size is filled in.
class AudioFileBytes {
public:
    static AudioFileBytes wave();
    static AudioFileBytes aiff(const char* formType = "AIFF");

    // A chunk whose size field tells the body's length; an odd body gets its pad byte.
    AudioFileBytes& chunk(const char* id, const std::string& body);
    // A chunk whose size field says declaredSize whatever body follows (no pad).
    AudioFileBytes& chunkClaiming(const char* id, std::uint32_t declaredSize, const std::string& body);
    AudioFileBytes& raw(const std::string& bytes);
    std::string bytes() const;

private:
    explicit AudioFileBytes(bool bigEndian, const char* magic, const char* formType);
    std::string size32(std::uint32_t v) const;
    bool big_;
    std::string magic_, formType_, body_;
};

// Body of a "fmt " chunk: tag, channels, rate, bytes per second, block align, bits.
std::string wavFormat(unsigned tag, unsigned channels, unsigned rate, unsigned blockAlign, unsigned bits);
// Body of a "COMM" chunk; an AIFC one adds the compression type and an empty name.
std::string aiffCommon(unsigned channels, std::uint32_t frames, unsigned bits, unsigned rate,
                       const char* compression = nullptr);
// Body of an "SSND" chunk: offset, block size 0, offset filler bytes, then data.
std::string aiffSound(std::uint32_t offset, const std::string& data);

struct HostileAudioFile {
    std::string name;
    std::string extension;  // ".wav" or ".aif"
    std::string bytes;
    unsigned frames;        // what a reader may report: the frames the file holds, or 0
};
// Files whose headers claim what the bytes do not hold.
std::vector<HostileAudioFile> hostileAudioFiles();

// A layout libsndfile writes: its major format and encoding, and channels.
struct SndfileLayout {
    std::string name;
    std::string extension;  // ".wav" or ".aif"
    int format;             // libsndfile SF_FORMAT_* bits
    int channels;
    // The reader's sample type code for this layout.
    unsigned sampleType;
    // 8-bit data reads at half libsndfile's scale (1/256 per step against its 1/128).
    float scaleAgainstSndfile;
};
const std::vector<SndfileLayout>& sndfileLayouts();

// Writes frames of a fixed signal through libsndfile (extremes of the encoding at
// the first frames, then pseudo-random values; WAV files carry a title in a LIST
// chunk); true on success.
bool writeWithSndfile(const std::string& path, const SndfileLayout& layout, int frames, int rate = 44100);

// libsndfile's own reading (sf_readf_float) of a whole file, one vector per channel
// (a mono file gives both alike); false when libsndfile refuses it.
struct SndfileRead {
    std::vector<float> left, right;
    int rate = 0;
    int channels = 0;
};
bool readWithSndfile(const std::string& path, SndfileRead& out);

} // namespace kxtest
