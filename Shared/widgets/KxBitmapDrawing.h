// Drawing helpers of the widget library on the kit's context: text fitted and
// aligned in a rectangle, and bars built of bitmaps (a left cap, a tiled middle
// and a right cap, or a bitmap tiled across). L, T, R, B are the edges of the
// target rectangle; bitmaps are drawn from source offset (0, 0) unless noted.
// A null bitmap or one without width draws nothing and is not tiled.
#pragma once

#include "CGeometry.h"

class CBitmap;
class CDrawContext;

// [main thread] all of these.
// align 0 or 1: the text (at most 255 characters) shortened from the end until
// it fits r's width, then left (0) or centred (1). 2: centred when narrower
// than r, else left and whole. Other: right-aligned and whole. Nothing for a
// rectangle without width.
void drawStringAligned(CDrawContext* context, CRect r, const char* text, unsigned align);
void drawLeftMiddleRight(CDrawContext* context, CBitmap* left, CBitmap* middle, CBitmap* right, CRect r);
void drawLeftRightColor(CDrawContext* context, CBitmap* left, CBitmap* right, CColor c, CRect r);
void drawContinues(CDrawContext* context, CBitmap* b, CRect r);
// A bar h high from T, every part from source offset (0, sourceY).
void drawRangeWithOffset(CDrawContext* context, CRect r, CBitmap* left, CBitmap* right, CBitmap* middle, int h,
                         int sourceY);
// A bar of the right cap's height ending at L + trunc((R - L) x f), f held to 0..1 (NaN as 0).
void drawRangeWithRelative(CDrawContext* context, CRect r, CBitmap* left, CBitmap* right, CBitmap* middle, float f);

// The text of drawStringAligned's align 0 and 1: at most 255 characters, cut
// from the end until it is at most width wide in the context's font.
void kxFitTextToWidth(CDrawContext* context, const char* text, CCoord width, char out[256]);
