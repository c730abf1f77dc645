// A plain on-screen keyboard: filled rectangles for a settable number of white
// keys, one highlighted note, and a latch mode switched by a button in which
// every press latches its note. Presses go to the caller's note block (or, in
// value mode, to the listener as the control's value).
// Everything here runs on the main (GUI) thread; the note block is its only
// link to the audio thread.
#pragma once

#include "KxControl.h"
#include "KxKeyboardListener.h"

#include <cstdint>

struct KxKeyboardNoteBlock;

class KxKeyboardView3 : public KxControl, CControlListener {
public:
    KxKeyboardView3(CRect size, CControlListener* listener, int tag, KxFrame* frame);

    // [main thread] all of these.
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointer) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons, unsigned pointer) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons, unsigned pointer) override;
    void onMouseCancelled(unsigned pointer) override;
    bool supportsMultiTouchMousing() const override { return true; }
    void update(CDrawContext* context) override;
    // The caller's octave and latch buttons.
    void valueChanged(CControl* child) override;

    // The MIDI key under where, -1 for none; sets *onBlackKey for a black key.
    int mouseToKey(CPoint& where, bool* onBlackKey) const;
    // White key count = trunc(n), held to 0..75; the base note then drops by
    // octaves until the keys fit below 128.
    void setNumWhiteKeys(float n);
    // A note-off for every sounding key, in one writer section.
    void sendPseudoAllNoteOff();

    std::uint32_t shownMask[4] = {0, 0, 0, 0};
    KxKeyboardNoteBlock* noteBlock = nullptr;
    KxKeyboardListener* keyListener = nullptr;
    std::int32_t whiteKeyCount = 25;
    std::int32_t baseNote = 36;
    float blackKeyHeight = 0.6f; // fraction of the view height
    float blackKeyWidth = 0.6f;  // fraction of the white-key width
    float* whiteKeyCountSource = nullptr;
    float* highlightSource = nullptr;
    float shownHighlight = -1.0f;
    std::int32_t pointerKey[2] = {-1, -1};
    bool tracking[2] = {false, false};
    bool latchMode = false;
    bool valueMode = false;
    bool rightButtonIgnored = false;

private:
    float whiteWidth() const;
    void pullBaseDown();
    // The key's highlight byte is set.
    bool highlighted(int key) const;
};
