// The cell-grid editor of a data matrix: columns x rows cells, each drawn as the
// film-strip frame its value picks. A press paints, moves a value by swapping,
// steps values (with whole-row and whole-column fills) or steps and moves,
// as the matrix's edit mode says. It reads and changes the matrix only through
// the matrix interface.
// Everything here runs on the main (GUI) thread.
#pragma once

#include "KxControl.h"

#include <cstdint>

class KxDataMatrixBase;

class KxDataMatrixView : public KxControl {
public:
    // [main thread] The bool is not used.
    KxDataMatrixView(const CRect& size, CControlListener* listener, int tag, KxFrame* frame, bool unused = false);

    // [main thread] Stores both (neither owned) and re-applies the view size.
    void init(KxDataMatrixBase* matrix, CBitmap* bitmap);
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    void onMouseCancelled(unsigned pointerIndex) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using KxControl::onWheel;
    void update(CDrawContext* context) override;
    void setViewSize(CRect rect) override;
    using KxControl::setViewSize;

    // The column and row under x and y, limited to the grid (0 without a matrix).
    std::uint64_t pixToX(long x) const;
    std::uint64_t pixToY(long y) const;

    // Frame k is the band of one cell height at k x cell height.
    CBitmap* bitmap = nullptr;
    CPoint lastPoint;
    KxDataMatrixBase* matrix = nullptr;
    int pressedValue = 0;
    std::uint64_t pressColumn = 0;
    std::uint64_t pressRow = 0;
    bool tracking = false;
    std::uint64_t shownLayer = 0;
    // The value that shows frame 0; smaller values show nothing.
    std::int8_t firstValue = 1;

private:
    // False without a matrix or with an empty grid, which nothing may divide by.
    bool hasCells() const;
    long cellWidth() const;
    long cellHeight() const;
    // Every column of row, or every row of column, gets value.
    void fillRow(std::uint64_t row, int value);
    void fillColumn(std::uint64_t column, int value);
};
