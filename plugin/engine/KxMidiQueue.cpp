/*
 * Keeps MIDI events in time order in a fixed array, the pending ones lying between readIndex and
 * endIndex. Insertion splits a delta between the new event and its follower, advance spends
 * elapsed frames from the front, and takeDue then hands out the events whose delta has run down.
 * engineType and makeEvent turn raw message bytes into such events.
 */
#include "KxMidiQueue.h"

#include <algorithm>

KxMidiQueue::KxMidiQueue() = default;

bool KxMidiQueue::makeRoom()
{
    if (endIndex < kCompactAt)
        return true;
    const int32_t pending = endIndex - readIndex;
    // At most 255 events move down, so at least 256 insertions pass before the next compaction.
    if (pending > kMaxPendingToCompact)
        return false;
    std::copy(events + readIndex, events + endIndex, events);
    readIndex = 0;
    endIndex = pending;
    return true;
}

void KxMidiQueue::addEvent(KxUserEvent& event)
{
    if (!makeRoom())
        return;
    int32_t p = readIndex;
    // With pending deltas 10 and 20, an event at 25 passes the first, keeps 15 and goes in at
    // position 1; insertAt then cuts the follower from 20 to 5, so that it still falls at frame
    // 30.
    while (p < endIndex && event.delta >= events[p].delta) {
        event.delta -= events[p].delta;
        ++p;
    }
    insertAt(p - readIndex, event);
}

void KxMidiQueue::insertAt(int32_t position, KxUserEvent& event)
{
    if (!makeRoom())
        return;
    const int32_t p = readIndex + std::clamp(position, 0, endIndex - readIndex);
    if (p == endIndex) {
        events[endIndex++] = event;
        return;
    }
    std::copy_backward(events + p, events + endIndex, events + endIndex + 1);
    events[p] = event;
    ++endIndex;
    events[p + 1].delta -= event.delta;
}

int32_t KxMidiQueue::dueAtFront() const
{
    int32_t p = readIndex;
    while (p < endIndex && events[p].delta <= 0)
        ++p;
    return p - readIndex;
}

void KxMidiQueue::advance(int frames)
{
    int budget = frames;
    for (int32_t i = readIndex; i < endIndex && budget > 0; ++i) {
        KxUserEvent& slot = events[i];
        // Spending 64 frames on deltas 10, 20 and 100 leaves 0, 0 and 66. Events behind the one
        // that uses up the budget need no change, since they count from it.
        if (slot.delta < budget) {
            budget -= slot.delta;
            slot.delta = 0;
        } else {
            slot.delta -= budget;
            break;
        }
    }
}

bool KxMidiQueue::takeDue(KxUserEvent& out)
{
    if (readIndex >= endIndex || events[readIndex].delta > 0)
        return false;
    out = events[readIndex++];
    if (readIndex == endIndex)
        readIndex = endIndex = 0;
    return true;
}

int32_t KxMidiQueue::engineType(uint8_t status, uint8_t data1, uint8_t data2, bool mapEditing,
                                bool ignoreProgramChange)
{
    // Data bytes index per-note and per-controller tables further on.
    if (data1 >= 0x80 || data2 >= 0x80)
        return kKxEventNone;
    const int kind = status & 0xF0;
    const int channel = status & 0x0F;
    if ((kind == 0x90 && data2 == 0) || kind == 0x80)
        return kKxNoteOff;
    // Tested before the switch, so it also passes during map editing; on other channels controller
    // 123 is treated like any other controller.
    if (kind == 0xB0 && data1 == 123 && channel == 0)
        return kKxAllNotesOff;
    switch (kind) {
    case 0xB0:
        return mapEditing ? kKxEventNone : kKxController;
    case 0xC0:
        return (mapEditing || ignoreProgramChange) ? kKxEventNone : kKxProgramChange;
    case 0xE0:
        return kKxPitchBend;
    case 0xD0:
        return mapEditing ? kKxEventNone : kKxChannelPressure;
    case 0x90:
        return kKxNoteOn;
    default:
        return kKxEventNone;
    }
}

KxUserEvent KxMidiQueue::makeEvent(int32_t frameOffset, int32_t type, uint8_t status,
                                   uint8_t data1, uint8_t data2)
{
    KxUserEvent e;
    e.delta = std::max(frameOffset, 0);
    e.type = type;
    e.data1 = static_cast<int8_t>(data1);
    e.data2 = static_cast<int8_t>(data2);
    e.channel = static_cast<uint8_t>(status & 0x0F);
    return e;
}
