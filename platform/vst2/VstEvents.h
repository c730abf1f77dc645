// The VST 2 event records: a list of events handed to a plug-in (MIDI in) or
// to its host (MIDI out), and the MIDI event record itself.
#pragma once

#include "AEffect.h"

enum VstEventTypes : VstInt32 {
    kVstMidiType = 1,
};

enum VstMidiEventFlags : VstInt32 {
    kVstMidiEventIsRealtime = 1 << 0,
};

// Generic event; every concrete event starts with these four fields.
struct VstEvent {
    VstInt32 type;
    VstInt32 byteSize; // size of the record after these two fields
    VstInt32 deltaFrames; // frame offset into the current block
    VstInt32 flags;
    char data[16];
};

struct VstMidiEvent {
    VstInt32 type; // kVstMidiType
    VstInt32 byteSize;
    VstInt32 deltaFrames;
    VstInt32 flags;
    VstInt32 noteLength;
    VstInt32 noteOffset;
    char midiData[4]; // status, two data bytes, and a reserved zero
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

// A list of event pointers. The record declares two slots; a producer that
// needs more allocates the header with room for them behind it.
struct VstEvents {
    VstInt32 numEvents;
    VstIntPtr reserved;
    VstEvent* events[2];
};

static_assert(sizeof(VstEvent) == 32, "event record is 32 bytes");
static_assert(sizeof(VstMidiEvent) == 32, "MIDI event record is 32 bytes");
static_assert(offsetof(VstEvents, events) == 16, "event pointers follow the header");
