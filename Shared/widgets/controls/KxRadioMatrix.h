// One cell out of a grid of columns x rows: the selected index (row x columns
// + column) is the control value. A press or drag selects the cell under the
// pointer, two stepping buttons (tags 10051 next, 10052 previous) whose
// listener is the matrix step the selection with wrap-around, and a right or
// Control click opens the attached menu. The background image shows every
// cell unselected; the cell image, of the view's size, shows every cell
// selected, and only the selected cell's part of it is drawn. The matrix reads
// the selection from a caller-owned float and never writes it: the listener
// copies the control value there.
// Everything here runs on the main (GUI) thread.
#pragma once

#include "KxControl.h"

#include <cstdint>

class KxRadioMatrix : public KxControl, public CControlListener {
public:
    static constexpr long kNextTag = 10051;
    static constexpr long kPreviousTag = 10052;

    KxRadioMatrix(CRect size, CControlListener* listener, int tag, KxFrame* frame);

    // Column and row under a point, kept inside the grid.
    long pixToX(long x) const;
    long pixToY(long y) const;
    long indexAt(const CPoint& where) const;

    // The stepping buttons report here; only a button value of 0 steps.
    void valueChanged(CControl* child) override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    void onMouseCancelled(unsigned pointerIndex) override;
    void update(CDrawContext*) override { updateInfo(); }
    void addMenu(KxControl* m) override { menu = m; }

    KxControl* menu = nullptr;
    float* valueSource = nullptr;
    CBitmap* cellImage = nullptr;
    // A grid without columns or rows selects and draws nothing.
    std::int32_t cellCount = 1;
    std::int32_t columns = 1;
    std::int32_t rows = 1;
    bool pressed = false;

private:
    bool hasGrid() const { return columns >= 1 && rows >= 1; }
    void select(long index, bool report);
};
