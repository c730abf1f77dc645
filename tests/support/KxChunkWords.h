// The words a chunk writer writes, run as its callers run it: a counting pass,
// then a real pass into a buffer of exactly the counted size.
#pragma once

#include "KxChunk.h"

#include <cstdint>
#include <vector>

namespace kxtest {

template <typename Write>
std::vector<uint32_t> writtenWords(Write&& write) {
    KxChunk counting;
    write(counting);
    KxChunk chunk;
    chunk.allocateWords(counting.pos);
    chunk.countOnly = false;
    write(chunk);
    return std::vector<uint32_t>(chunk.words, chunk.words + chunk.pos);
}

} // namespace kxtest
