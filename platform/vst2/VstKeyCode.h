// A key press or release as a VST 2 host passes it to a plug-in editor: the
// character, the virtual key and the modifier bits.
#pragma once

#include "AEffect.h"

struct VstKeyCode {
    VstInt32 character;
    unsigned char virt; // a VstVirtualKey, 0 for plain characters
    unsigned char modifier; // VstModifierKey bits
};

enum VstVirtualKey : unsigned char {
    VKEY_BACK = 1,
    VKEY_TAB = 2,
    VKEY_RETURN = 4,
    VKEY_ESCAPE = 6,
    VKEY_SPACE = 7,
    VKEY_LEFT = 11,
    VKEY_UP = 12,
    VKEY_RIGHT = 13,
    VKEY_DOWN = 14,
    VKEY_PAGEDOWN = 16,
    VKEY_INSERT = 21,
    VKEY_DELETE = 22,
    VKEY_NUMPAD0 = 24, // VKEY_NUMPAD1 .. VKEY_NUMPAD9 follow as 25 .. 33
    VKEY_ADD = 35,
    VKEY_SUBTRACT = 37,
    VKEY_F2 = 41,
};

enum VstModifierKey : unsigned char {
    MODIFIER_SHIFT = 1 << 0,
    MODIFIER_ALTERNATE = 1 << 1,
    MODIFIER_COMMAND = 1 << 2,
    MODIFIER_CONTROL = 1 << 3,
};
