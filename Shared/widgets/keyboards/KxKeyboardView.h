// The full on-screen keyboard: bitmap keys in whole octaves (an extra white key
// and cut keys at the top end optional), three drawing modes, two pointers at
// once and latching with the right button. Presses go to the audio side as
// requests in the caller's note block, or, in value mode, to the listener as
// the control's value; the note block's sounding mask is what it shows. The
// caller sets the public fields after construction and owns what they point at.
// Everything here runs on the main (GUI) thread; the note block is its only
// link to the audio thread.
#pragma once

#include "KxControl.h"
#include "KxKeyboardListener.h"

#include <cstdint>

struct KxKeyboardNoteBlock;

class KxKeyboardView : public KxControl, CControlListener {
public:
    KxKeyboardView(CRect size, CControlListener* listener, int tag, KxFrame* frame, bool extraTopKey);

    // [main thread] all of these.
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointer) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons, unsigned pointer) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons, unsigned pointer) override;
    void onMouseCancelled(unsigned pointer) override;
    bool supportsMultiTouchMousing() const override { return true; }
    bool isTypeOf(const char* type) const override;
    void update(CDrawContext* context) override;
    // The caller's octave buttons.
    void valueChanged(CControl* child) override;

    // The MIDI key under where, -1 for none; sets *onBlackKey for a black key.
    int mouseToKey(CPoint& where, bool* onBlackKey) const;
    // Cuts 1..11 semitones from the top of the last octave; other values cut none.
    void setSubFromRight(unsigned int semitones);
    // A note-off for every sounding key, in one writer section.
    void sendPseudoAllNoteOff();
    // White keys shown.
    int whiteKeyCount() const;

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
    float shownBaseNote = -1.0f;
    std::int32_t octaves = 4;
    std::int32_t drawMode = 0;
    std::int32_t whiteKeysCut = 0;
    std::int32_t blackKeysCut = 0;
    std::int32_t pointerKey[2] = {-1, -1};
    bool tracking[2] = {false, false};
    bool neighbourShading = false;
    bool valueMode = false;
    bool frozen = false;
    bool extraTopKey;
    bool rightButtonIgnored = false;

private:
    int baseNote() const;
    float whiteKeyWidth() const;
    // Key sounds in the mask the drawing copied.
    bool shown(int key) const;
    int whiteKey(int i) const;
    bool blackKeyShown(int octave, int b) const;
};
