// The plug-in object's time-ordered queue of MIDI events. Each queued event's
// delta counts frames from the event before it (the first from now); the
// control tick advances the queue by 64 frames and takes the events come due.
#pragma once

#include <cstdint>

// Engine event types; a MIDI message becomes one of them (or is dropped).
enum KxEngineEventType : int32_t {
    kKxEventNone = -1,
    kKxNoteOn = 200,
    kKxNoteOff = 201,
    kKxAllNotesOff = 202,
    kKxController = 203,
    kKxPitchBend = 204,
    kKxProgramChange = 205,
    kKxChannelPressure = 206,
};

// One queued event, in the layout the event handler receives.
struct KxUserEvent {
    int32_t header0 = 100;
    int32_t header1 = 1;
    int32_t delta = 0;
    int32_t type = kKxEventNone;
    int32_t data1 = 0;
    int32_t data2 = 0;
    uint8_t flag = 0;
    uint8_t channel = 0;
    uint8_t reserved[12] = {};
};
static_assert(sizeof(KxUserEvent) == 40, "queued event layout");

using KxEvent = KxUserEvent;

class KxMidiQueue {
public:
    static constexpr int kSlots = 512;
    static constexpr int kCompactAt = 511;
    static constexpr int kMaxPendingToCompact = 255;
    static constexpr int kTickFrames = 64;

    KxMidiQueue();

    // [audio thread] Inserts a copy of event after every pending event due at
    // or before it; event.delta is reduced on the way. The event is lost when
    // the slots are used up and more than 255 events are pending.
    void addEvent(KxUserEvent& event);
    // [audio thread] Inserts a copy of event with `position` pending events before it
    // (at most as many as are pending), event.delta counted from the one before it; every
    // later event keeps its time. Lost as by addEvent.
    void insertAt(int32_t position, KxUserEvent& event);
    // [audio thread] One control tick: spends `frames` frames of delta over the
    // pending events from the oldest on.
    void advance(int frames = kTickFrames);
    // [audio thread] Copies out the oldest pending event when it is due; false
    // when none is. Both indices return to 0 once the queue runs empty.
    bool takeDue(KxUserEvent& out);

    int pendingCount() const { return endIndex - readIndex; }
    // The pending events at the front that the next tick takes whatever it spends.
    int32_t dueAtFront() const;

    // The engine type of one MIDI message, or kKxEventNone when it is dropped:
    // data bytes of 0x80 or more, polyphonic pressure, system messages, and
    // controllers and pressure while a link edit runs. A program change answers
    // kKxProgramChange unless mapEditing or ignoreProgramChange holds.
    static int32_t engineType(uint8_t status, uint8_t data1, uint8_t data2, bool mapEditing,
                              bool ignoreProgramChange);
    // A record ready for addEvent; a negative frame offset counts as 0.
    static KxUserEvent makeEvent(int32_t frameOffset, int32_t type, uint8_t status, uint8_t data1,
                                 uint8_t data2);

    KxUserEvent events[kSlots];
    int32_t readIndex = 0;
    int32_t endIndex = 0;

private:
    // Compacts the slots once the end is reached; false when the new event must be dropped.
    bool makeRoom();
};
