/*
 * Keeps a VST event list and its MIDI records in one allocation whose pointers are wired once, in
 * the constructor. Both producers write at count and drop what exceeds capacity. takePackets then
 * publishes the number in the list and restarts count, whereas appendMidi only advances count and
 * leaves numEvents alone.
 */
#include "KxAAXEventBuffer.h"

#include <cstdlib>

namespace {

// The list header carries two pointer slots of its own.
constexpr std::size_t kHeaderBytes = sizeof(VstEvents) + (KxAAXEventBuffer::kCapacity - 1) * sizeof(VstEvent*);

void store(VstMidiEvent& record, VstInt32 deltaFrames, const char* data) {
    record.deltaFrames = deltaFrames;
    record.midiData[0] = data[0];
    record.midiData[1] = data[1];
    record.midiData[2] = data[2];
}

} // namespace

KxAAXEventBuffer::KxAAXEventBuffer() {
    // The header's own two slots plus 255 more give 257 pointers, enough for the 256 records that
    // follow. Zero filling covers the record fields that are not set below.
    block = std::calloc(1, kHeaderBytes + kCapacity * sizeof(VstMidiEvent));
    // With events null and capacity 0, takePackets answers false and appendMidi stores nothing,
    // though it still reports MIDI it saw.
    if (block == nullptr) {
        return;
    }
    auto* bytes = static_cast<unsigned char*>(block);
    events = reinterpret_cast<VstEvents*>(bytes);
    records = reinterpret_cast<VstMidiEvent*>(bytes + kHeaderBytes);
    capacity = kCapacity;
    // The slots run on past the two the header declares.
    VstEvent** slots = events->events;
    for (std::uint32_t k = 0; k < kCapacity; ++k) {
        records[k].type = kVstMidiType;
        records[k].byteSize = sizeof(VstMidiEvent);
        records[k].flags = kVstMidiEventIsRealtime;
        slots[k] = reinterpret_cast<VstEvent*>(&records[k]);
    }
}

KxAAXEventBuffer::~KxAAXEventBuffer() { std::free(block); }

bool KxAAXEventBuffer::takePackets(const AAX_CMidiStream* stream) {
    if (stream == nullptr || stream->mBuffer == nullptr || stream->mBufferSize == 0 || events == nullptr) {
        return false;
    }
    for (std::uint32_t k = 0; k < stream->mBufferSize; ++k) {
        // Of 300 packets arriving at an empty buffer, 256 are stored and 44 skipped.
        if (count >= capacity) {
            continue;
        }
        const AAX_CMidiPacket& packet = stream->mBuffer[k];
        store(records[count], static_cast<VstInt32>(packet.mTimestamp), reinterpret_cast<const char*>(packet.mData));
        ++count;
    }
    events->numEvents = static_cast<VstInt32>(count);
    count = 0;
    return true;
}

bool KxAAXEventBuffer::appendMidi(const VstEvents* list, std::atomic<bool>& busy) {
    if (list == nullptr) {
        return false;
    }
    bool sawMidi = false;
    VstEvent* const* slots = list->events;
    for (VstInt32 i = 0; i < list->numEvents; ++i) {
        const VstEvent* event = slots[i];
        if (event == nullptr || event->type != kVstMidiType) {
            continue;
        }
        sawMidi = true;
        // Raised even when the buffer is full and nothing is copied.
        busy.store(true);
        if (count < capacity) {
            const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
            store(records[count], midi->deltaFrames, midi->midiData);
            ++count;
        }
        busy.store(false);
    }
    return sawMidi;
}
