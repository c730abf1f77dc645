// The library's own state chunk ('elck'): the normalized value of every
// parameter, by identifier. Layout, little-endian: version (int32, 1), count
// (int32), then per parameter the identifier length (uint32), the identifier
// bytes and the value (IEEE double).
#pragma once

#include "AAX.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class AAX_CParameterManager;

class AAX_CControlChunk {
public:
    static constexpr AAX_CTypeID kID = AAX_FourCC('e', 'l', 'c', 'k');
    static constexpr std::int32_t kVersion = 1;

    // [main thread] the chunk bytes of the manager's current values.
    static std::vector<unsigned char> Build(const AAX_CParameterManager& parameters);
    // [main thread] reads the chunk; bad data (short, oversized counts and
    // lengths, unknown version) is refused as a whole with
    // AAX_ERROR_INCORRECT_CHUNK_SIZE. Non-finite values are skipped, others
    // kept to 0..1.
    static AAX_Result Parse(const unsigned char* data, std::size_t size,
                            std::vector<std::pair<std::string, double>>& values);
};
