// MIDI as the host hands it to a render procedure: packets with a timestamp in
// samples from the start of the buffer, the stream of one call, and the MIDI
// node of an algorithm context that gives that stream.
#pragma once

#include <cstdint>

struct AAX_CMidiPacket {
    std::uint32_t mTimestamp; // samples from the start of the buffer
    std::uint32_t mLength; // meaningful data bytes
    unsigned char mData[4];
    bool mIsImmediate;
};

struct AAX_CMidiStream {
    std::uint32_t mBufferSize; // packet count
    AAX_CMidiPacket* mBuffer;
};

// Implemented by the host; the render procedure finds it in its context.
class AAX_IMIDINode {
public:
    // [audio thread] the packets of the current render call (null when none).
    virtual AAX_CMidiStream* GetNodeBuffer() = 0;

protected:
    ~AAX_IMIDINode() = default;
};
