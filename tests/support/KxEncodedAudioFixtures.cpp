/*
 * Writes a generated sine through libsndfile in a compressed format, and can afterwards patch the
 * length stated in a FLAC header. A test gets a format from encodedFormatFor, asks canEncode
 * whether this libsndfile supports it, and then writes the file. An unknown extension gives format
 * 0, which canEncode turns down.
 */
#include "KxEncodedAudioFixtures.h"

#include "KxSignals.h"

#include <sndfile.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace kxtest {

int encodedFormatFor(const std::string& extension) {
    if (extension == ".flac") return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    if (extension == ".mp3") return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    if (extension == ".ogg") return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    return 0;
}

bool canEncode(int format) {
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 2;
    info.format = format;
    return format != 0 && sf_format_check(&info) != 0;
}

bool writeEncodedSine(const std::string& path, const EncodedSine& s) {
    SF_INFO info{};
    info.samplerate = s.rate;
    info.channels = s.channels;
    info.format = s.format;
    SNDFILE* sf = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!sf) return false;
    const Signal mono = sine(static_cast<size_t>(s.frames), s.hz, s.rate, s.amplitude);
    const auto channels = static_cast<size_t>(s.channels);
    std::vector<float> interleaved(mono.size() * channels);
    for (size_t i = 0; i < mono.size(); ++i)
        for (size_t c = 0; c < channels; ++c) interleaved[i * channels + c] = mono[i];
    const sf_count_t written = sf_writef_float(sf, interleaved.data(), s.frames);
    // sf_close comes first in the condition, so the handle is closed even after a short write.
    return sf_close(sf) == 0 && written == s.frames;
}

bool setFlacTotalSamples(const std::string& path, std::uint64_t total) {
    // "fLaC", then the first metadata block: its header (type 0, stream information,
    // 34 bytes) and, 10 bytes into its body, 20 bits of rate, 3 of channels, 5 of bits
    // per sample and 36 of total samples: file bytes 18 to 25.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    unsigned char head[26] = {};
    if (total >= (std::uint64_t{1} << 36) || !file.read(reinterpret_cast<char*>(head), sizeof head) ||
        std::memcmp(head, "fLaC", 4) != 0 || (head[4] & 0x7F) != 0)
        return false;
    // Byte 21 is shared: its upper half belongs to the bits per sample and is kept, its lower half
    // takes the top 4 of the 36 bits. A total of 48000 (0xBB80) leaves that half 0 and makes the
    // next four bytes 00 00 BB 80.
    head[21] = static_cast<unsigned char>((head[21] & 0xF0) | (total >> 32));
    for (int k = 0; k < 4; ++k) head[22 + k] = static_cast<unsigned char>(total >> (24 - 8 * k));
    // A file stream needs a seek between reading and writing, and this one also goes back to the
    // first changed byte.
    file.seekp(21);
    return static_cast<bool>(file.write(reinterpret_cast<const char*>(head + 21), 5).flush());
}

} // namespace kxtest
