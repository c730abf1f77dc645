// What the two scroll bars share: the thumb of a scrolled list (its length
// from the list's virtual height, its place from the position), the thumb of
// a zoom bar, the three-part thumb picture (top, tiled middle, bottom), and
// the position changes of page clicks and drags.
// Everything here runs on the main (GUI) thread.
#pragma once

#include "CGeometry.h"

class CBitmap;
class CDrawContext;
class KxControl;

struct KxThumbBitmaps {
    CBitmap* top = nullptr;
    CBitmap* middle = nullptr;
    CBitmap* bottom = nullptr;
    bool complete() const { return top != nullptr && middle != nullptr && bottom != nullptr; }
};

// The scrolled view's virtual height over its visible height, at least 1.
float kxScrollRatio(KxControl* scrolled);
// Thumb length of a bar of barLength pixels over a list of that ratio: at
// least the three parts' heights (loaded first), 15 without parts.
long kxScrollThumbLength(long barLength, float ratio, KxThumbBitmaps& parts);
// Thumb length of a zoom bar whose usable length is usable: zoom 0 the whole
// length, zoom 1 five pixels (zoom held to 0..1 here).
long kxZoomThumbLength(long usable, float zoom);
// Offset of a thumb of length along a usable length at position (held to 0..1 here).
long kxThumbStart(long usable, long length, float position);
// Draws the three parts over [left, right) from top to bottom; each part is
// partHeight high (each its own height when partHeight < 0); with
// pressedFrames the middle steps by half its height and, while pressed, every
// part comes from the lower (pressed) half.
void kxDrawThumbParts(CDrawContext* context, KxThumbBitmaps& parts, CCoord left, CCoord right, long top,
                      long bottom, long partHeight, bool pressedFrames, bool pressed);
// position moved by delta pixels over a travel of travel pixels, held to 0..1;
// unchanged when the thumb has no room to travel.
float kxDragPosition(float position, CCoord delta, long travel);

// Scroll mode, shared by both bars (a vertical bar over a scrolled list).
// The thumb's length and its start below the bar's top.
struct KxScrollThumbPlace {
    long length;
    long start;
};
KxScrollThumbPlace kxScrollThumbPlace(const CRect& bar, KxControl* list, KxThumbBitmaps parts, float position);
// The thumb between top and top + length: its parts over the bar's width
// less a pixel on each side (each partHeight high, or their own heights when
// partHeight < 0), or white without parts; nothing when it fills the bar.
void kxDrawScrollThumb(CDrawContext* context, const CRect& bar, long top, long length, KxThumbBitmaps parts,
                       long partHeight, bool pressedFrames, bool pressed);
enum class KxScrollPress { nothingToScroll, onThumb, paged };
// A press at where: on the thumb (as last drawn at lastTop, absolute), or a
// page step up or down written to position; a page marks bar and list dirty.
KxScrollPress kxScrollPress(KxControl& bar, KxControl& list, KxThumbBitmaps parts, float* position,
                            const CPoint& where, long lastTop);
// A thumb drag from last to where: the position moves by the thumb's travel
// and bar and list are marked dirty; false (nothing changes) when the thumb
// has no room to travel.
bool kxScrollDrag(KxControl& bar, KxControl& list, KxThumbBitmaps parts, float* position, CPoint& last,
                  const CPoint& where);
// The wheel handed to the list one pixel inside its top-left corner.
void kxWheelToList(KxControl& bar, KxControl& list, float distance, long buttons);
