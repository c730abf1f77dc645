// The body of a scrolling text list: it holds the entries, draws the visible
// rows (itself or through the owner's draw callback), scrolls by dragging, by
// the wheel and by a flick that keeps moving on the frame ticks, follows the
// row under the pointer, tells a handler object of presses, moves, drags and
// drops by named messages, and reports the chosen index as its value. It works
// alone or inside a KxListView, which draws it into an offscreen image.
// Everything here runs on the main (GUI) thread.
#pragma once

#include "KxControl.h"

#include <cstdint>
#include <string>
#include <vector>

class KxListView;

// Draws one row instead of the body: context, row rectangle, text, index, state
// bits (KxListRowState) and the owner's user data.
using KxListDrawCallback = void (*)(CDrawContext* context, CRect* row, const char* text, int index, int* state,
                                    void* userData);

enum KxListRowState : int {
    kKxListRowFirst = 1,
    kKxListRowLast = 2,
    kKxListRowEmpty = 4, // past the entries, drawn with the text "empty"
    kKxListRowHover = 8,
};

enum KxListFlags : int {
    kKxListDragScrolls = 0x1,
    kKxListScrolled = 0x2, // the present press has scrolled
    kKxListSelectOnPress = 0x4,
    kKxListPressed = 0x8,
    kKxListRelative = 0x10, // draw at the body's own origin (offscreen)
    kKxListExactRows = 0x20,
    kKxListAlwaysScrollbar = 0x40,
    kKxListHover = 0x80,
    kKxListFlick = 0x100,
    kKxListEntryDrag = 0x200,
    kKxListDragging = 0x400, // an entry is being dragged
    kKxListPartialRow = 0x800,
};

class KxListViewDetail : public KxControl {
public:
    KxListViewDetail(CRect size, CControlListener* listener, int tag, KxFrame* frame);

    // [main thread] all of these.
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointer) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons, unsigned pointer) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons, unsigned pointer) override;
    void onMouseCancelled(unsigned pointer) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using KxControl::onWheel;
    long getVirtualHeight() override;
    // Hover row and flick momentum, once per frame tick.
    void update(CDrawContext* context) override;

    // Rows of h pixels (at least 1).
    void setEntryHeight(std::uint64_t h);
    // The first visible index at a position, and the position that shows index first.
    int relToAbs(float position) const;
    float absToRel(int index) const;
    // The visible row at y.
    int ypixtoindex(int y) const;
    int count() const { return static_cast<int>(entries.size()); }
    int firstVisible() const { return relToAbs(position); }

    std::uint64_t entryHeight = 16;
    std::uint64_t visibleRows;
    int pressedRow = -1;
    int currentRow = -1;
    CBaseObject* handler = nullptr;
    KxListDrawCallback drawCallback = nullptr;
    std::int64_t lastPointX = 0;
    std::int64_t lastPointY = 0;
    void* userData = nullptr;
    std::vector<std::string> entries;
    float position = 0.0f;
    KxListView* owner = nullptr;
    int hoverRow = -1;
    int flags = kKxListDragScrolls;
    std::int64_t lastMoveTime = 0;
    std::int64_t pressTime = 0;
    int lastY = 0;
    int pressX = 0;
    float velocity = 0.0f; // pixels per second, upward positive
    float kineticFactor = 1.0f;
    bool rightClick = false;

    // The position that shows first at the top (0 for a list that cannot scroll).
    float positionOf(std::int64_t first) const;

private:
    // Rows the entries exceed the view by (negative for a short list).
    std::int64_t hiddenRows() const { return static_cast<std::int64_t>(count()) - static_cast<std::int64_t>(visibleRows); }
    // The first index the view can show, at most.
    std::int64_t lastFirst() const;
    bool fitsView() const;
    int rowAt(CCoord y) const;
    void scrolled();
    void message(const char* name);
    void lastPoint(const CPoint& where);
    void choose(int row);
};
