// A saved host state of one instance: the effect's identifier and every chunk
// the effect offered, in its order. Stored as bytes, little-endian: "AXHS",
// version (uint32, 1), identifier length (uint32) and bytes, chunk count
// (uint32), then per chunk its identifier (uint32), size (uint32) and bytes.
#pragma once

#include "AAX.h"

#include <string>
#include <vector>

struct AAXHostChunk {
    AAX_CTypeID id = 0;
    std::vector<unsigned char> data;
};

class AAXHostState {
public:
    std::string effectID;
    std::vector<AAXHostChunk> chunks;

    std::vector<unsigned char> Encode() const;
    // Refuses (false, with the reason) data that is short, carries counts or
    // sizes beyond what is there, or is not a host state; `state` is left
    // untouched then.
    static bool Decode(const unsigned char* data, std::size_t size, AAXHostState& state, std::string* error);
};
