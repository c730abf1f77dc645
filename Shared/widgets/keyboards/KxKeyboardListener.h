// What a keyboard's owner implements to hear of every accepted key press, and
// the tags of the buttons the owner wires to a keyboard.
#pragma once

// The caller's octave buttons (and KxKeyboardView3's latch button).
enum KxKeyboardButtonTags : long { kKxKeyboardUp = 10055, kKxKeyboardDown = 10056, kKxKeyboardLatch = 10057 };

class KxKeyboardListener {
public:
    virtual ~KxKeyboardListener() = default;
    // [main thread] latch is true for a press that latches its note (right button,
    // or any press while the keyboard latches).
    virtual void keyPressed(int key, int velocity, bool latch) = 0;
};
