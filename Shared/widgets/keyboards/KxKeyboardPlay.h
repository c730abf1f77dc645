// What the three keyboards share of playing through a note block: one pointer's
// held key started, moved, latched and released inside writer sections, the
// velocity of a press, the white keys of an octave and the value-mode report.
// Every function does nothing to a null block. Main (GUI) thread only.
#pragma once

#include "CGeometry.h"

class CBitmap;
class CControl;
class CDrawContext;
class KxControl;
struct KxKeyboardNoteBlock;

// The velocity of a press at y in a key zone D pixels high from top: 27 at the
// top, 127 at the bottom, in single precision.
int kxKeyVelocity(CCoord y, CCoord top, float D);
// Semitones above C of white key j (0..6) of an octave.
int kxWhiteKeyOffset(int j);
// The image of white key i of a bitmap keyboard (the first image for key 0 when set).
CBitmap* kxWhiteKeyImage(int i, CBitmap* first, CBitmap* cf, CBitmap* dga, CBitmap* eb);
// Key sounds in the block's mask; false without a block.
bool kxKeySounding(const KxKeyboardNoteBlock* block, int key);
// The frame offset the block gives a key's picture (0 without a block or key).
int kxKeyFrameOffset(const KxKeyboardNoteBlock* block, int key);
// One writer section: held = key, and the note-on unless that key waits already
// (or, with unlessSounding, sounds); true when the note-on went in.
bool kxKeyStart(KxKeyboardNoteBlock* block, int& held, int key, int velocity, bool unlessSounding);
// A latching press: a silent key gets its note-on and belongs to no pointer; a
// sounding key becomes held so that the release ends it.
void kxKeyLatch(KxKeyboardNoteBlock* block, int& held, int key, int velocity);
// A drag onto key: the held key's note-off, the note-on {key, 100} unless it sounds
// or waits, and key becomes held.
void kxKeyGlide(KxKeyboardNoteBlock* block, int& held, int key);
// The held key's note-off (when one is held); nothing is held afterwards.
void kxKeyRelease(KxKeyboardNoteBlock* block, int& held);
// A note-off for every sounding key, in one writer section.
void kxKeysAllOff(KxKeyboardNoteBlock* block);
// Value mode: the control's value becomes value and its listener is told.
void kxKeyReport(KxControl& control, float value);
// A left-button press on key by a pointer: value mode reports it and tracks the
// pointer; otherwise the pointer holds it, tracking only when its note-on went in.
void kxKeyPress(KxControl& control, KxKeyboardNoteBlock* block, bool valueMode, int& held, bool& tracking, int key,
                int velocity);
// A tracked pointer moved onto key (ignored outside 0..127 or on the held key):
// value mode reports it, otherwise the notes glide.
void kxKeyMove(KxControl& control, KxKeyboardNoteBlock* block, bool valueMode, int& held, int key);
// A pointer let go: no more tracking; value mode reports -1, otherwise the held
// key's note-off.
void kxKeyUp(KxControl& control, KxKeyboardNoteBlock* block, bool valueMode, int& held, bool& tracking);
// Frame f of a key strip (frames frameHeight high, stacked) into rect moved by
// origin; nothing for f < 0 or without the image.
void kxDrawKey(CDrawContext* context, CBitmap* image, CRect rect, CPoint origin, int f, CCoord frameHeight);
// An octave button of a bitmap keyboard of octaves octaves: down (while the base
// stays above 0) or up (while the top stays below 128) when the button is on; any
// other tag shows unknownText.
void kxKeyOctaveButton(CControl& button, float* baseSource, int octaves, const char* unknownText);
