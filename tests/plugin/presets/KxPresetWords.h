// Building expected chunk words in tests: ints, floats and strings laid out as the chunk
// format stores them, and the words an object writes of itself.
#pragma once

#include "KxChunk.h"
#include "KxChunkableClass.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kxtest {

inline std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

struct WordList
{
    WordList& i(int v)
    {
        words.push_back(static_cast<std::uint32_t>(v));
        return *this;
    }
    WordList& f(float v)
    {
        words.push_back(bits(v));
        return *this;
    }
    // A length word, then the bytes zero-padded to whole words.
    WordList& s(const std::string& text)
    {
        i(static_cast<int>(text.size()));
        for (std::size_t k = 0; k < text.size(); k += 4) {
            std::uint32_t word = 0;
            std::memcpy(&word, text.data() + k, std::min<std::size_t>(4, text.size() - k));
            words.push_back(word);
        }
        return *this;
    }
    WordList& append(const std::vector<std::uint32_t>& more)
    {
        words.insert(words.end(), more.begin(), more.end());
        return *this;
    }
    std::vector<std::uint32_t> words;
};

// The words object writes of itself, through the two passes.
inline std::vector<std::uint32_t> objectWords(KxChunkableClass& object)
{
    KxChunk chunk;
    object.write(chunk);
    const std::uint32_t count = chunk.pos;
    chunk.countOnly = false;
    chunk.allocateWords(count);
    object.write(chunk);
    return std::vector<std::uint32_t>(chunk.words, chunk.words + count);
}

// A chunk holding words, ready to be read.
inline void setWords(KxChunk& chunk, const std::vector<std::uint32_t>& words)
{
    chunk.setBytes(words.data(), words.size() * sizeof(std::uint32_t));
    chunk.countOnly = false;
}

} // namespace kxtest
