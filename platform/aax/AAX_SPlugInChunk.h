// A state chunk as host and effect exchange it: a header, then the data area.
// The host allocates the header and `fSize` data bytes; on entry to GetChunk
// `fSize` is the data area's capacity, on return the bytes written.
#pragma once

#include "AAX.h"

#include <cstddef>

struct AAX_SPlugInChunk {
    std::int32_t fSize; // bytes in the data area
    std::int32_t fVersion;
    AAX_CTypeID fChunkID;
    std::int32_t fReserved;
    unsigned char fData[8]; // the data area; extends past the record
};

constexpr std::size_t kAAX_PlugInChunkHeaderSize = offsetof(AAX_SPlugInChunk, fData);
// Bytes to allocate for a chunk with `dataSize` data bytes.
constexpr std::size_t AAX_PlugInChunkAllocationSize(std::size_t dataSize) {
    return kAAX_PlugInChunkHeaderSize + (dataSize < sizeof(AAX_SPlugInChunk::fData)
                                             ? sizeof(AAX_SPlugInChunk::fData)
                                             : dataSize);
}
