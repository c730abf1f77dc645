// Our own preset bodies in every form the reader meets: whole presets plain, with a
// description and compressed, a snapshot of every layer, and bodies of older revisions. They
// seed the reader's fuzz target, and the tests run them (and damaged copies) as well.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kxtest {

struct PresetSeed
{
    std::string name;  // a file name for the corpus
    int layer;         // the layer the body belongs in
    std::vector<std::uint32_t> words;
};

std::vector<PresetSeed> presetSeeds();

// The chunk plain (type 26101977 or 26101978) packed as its compressed type: header and
// description as they are, then the body's byte count and its zlib stream.
std::vector<std::uint32_t> compressedBody(const std::vector<std::uint32_t>& plain, std::size_t bodyStart);

} // namespace kxtest
