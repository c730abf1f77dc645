// The step cells the two step-row views share: which step a point hits and how
// a row of steps is drawn from a film strip.
// Everything here runs on the main (GUI) thread.
#pragma once

#include "CGeometry.h"

#include <cstdint>

class CBitmap;
class CDrawContext;
class KxControl;
class KxStepRow;

// The whole number a stored value stands for, kept inside what a frame or an
// index can use (a damaged value is never converted out of range).
int kxWholeStepValue(float v);

// The first step (in order) whose cell holds p, borders included, or -1: cells of
// (area width / steps) pixels from the area's left, the area's full height.
std::int64_t kxStepAt(const CRect& area, std::uint64_t steps, const CPoint& p);

// The left edge of step's hit cell inside area.
CCoord kxStepCellLeft(const CRect& area, std::uint64_t steps, std::uint64_t step);

// Step i of the current row drawn at view left + i x strip width, the view's
// height, from frame whole(value) - firstFrameValue (nothing when negative); the
// model's cursor step from cursorStrip when it is set.
void kxDrawStepStrip(CDrawContext* context, const CRect& view, const KxStepRow& model, CBitmap* strip,
                     CBitmap* cursorStrip, int firstFrameValue);

// The context menu of a step: made visible, told the view's tag and the step, and
// shown modally from the press point over the rest of the view.
void kxShowStepMenu(KxControl* menu, long tag, std::uint64_t step, const CPoint& where, const CRect& view);
