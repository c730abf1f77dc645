// Small pieces the sample record and ROM instrument tests share: records written
// to words, words put into a chunk, samples made from values, and 16-bit WAV files
// that libsndfile writes from given values.
#pragma once

#include "KxChunk.h"
#include "KxChunkableClass.h"
#include "KxRomFileFeed.h"
#include "KxSampleData.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kxtest {

// recordWords (the words object.write() produces) comes with KxRomFileFeed.h.
// Installs a copy of the words in the chunk, ready to read from word 0.
void setWords(KxChunk& chunk, const std::vector<std::uint32_t>& words);
// A sample of these values (right empty: mono) at the rate, named name.
void makeSample(KxSampleData& sample, const std::vector<short>& left, const std::vector<short>& right = {},
                float rate = 44100.0f, const std::string& name = "empty");
std::vector<short> leftOf(const KxSampleData& sample);
std::vector<short> rightOf(const KxSampleData& sample);
// One word of two samples, the earlier in the low half.
std::uint32_t pair(short first, short second);
// The words of a length-prefixed string.
std::vector<std::uint32_t> stringWords(const std::string& s);
std::uint32_t floatWord(float f);
// A 16-bit PCM WAV file (stereo when right is not empty) written by libsndfile.
bool writeWav16(const std::string& path, const std::vector<short>& left, const std::vector<short>& right = {},
                int rate = 44100);

} // namespace kxtest
