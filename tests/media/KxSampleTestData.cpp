/*
 * Builds samples and the 32-bit words their records should hold, and writes 16-bit WAV files
 * through libsndfile. The word helpers work without KxSampleData, so a test can compare its output
 * with them or pass handmade words to setWords for reading.
 */
#include "KxSampleTestData.h"

#include <sndfile.h>

#include <bit>

namespace kxtest {

void setWords(KxChunk& chunk, const std::vector<std::uint32_t>& words) {
    chunk.setBytes(words.data(), words.size() * 4);
    chunk.countOnly = false;
}

void makeSample(KxSampleData& sample, const std::vector<short>& left, const std::vector<short>& right, float rate,
                const std::string& name) {
    sample.load(left.data(), right.empty() ? nullptr : right.data(), static_cast<int>(left.size()), rate);
    sample.name = name;
}

std::vector<short> leftOf(const KxSampleData& sample) {
    return sample.left ? std::vector<short>(sample.left, sample.left + sample.frames) : std::vector<short>{};
}

std::vector<short> rightOf(const KxSampleData& sample) {
    return sample.right ? std::vector<short>(sample.right, sample.right + sample.frames) : std::vector<short>{};
}

// The first sample takes the low half. Without the unsigned casts a negative first sample would
// sign-extend over the second: pair(1, -2) is 0xFFFE0001.
std::uint32_t pair(short first, short second) {
    return static_cast<std::uint16_t>(first) | (static_cast<std::uint32_t>(static_cast<std::uint16_t>(second)) << 16);
}

// The byte count comes first, then four bytes to a word, lowest first and zero padded: "odd" gives
// 3 and 0x0064646F.
std::vector<std::uint32_t> stringWords(const std::string& s) {
    std::vector<std::uint32_t> words{static_cast<std::uint32_t>(s.size())};
    for (std::size_t i = 0; i < s.size(); i += 4) {
        std::uint32_t w = 0;
        for (std::size_t b = 0; b < 4 && i + b < s.size(); ++b)
            w |= static_cast<std::uint32_t>(static_cast<unsigned char>(s[i + b])) << (8 * b);
        words.push_back(w);
    }
    return words;
}

std::uint32_t floatWord(float f) { return std::bit_cast<std::uint32_t>(f); }

bool writeWav16(const std::string& path, const std::vector<short>& left, const std::vector<short>& right, int rate) {
    const int channels = right.empty() ? 1 : 2;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (f == nullptr) return false;
    std::vector<short> frames;
    for (size_t i = 0; i < left.size(); ++i) {
        frames.push_back(left[i]);
        // A right channel must be at least as long as the left, whose length drives the loop.
        if (channels == 2) frames.push_back(right[i]);
    }
    const sf_count_t n = static_cast<sf_count_t>(left.size());
    const bool ok = sf_writef_short(f, frames.data(), n) == n;
    // The close comes first in the condition so that it also runs after a short write.
    return sf_close(f) == 0 && ok;
}

} // namespace kxtest
