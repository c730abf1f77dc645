/*
 * Turns pointer positions into step indexes and back into cell edges, and draws a row of steps
 * from vertical film strips. Hit cells are as wide as the area divided by the step count, while
 * drawn cells are as wide as the strip, so the two line up only when those widths agree.
 */
#include "KxStepRowCells.h"

#include "CBitmap.h"
#include "CDrawContext.h"
#include "KxControl.h"
#include "KxStepRow.h"

#include <cmath>

int kxWholeStepValue(float v) {
    // The negated test also catches NaN, which ends as 0. In range the fraction is dropped: 2.9
    // gives 2.
    if (!(v > -1.0e6f && v < 1.0e6f)) return v > 0.0f ? 1000000 : (v < 0.0f ? -1000000 : 0);
    return static_cast<int>(v);
}

std::int64_t kxStepAt(const CRect& area, std::uint64_t steps, const CPoint& p) {
    if (steps == 0 || p.y < area.top || p.y > area.bottom) return -1;
    // Whole pixels only: 100 pixels over 16 steps give cells of 6, and points beyond 96 belong to
    // no step.
    const auto w = static_cast<std::int64_t>(area.right - area.left) / static_cast<std::int64_t>(steps);
    const auto left = static_cast<std::int64_t>(area.left);
    for (std::uint64_t i = 0; i < steps; ++i) {
        const std::int64_t a = left + static_cast<std::int64_t>(i) * w;
        // Neighbouring cells share a border, and the lower step wins it.
        if (p.x >= a && p.x <= a + w) return static_cast<std::int64_t>(i);
        if (p.x < a) break;
    }
    return -1;
}

CCoord kxStepCellLeft(const CRect& area, std::uint64_t steps, std::uint64_t step) {
    if (steps == 0) return area.left;
    const auto w = static_cast<std::int64_t>(area.right - area.left) / static_cast<std::int64_t>(steps);
    return area.left + static_cast<CCoord>(static_cast<std::int64_t>(step) * w);
}

void kxDrawStepStrip(CDrawContext* context, const CRect& view, const KxStepRow& model, CBitmap* strip,
                     CBitmap* cursorStrip, int firstFrameValue) {
    if (context == nullptr || strip == nullptr) return;
    strip->checkInitialization();
    if (cursorStrip != nullptr) cursorStrip->checkInitialization();
    const CCoord w = strip->getWidth();
    const CCoord h = view.bottom - view.top;
    const float* row = model.currentRow();
    if (row == nullptr) return;
    for (std::uint64_t i = 0; i < model.steps; ++i) {
        const int frame = kxWholeStepValue(row[i]) - firstFrameValue;
        // With firstFrameValue 1, a value of 0 gives -1 and stays blank, while 1 shows the top
        // frame.
        if (frame < 0) continue;
        const CCoord left = view.left + static_cast<CCoord>(i) * w;
        const CRect dest(left, view.top, left + w, view.bottom);
        CBitmap* source = cursorStrip != nullptr && i == model.cursorStep ? cursorStrip : strip;
        source->draw(context, dest, CPoint(0, static_cast<CCoord>(frame) * h));
    }
}

void kxShowStepMenu(KxControl* menu, long tag, std::uint64_t step, const CPoint& where, const CRect& view) {
    menu->setVisible(true);
    menu->setAdditionalID(tag);
    menu->setAdditionalIDOffset(static_cast<long>(step));
    CPoint at = where;
    CRect area(where.x, view.top, view.right, view.bottom);
    menu->showModal(kModalCloseOutside, &at, tag, &area, false);
}
