// One packet bound for a data port of an effect's algorithm context: a small
// block of bytes a packet generator fills. Its storage is inline, so
// generating and posting a packet never allocates.
#pragma once

#include "AAX.h"

#include <cstdint>

class AAX_CPacket {
public:
    static constexpr std::uint32_t kCapacity = 64;

    explicit AAX_CPacket(AAX_CFieldIndex port) : mPort(port) {}

    AAX_CFieldIndex GetID() const { return mPort; }
    std::uint32_t GetSize() const { return mSize; }
    // Sizes beyond the capacity are refused.
    AAX_Result SetSize(std::uint32_t size) {
        if (size > kCapacity) {
            return AAX_ERROR_INVALID_ARGUMENT;
        }
        mSize = size;
        return AAX_SUCCESS;
    }
    template <typename T>
    T* GetPtr() {
        static_assert(sizeof(T) <= kCapacity, "packet data too large");
        return reinterpret_cast<T*>(mData);
    }
    const void* Data() const { return mData; }

private:
    AAX_CFieldIndex mPort;
    std::uint32_t mSize = 0;
    alignas(16) unsigned char mData[kCapacity] = {};
};
