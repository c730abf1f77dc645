// The value menu of a list row view: a grid of entry pictures that opens over
// the view as a modal control, marks the entry of the edited step and the cell
// under the pointer, and hands the chosen entry to its owner view. It closes on
// its own press or release, or when it loses the focus.
// Everything here runs on the main (GUI) thread.
#pragma once

#include "KxControl.h"

#include <cstdint>

class KxListLine;
class KxListLineView;

class KxListLineViewMenu : public KxControl {
public:
    // [main thread] A menu of no cells until its owner sets the grid.
    KxListLineViewMenu(const CRect& size, CControlListener* listener, int tag, KxFrame* frame);
    ~KxListLineViewMenu() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    void onMouseCancelled(unsigned) override {}
    void looseFocus() override;
    void update(CDrawContext* context) override;

    // Cell index relative to the menu: column index mod columns, row index div columns.
    void getRect(CRect& out, long index) const;
    long cellCount() const { return static_cast<long>(columns * rows); }

    std::uint64_t columns = 1;
    std::uint64_t rows = 1;
    std::int64_t gridX = 0;
    std::int64_t gridY = 0;
    // The whole menu in its normal, selected and hovered looks; its size is the menu's.
    CBitmap* backgroundBitmap = nullptr;
    CBitmap* selectedBitmap = nullptr;
    CBitmap* hoverBitmap = nullptr;
    // Subtracted from a value to give its entry index.
    std::int8_t oneBased = 0;
    std::uint64_t step = ~std::uint64_t{0};
    int hoverCell = -1;
    int cellWidth = 10;
    int cellHeight = 10;
    KxListLineView* owner = nullptr;
    KxListLine* model = nullptr;

private:
    // The first cell holding p (frame coordinates), or -1.
    long cellAt(const CPoint& p) const;
    void drawCell(CDrawContext* context, CBitmap* look, long index);
};
