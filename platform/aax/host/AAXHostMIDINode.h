// The MIDI node the host puts into an algorithm context: the stream of the
// current render call, pointing at the caller's packets (nothing is copied).
#pragma once

#include "AAX_CMidiPacket.h"

#include <span>

class AAXHostMIDINode final : public AAX_IMIDINode {
public:
    // [audio thread] the packets stay the caller's and must live until the
    // render call returns.
    void SetPackets(std::span<const AAX_CMidiPacket> packets) {
        mStream.mBufferSize = static_cast<std::uint32_t>(packets.size());
        mStream.mBuffer = packets.empty() ? nullptr : const_cast<AAX_CMidiPacket*>(packets.data());
    }
    AAX_CMidiStream* GetNodeBuffer() override { return &mStream; }

private:
    AAX_CMidiStream mStream{0, nullptr};
};
