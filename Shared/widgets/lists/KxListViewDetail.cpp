/*
 * Keeps the scroll state as one position from 0 to 1 and works out the first visible index from it
 * when rows are drawn, dragged or chosen. Drags, the wheel and the flick write that position and
 * then call scrolled(), so that an owner's offscreen image is redrawn as well. A press sets
 * kKxListPressed, moves turn it into a scroll or an entry drag, and the release either chooses the
 * row or leaves a velocity that update() plays out on later ticks. Rows count from the top of the
 * view; firstVisible() is added to get an index into entries.
 */
#include "KxListViewDetail.h"

#include "KxBoundValue.h"
#include "KxFrame.h"
#include "KxListView.h"
#include "KxPictureFont.h"
#include "KxTextFormat.h"

#include <algorithm>
#include <cmath>

KxListViewDetail::KxListViewDetail(CRect size, CControlListener* listener, int tag, KxFrame* frame)
    : KxControl(size, listener, tag, frame),
      visibleRows(static_cast<std::uint64_t>(std::max<CCoord>(size.getHeight(), 0)) / 16) {}

// A height of 0 becomes 1 because rows are found by dividing by entryHeight. visibleRows is worked
// out from the size at the time of the call, so 100 pixels with h 16 give 6 rows.
void KxListViewDetail::setEntryHeight(std::uint64_t h) {
    entryHeight = std::max<std::uint64_t>(h, 1);
    visibleRows = static_cast<std::uint64_t>(std::max<CCoord>(size.getHeight(), 0)) / entryHeight;
}

int KxListViewDetail::relToAbs(float at) const {
    const std::int64_t n = hiddenRows();
    if (n <= 0) return 0;
    return static_cast<int>(static_cast<float>(n) * kxHoldIn(at, 0.0f, 1.0f));
}

float KxListViewDetail::absToRel(int index) const {
    const std::int64_t n = hiddenRows();
    if (n == 0) return 0.0f;
    // A list shorter than its view has nothing to scroll: practically the top.
    if (n < 0) return 0.0001f;
    return static_cast<float>(index) / static_cast<float>(n) + 0.0001f;
}

// The added 0.0001 keeps the truncation in relToAbs() from landing one row low: row 29 of 100
// hidden rows is stored as about 0.2901, which gives 29.01 and so 29, even if 0.29 itself rounds
// down.
float KxListViewDetail::positionOf(std::int64_t first) const {
    const std::int64_t n = hiddenRows();
    if (n <= 0) return 0.0f;
    return kxHoldIn(static_cast<float>(first) / static_cast<float>(n) + 0.0001f, 0.0f, 1.0f);
}

// Uses the present height, while hiddenRows() uses the stored visibleRows. The result is negative
// for a short list, so callers raise it to 0.
std::int64_t KxListViewDetail::lastFirst() const {
    return static_cast<std::int64_t>(count()) -
           static_cast<std::int64_t>(size.getHeight() / static_cast<CCoord>(entryHeight));
}

// The comparison is strict: 10 rows of 16 in a view of 160 do not count as fitting, but
// lastFirst() is then 0 and the list still stays at the top.
bool KxListViewDetail::fitsView() const {
    return static_cast<CCoord>(static_cast<std::uint64_t>(count()) * entryHeight) < size.getHeight();
}

int KxListViewDetail::rowAt(CCoord y) const {
    return static_cast<int>(std::floor((y - size.top) / static_cast<CCoord>(entryHeight)));
}

int KxListViewDetail::ypixtoindex(int y) const { return rowAt(y); }

long KxListViewDetail::getVirtualHeight() { return static_cast<long>(static_cast<std::uint64_t>(count()) * entryHeight); }

void KxListViewDetail::scrolled() {
    if (owner != nullptr) owner->markDirty();
    setDirty(true);
}

void KxListViewDetail::message(const char* name) {
    if (handler != nullptr) handler->notify(this, name);
}

void KxListViewDetail::lastPoint(const CPoint& where) {
    lastPointX = static_cast<std::int64_t>(where.x);
    lastPointY = static_cast<std::int64_t>(where.y);
}

void KxListViewDetail::choose(int row) {
    setValue(static_cast<float>(firstVisible() + row));
    if (listener != nullptr) listener->valueChanged(this);
}

void KxListViewDetail::draw(CDrawContext* context) {
    setDirty(false);
    if (context == nullptr || !isVisible()) return;
    const CRect area = (flags & kKxListRelative) != 0 ? CRect(0, 0, size.getWidth(), size.getHeight()) : size;
    const int first = firstVisible();
    // With kKxListExactRows the loop may run past the entries: a callback then gets the text
    // "empty", and without one drawing stops at the first missing row.
    const int last = (flags & kKxListExactRows) != 0 ? first + static_cast<int>(visibleRows) : count();
    if (first >= last) return;
    if (drawCallback == nullptr && pictureFont == nullptr && font != nullptr) {
        context->setFont(font, fontSize);
        context->setFontColor(fontColor);
    }
    const CCoord h = static_cast<CCoord>(entryHeight);
    // A row that would cross the bottom edge ends the loop; kKxListPartialRow allows one row
    // height more, so that a cut row is drawn too.
    const CCoord limit = area.bottom + ((flags & kKxListPartialRow) != 0 ? h : 0);
    for (int index = first, k = 0; index < last; ++index, ++k) {
        CRect row(area.left, area.top + k * h, area.right, area.top + (k + 1) * h);
        if (row.bottom > limit) break;
        const bool entry = index < count();
        if (drawCallback != nullptr) {
            int state = k == 0 ? kKxListRowFirst : 0;
            if (index == last - 1 || row.bottom + h > limit) state |= kKxListRowLast;
            if (index == first + hoverRow) state += kKxListRowHover;
            if (!entry) state |= kKxListRowEmpty;
            drawCallback(context, &row, entry ? entries[static_cast<size_t>(index)].c_str() : "empty", index, &state,
                         userData);
            continue;
        }
        if (!entry) break;
        const char* text = entries[static_cast<size_t>(index)].c_str();
        if (pictureFont != nullptr)
            pictureFont->draw(context, row, text, 0, false, 1);
        else
            context->drawString(text, row, false, kCenterText);
    }
}

void KxListViewDetail::update(CDrawContext* context) {
    if ((flags & kKxListHover) != 0 && isVisible() && frame != nullptr) {
        CPoint p;
        frame->getCurrentMouseLocation(p);
        const int row = size.pointInside(p) ? rowAt(p.y) : -1;
        if (row != hoverRow) {
            hoverRow = row;
            scrolled();
        }
    }
    // The flick waits while the press lasts, so a held list does not drift.
    if ((flags & kKxListFlick) != 0 && (flags & kKxListPressed) == 0 && velocity != 0.0f) {
        const std::int64_t now = static_cast<std::int64_t>(getCurrentMilliSecond());
        const float dt = static_cast<float>(now - lastMoveTime) * 0.01f;
        lastMoveTime = now;
        const float content = static_cast<float>(static_cast<std::uint64_t>(count()) * entryHeight);
        // Entries cleared during a flick leave nothing to move.
        if (!(content > 0.0f)) {
            velocity = 0.0f;
        } else {
            position = kxHoldIn(position + dt * velocity / content, 0.0f, 1.0f);
            scrolled();
            // The speed falls by a fifth per tick, however long the tick was, and ends under 3:
            // from 10 it goes 8, 6.4, 5.1, 4.1, 3.3 and then 0.
            velocity *= 0.8f;
            if (std::fabs(velocity) < 3.0f) velocity = 0.0f;
        }
    }
    KxControl::update(context);
}

CMouseEventResult KxListViewDetail::onMouseDown(CPoint& where, const long& buttons, unsigned) {
    if (!isVisible() || !mouseableArea.pointInsideInclusive(where) || !getMouseEnabled())
        return kMouseEventNotHandled;
    lastMoveTime = pressTime = static_cast<std::int64_t>(getCurrentMilliSecond());
    velocity = 0.0f;
    lastY = static_cast<int>(where.y);
    pressX = static_cast<int>(where.x);
    pressedRow = rowAt(where.y);
    // A press past the entries is consumed without setting kKxListPressed, so the moves after it
    // neither scroll nor drag and its release chooses nothing.
    if (pressedRow < 0 || pressedRow >= count()) return kMouseEventHandled;
    flags = (flags & ~kKxListScrolled) | kKxListPressed;
    message("onMouseDown");
    if ((flags & kKxListSelectOnPress) != 0) choose(pressedRow);
    rightClick = (buttons & (kRButton | kApple)) != 0;
    return kMouseEventHandled;
}

CMouseEventResult KxListViewDetail::onMouseMoved(CPoint& where, const long&, unsigned) {
    if (!isVisible() || !getMouseEnabled() || (flags & kKxListPressed) == 0) return kMouseEventHandled;
    currentRow = rowAt(where.y);
    if (handler != nullptr) {
        lastPoint(where);
        message((flags & kKxListDragging) != 0 ? "onMouseDrag" : "onMouseMoved");
    }
    if (currentRow != pressedRow && (flags & kKxListDragScrolls) != 0 && (flags & kKxListDragging) == 0) {
        if (fitsView()) return kMouseEventHandled;
        flags |= kKxListScrolled;
        // Dragging up shows later rows: with first at 10, a press on row 5 moved to row 3 gives 10
        // + 5 - 3 = 12, held between 0 and lastFirst().
        const std::int64_t first = std::max<std::int64_t>(
            std::min<std::int64_t>(firstVisible() + (pressedRow - currentRow), lastFirst()), 0);
        position = positionOf(first);
        // The next move counts from here; otherwise the same distance would be added again.
        pressedRow = currentRow;
        scrolled();
    }
    // A row change that scrolled rules out an entry drag for this press, so where dragging
    // scrolls, only a sideways move of more than 5 pixels starts one.
    if ((flags & kKxListEntryDrag) != 0 && (flags & kKxListScrolled) == 0 &&
        (std::fabs(where.x - pressX) > 5 || currentRow != pressedRow))
        flags |= kKxListDragging;
    if ((flags & kKxListFlick) != 0 && (flags & kKxListScrolled) != 0) {
        const std::int64_t now = static_cast<std::int64_t>(getCurrentMilliSecond());
        const int y = static_cast<int>(where.y);
        if (y == lastY) {
            velocity = 0.0f;
        } else if (now == lastMoveTime) {
            // Two moves in one millisecond give no speed; the next sample measures both.
            return kMouseEventHandled;
        } else {
            // The new sample is averaged with the old speed: 10 pixels up in 20 ms is 500, so from
            // rest the result is 250 at a kineticFactor of 1.
            const float sample = static_cast<float>(lastY - y) * 1000.0f / static_cast<float>(now - lastMoveTime);
            velocity = kxHoldIn((velocity + sample) * 0.5f * kineticFactor, -500.0f, 500.0f);
        }
        lastY = y;
        lastMoveTime = now;
    }
    return kMouseEventHandled;
}

CMouseEventResult KxListViewDetail::onMouseUp(CPoint& where, const long&, unsigned) {
    if (isVisible() && (flags & kKxListPressed) != 0 && getMouseEnabled() && (flags & kKxListScrolled) == 0) {
        lastPoint(where);
        message("onMouseUp");
        if (rowAt(where.y) == pressedRow && mouseableArea.pointInsideInclusive(where)) {
            choose(pressedRow);
            // Cleared after the report, so that the listener can still see that the press was a
            // right click.
            rightClick = false;
        }
    }
    if ((flags & kKxListDragging) != 0) {
        flags &= ~kKxListDragging;
        lastPoint(where);
        message("onMouseDrop");
    }
    if ((flags & kKxListFlick) != 0 && (flags & kKxListScrolled) != 0 && static_cast<int>(where.y) == lastY) {
        const std::int64_t now = static_cast<std::int64_t>(getCurrentMilliSecond());
        const std::int64_t dt = now - lastMoveTime;
        // The longer the pause before the release, the less speed is left: after 100 ms a velocity
        // of 400 becomes 400 * (0.15 - 0.03) = 48, and after 500 ms nothing.
        velocity = dt >= 500 ? 0.0f : velocity * (0.15f - 0.0003f * static_cast<float>(dt));
        if (lastMoveTime - pressTime < 50 || std::fabs(velocity) < 10.0f)
            velocity = 0.0f;
        else
            velocity = kxHoldIn(velocity, -500.0f, 500.0f);
    }
    flags &= ~kKxListPressed;
    return kMouseEventHandled;
}

void KxListViewDetail::onMouseCancelled(unsigned) {
    flags &= ~(kKxListPressed | kKxListDragging);
    setDirty(true);
}

bool KxListViewDetail::onWheel(const CPoint&, const float& distance, const long& buttons) {
    if (!isVisible()) return false;
    if (fitsView()) return true;
    const float step = (buttons & kShift) != 0 ? 20.0f : 1.0f;
    const float wanted = std::trunc(static_cast<float>(firstVisible()) - step * distance);
    // NaN keeps the present row. The value is held in range before the cast, because converting a
    // float that the integer type cannot hold is undefined.
    std::int64_t first = std::isnan(wanted) ? firstVisible() : static_cast<std::int64_t>(kxHoldIn(wanted, -1.0e9f, 1.0e9f));
    first = std::max<std::int64_t>(std::min(first, lastFirst()), 0);
    position = positionOf(first);
    scrolled();
    return true;
}
