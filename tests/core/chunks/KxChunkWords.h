// Test helpers: write an object through the two-pass chunk writer and look at the
// words, or hand a list of words to a reader.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "KxChunk.h"
#include "KxChunkableClass.h"

namespace kxtest {

inline std::vector<uint32_t> chunkWords(KxChunkableClass& object)
{
    KxChunk chunk;
    chunk.countOnly = true;
    object.write(chunk);
    const uint32_t counted = chunk.pos;
    chunk.allocateWords(counted);
    chunk.countOnly = false;
    object.write(chunk);
    EXPECT_EQ(chunk.pos, counted);
    EXPECT_FALSE(chunk.hasError());
    return std::vector<uint32_t>(chunk.words, chunk.words + counted);
}

inline void loadWords(KxChunk& chunk, const std::vector<uint32_t>& words)
{
    chunk.setBytes(words.data(), words.size() * sizeof(uint32_t));
    chunk.countOnly = false;
}

inline uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }
inline uint32_t word(int v) { return static_cast<uint32_t>(v); }

} // namespace kxtest
