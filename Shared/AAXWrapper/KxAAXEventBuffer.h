// A block of 256 VST MIDI events with its event list, as the host binding
// keeps one for MIDI from the host and one for MIDI the plug-in object sends:
// the list's pointers are fixed once, and producers write only the frame
// offset and the three MIDI data bytes of the next record.
#pragma once

#include "AAX_CMidiPacket.h"
#include "VstEvents.h"

#include <atomic>
#include <cstdint>

class KxAAXEventBuffer {
public:
    static constexpr std::uint32_t kCapacity = 256;

    // [main thread] one zero-filled block: the list header with room for the
    // event pointers, then the records, each a real-time MIDI event of 32
    // bytes with pointer k at record k. When the block cannot be had the
    // capacity is 0 and nothing is ever stored.
    KxAAXEventBuffer();
    ~KxAAXEventBuffer();
    KxAAXEventBuffer(const KxAAXEventBuffer&) = delete;
    KxAAXEventBuffer& operator=(const KxAAXEventBuffer&) = delete;

    // [audio thread] the host's packets of one render call, in the host's
    // order, into the records while there is room (the rest are dropped):
    // frame offset = timestamp unchanged, data = the first three bytes. The
    // list's count becomes the number stored and the fill count restarts.
    // Answers false, leaving the list as it was, when the stream is missing
    // or empty. Must not allocate.
    bool takePackets(const AAX_CMidiStream* stream);

    // [audio thread] appends every MIDI event of the list while there is
    // room, raising `busy` around each copy; the count is never reset.
    // Answers whether the list held a MIDI event. Must not allocate.
    bool appendMidi(const VstEvents* list, std::atomic<bool>& busy);

    VstEvents* events = nullptr;
    VstMidiEvent* records = nullptr;
    std::uint32_t capacity = 0;
    std::uint32_t count = 0;

private:
    void* block = nullptr;
};
