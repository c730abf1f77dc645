// A single-pointer bitmap keyboard that shows one selected key (from a bound
// source) instead of the sounding keys: a key picker whose presses still go to
// the caller's note block (or, in value mode, to the listener as the value).
// Everything here runs on the main (GUI) thread; the note block is its only
// link to the audio thread.
#pragma once

#include "KxControl.h"
#include "KxKeyboardListener.h"

#include <cstdint>

struct KxKeyboardNoteBlock;

class KxKeyboardView2 : public KxControl, CControlListener {
public:
    KxKeyboardView2(CRect size, CControlListener* listener, int tag, KxFrame* frame);

    // [main thread] all of these.
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointer) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons, unsigned pointer) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons, unsigned pointer) override;
    // Forgets the held key without releasing it.
    void onMouseCancelled(unsigned pointer) override;
    void update(CDrawContext* context) override;
    // The caller's octave buttons.
    void valueChanged(CControl* child) override;

    // The MIDI key under where, -1 for none.
    int mouseToKey(CPoint& where) const;

    std::uint32_t shownMask[4] = {0, 0, 0, 0};
    CRect blackKeyRects[5];
    KxKeyboardNoteBlock* noteBlock = nullptr;
    KxKeyboardListener* keyListener = nullptr;
    CBitmap* cfKeyImage = nullptr;
    CBitmap* dgaKeyImage = nullptr;
    CBitmap* ebKeyImage = nullptr;
    CBitmap* blackKeyImage = nullptr;
    CBitmap* firstKeyImage = nullptr;
    float* baseNoteSource = nullptr;
    float* selectedKeySource = nullptr;
    float shownSelectedKey = -1.0f;
    float shownBaseNote = -1.0f;
    std::int32_t octaves = 4;
    std::int32_t pointerKey = -1;
    bool neighbourShading = false;
    bool valueMode = false;
    bool frozen = false;
    bool rightButtonLatch = false;
    bool pressed = false;

private:
    int baseNote() const;
    int frameOffset(int key) const;
};
