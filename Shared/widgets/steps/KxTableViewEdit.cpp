// The table view's editing: the pixel-to-step mapping, presses, painting and
// lines under the flag handshake, fine and whole-row moves, toggles, loop
// drags, the wheel and the commands of its sub-controls and menu.
#include "KxTableView.h"

#include "KxFrame.h"
#include "KxMessageBox.h"
#include "KxTable.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

namespace {

inline bool held(long buttons, long bit) { return (buttons & bit) != 0; }

// The target is memory shared by address, so the value goes out as one atomic store; a null target
// is skipped.
inline void putIndicator(float* target, float v) {
    if (target != nullptr) std::atomic_ref<float>(*target).store(v, std::memory_order_relaxed);
}

} // namespace

// Raises kViewReading first and tests kBusy second; testing first would leave a gap in which kBusy
// could be set unnoticed. On failure the flag is withdrawn. On success it stays raised, and the
// caller must clear it.
bool KxTableView::aquirelock() {
    if (table == nullptr) return false;
    table->flags.fetch_or(KxTable::kViewReading);
    if (table->flags.load() & KxTable::kBusy) {
        table->flags.fetch_and(~KxTable::kViewReading);
        return false;
    }
    return true;
}

// Returns a fractional position, so callers that need a step index truncate it. Pixels left of the
// graph give 0 and pixels to its right give the last step.
float KxTableView::recttotablex(int x) {
    const float L = static_cast<float>(graphRect.left), R = static_cast<float>(graphRect.right);
    if (table == nullptr || static_cast<float>(x) < L) return 0.0f;
    const float n = static_cast<float>(table->size);
    if (static_cast<float>(x) > R) return n - 1.0f;
    if (!(R > L)) return 0.0f;
    const float dx = static_cast<float>(x) - L;
    if ((tableFlags() & (kSeparators | kPolyline)) == kSeparators) return n * dx / (R - L);
    // visible counts the whole steps in the window, and horizontalPosition slides that window.
    // With 64 steps, zoom 0.5 and position 1, the middle pixel gives 16 + 32 = 48.
    const float visible = std::trunc((1.0f - horizontalZoom) * n);
    return dx * visible / (R - L) + (n - visible) * horizontalPosition;
}

// Pixels grow downward, the value upward. Full zoom stretches the range to six graph heights:
// position 1 then shows 0 to 1/6, position 0 shows 5/6 to 1. Pointers above or below the graph
// give 1 or 0 whatever the zoom.
float KxTableView::recttotabley(int y) {
    const float T = static_cast<float>(graphRect.top), B = static_cast<float>(graphRect.bottom);
    if (table == nullptr || static_cast<float>(y) > B) return 0.0f;
    if (static_cast<float>(y) < T) return 1.0f;
    const float H = B - T;
    if (!(H > 0.0f)) return 0.0f;
    const float S = (1.0f + 5.0f * verticalZoom) * H;
    return ((B - static_cast<float>(y)) + (S - H) * (1.0f - verticalPosition)) / S;
}

void KxTableView::endLoopGrabs() { grabLoopStart = grabLoopMiddle = grabLoopEnd = false; }

// The order of the tests decides who gets the press: box, menu, loop strip, toggle, child
// controls, then painting. The box and the menu return before an undo step is opened.
CMouseEventResult KxTableView::onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) {
    if (!size.pointInsideInclusive(where) || !isVisible() || table == nullptr || !(tableFlags() & kEditable))
        return kMouseEventNotHandled;
    lastPoint = where;
    const int x = static_cast<int>(where.x), y = static_cast<int>(where.y);
    if (!boxRect.isEmpty() && boxRect.pointInsideInclusive(where)) {
        if (listener != nullptr) listener->valueChanged(this);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if ((held(buttons, kRButton) || held(buttons, kApple)) && contextMenu != nullptr) {
        const long n = std::max<long>(1, static_cast<long>(table->size));
        const long w = static_cast<long>(size.width());
        // The menu area is one column wide, counting 2-pixel gaps between columns: 320 pixels and
        // 16 steps give (320 - 32 + 2) / 16, cut to 18.
        CRect area(where.x, size.top, where.x + static_cast<CCoord>((w - 2 * n + 2) / n), size.bottom);
        contextMenu->setVisible(true);
        contextMenu->setAdditionalID(tag);
        contextMenu->setAdditionalIDOffset(kxTrunc(recttotablex(x)));
        contextMenu->showModal(kModalCloseOutside, &where, tag, &area, false);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    // One undo step holds the whole table (every row of a stack) before anything changes.
    if (undoMode != undoNone) KxBeginEditChunkClass(table);
    dragPoint = where;
    loopDrag = false;
    if ((tableFlags() & kLoopStrip) && !loopRect.isEmpty() && loopRect.pointInsideInclusive(where)) {
        loopDrag = true;
        endLoopGrabs();
        const float p = recttotablex(x);
        const float S = table->loopStart, E = table->loopEnd;
        if (S <= p && p <= E) {
            // The outer fifths of the loop grab its ends. In a loop from 8 to 24, step 10 gives
            // 0.125 and takes the start, step 22 gives 0.875 and takes the end, and step 16 moves
            // the whole loop. A loop of zero length counts as 0.5, which also avoids a division by
            // zero.
            const float r = E > S ? (p - S) / (E - S) : 0.5f;
            if (r < 0.2f) grabLoopStart = true;
            else if (r > 0.8f) grabLoopEnd = true;
            else {
                grabLoopMiddle = true;
                loopGrabStep = kxTrunc(p);
            }
            dragging = true;
        } else {
            // Outside the loop the nearer point is marked, but no drag starts.
            grabLoopStart = p < S;
            grabLoopEnd = p > E;
        }
        return kMouseEventHandled;
    }
    if (tableFlags() & kToggle) {
        const float s = std::trunc(recttotablex(x));
        table->setValueRelative(s, table->getValueRelative(s) == 0.0f ? 1.0f : 0.0f);
        edited();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    for (KxControl* child : children)
        if (child != nullptr && child->hitTest(where, 0)) return child->onMouseDown(where, buttons, pointerIndex);
    // Clamped before the cast, because a negative int would become a huge unsigned step.
    pressedStep = static_cast<unsigned long>(std::max(0, kxTrunc(recttotablex(x))));
    lastValue = recttotabley(y);
    const bool alt = held(buttons, kAlt);
    if (alt) {
        // In whole-row mode dragValue is an offset from the copied values, so it starts at 0 and
        // the press itself changes no step.
        dragValue = 0.0f;
        const unsigned long n = table->size;
        if (snapshotTable == nullptr) snapshotTable = new KxTable(table->systemInfo, n);
        snapshotTable->setSize(n, kxTableReset);
        for (unsigned long i = 0; i < n; ++i) snapshotTable->setValueRelative(i, table->getValueRelative(i));
        wholeRowMode = true;
    } else {
        table->setValueRelative(pressedStep, lastValue);
    }
    showInfo();
    dragging = true;
    fineMode = held(buttons, kShift);
    lineMode = held(buttons, kControl);
    // In fine mode dragValue is an absolute value that starts from the step just written. With Alt
    // held it must stay 0, because there it is the row's offset.
    if (fineMode && !alt) dragValue = table->getValueRelative(recttotablex(static_cast<int>(dragPoint.x)));
    putIndicator(editIndicator, 1.0f);
    setDirty(true);
    return kMouseEventHandled;
}

// The first matching mode takes the move: whole row, fine, loop, then painting or lines. Alt with
// Shift therefore moves the row.
CMouseEventResult KxTableView::onMouseMoved(CPoint& where, const long& buttons, unsigned) {
    if (!dragging) return kMouseEventHandled;
    const CCoord dx = where.x - lastPoint.x, dy = where.y - lastPoint.y;
    lastPoint = where;
    dragPoint.offset(dx, dy);
    if (wholeRowMode) {
        dragValue += -0.002f * static_cast<float>(dy);
        if (snapshotTable != nullptr) {
            const unsigned long n = std::min(table->size, snapshotTable->size);
            // Each move starts again from the snapshot, so clipping loses nothing: a step at 0.9
            // raised by 0.3 stops at 1 and returns to 0.9 when the pointer comes back.
            for (unsigned long i = 0; i < n; ++i)
                table->setValueRelative(i, clip01(snapshotTable->getValueRelative(i) + dragValue));
        }
        edited();
        return kMouseEventHandled;
    }
    if (fineMode) {
        dragValue += -0.002f * static_cast<float>(dy);
        table->setValueRelative(pressedStep, dragValue);
        edited();
        return kMouseEventHandled;
    }
    if (loopDrag) {
        dragLoop(buttons);
        return kMouseEventHandled;
    }
    // Painting writes many steps in a row: it steps back while the table rebuilds.
    if (!aquirelock()) return kMouseEventHandled;
    const float v = recttotabley(static_cast<int>(dragPoint.y));
    if (!lineMode) {
        const int x1 = static_cast<int>(dragPoint.x), x0 = static_cast<int>(dragPoint.x - dx);
        // Fills the steps between the previous and the present pointer position, so a fast drag
        // leaves no gaps: going from step 3 to step 7 writes 3 to 7 at the new height.
        const int from = std::max(0, kxTrunc(recttotablex(std::min(x0, x1))));
        const int to = kxTrunc(recttotablex(std::max(x0, x1)));
        for (int s = from; s <= to; ++s) table->setValueRelative(static_cast<float>(s), v);
    } else {
        const auto s = static_cast<unsigned long>(std::max(0, kxTrunc(recttotablex(static_cast<int>(dragPoint.x)))));
        if (s == pressedStep) {
            lastValue = v;
            table->setValueRelative(s, v);
        } else {
            // Pressed at step 4 with 0.2 and now at step 8 with 0.6, d is 0.1 and steps 5 to 8 get
            // 0.3, 0.4, 0.5 and 0.6. The casts to signed come first because an unsigned difference
            // would wrap when dragging left.
            const long distance = std::labs(static_cast<long>(s) - static_cast<long>(pressedStep));
            const long direction = s > pressedStep ? 1 : -1;
            const float d = (v - lastValue) / static_cast<float>(distance);
            for (long k = 1; k <= distance; ++k)
                table->setValueRelative(static_cast<unsigned long>(static_cast<long>(pressedStep) + direction * k),
                                        lastValue + static_cast<float>(k) * d);
        }
    }
    edited();
    // Closes the handshake opened by aquirelock; a return added between the two would leave
    // kViewReading raised.
    table->flags.fetch_and(~KxTable::kViewReading);
    if (buttons == 0) {
        endLoopGrabs();
        dragging = false;
    }
    return kMouseEventHandled;
}

void KxTableView::dragLoop(const long& buttons) {
    if (buttons == 0) {
        endLoopGrabs();
        loopGrabStep = 0;
        return;
    }
    const long n = static_cast<long>(table->size);
    long S = kxTrunc(table->loopStart), E = kxTrunc(table->loopEnd);
    const long p = kxTrunc(recttotablex(static_cast<int>(dragPoint.x)));
    if (grabLoopStart) S = p;
    if (grabLoopEnd) E = p;
    if (grabLoopMiddle) {
        // Both ends shift by the steps moved since the last call. Storing p afterwards keeps the
        // same distance from being added twice.
        S += p - loopGrabStep;
        E += p - loopGrabStep;
        loopGrabStep = static_cast<int>(p);
    }
    const long m = table->minLoopLength;
    // Enforces the minimum length by moving the end, or near the table's end by moving the start.
    // With m = 4 and n = 16, a loop 10 to 11 becomes 10 to 14, and 14 to 15 becomes 12 to 16.
    if (E - S < m) {
        if (S + m <= n) {
            E = S + m;
        } else {
            E = n;
            S = std::max(0L, n - m);
        }
    }
    if (S >= 0 && S <= n) table->setLoopS(static_cast<float>(S));
    if (E >= 0 && E <= n) table->setLoopE(static_cast<float>(E));
    setValue(0.0f);
    if (listener != nullptr) listener->valueChanged(this);
    edited();
}

CMouseEventResult KxTableView::onMouseUp(CPoint&, const long& buttons, unsigned) {
    dragging = false;
    wholeRowMode = false;
    if (frame != nullptr) infoHideTime = frame->clock + frame->infoExitDelay;
    // A loop drag skips the rest: dragLoop has already reported its changes, and its press did not
    // raise the indicator.
    if (loopDrag && buttons == 0) {
        endLoopGrabs();
        loopGrabStep = 0;
        return kMouseEventHandled;
    }
    if (buttons == 0) endLoopGrabs();
    putIndicator(editIndicator, 0.0f);
    edited();
    return kMouseEventHandled;
}

void KxTableView::onMouseCancelled(unsigned) {
    dragging = false;
    wholeRowMode = false;
}

CMouseEventResult KxTableView::onMouseEntered(CPoint&, const long&) {
    if (frame != nullptr) infoShowTime = frame->clock + frame->infoEnterDelay;
    infoHideTime = -1;
    return kMouseEventHandled;
}

CMouseEventResult KxTableView::onMouseExited(CPoint&, const long&) {
    if (!dragging && frame != nullptr) infoHideTime = frame->clock + frame->infoExitDelay;
    infoShowTime = -1;
    return kMouseEventHandled;
}

bool KxTableView::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    if (!size.pointInsideInclusive(where) || !isVisible() || table == nullptr || !(tableFlags() & kEditable))
        return false;
    const unsigned long n = table->size;
    const int x = static_cast<int>(where.x);
    unsigned long i;
    if (x < graphRect.left) i = 0;
    else if (x > graphRect.right) i = n > 0 ? n - 1 : 0;
    else i = static_cast<unsigned long>(std::max(0, kxTrunc(recttotablex(x))));
    if (tableFlags() & kIntegerSteps) {
        // Each wheel event moves one whole unit, whatever the size of distance. The bounds are
        // sorted for std::clamp, which needs the lower one first, because the table's min may
        // exceed its max.
        float v = std::trunc(table->peekValue(i) + (distance > 0.0f ? 1.0f : -1.0f));
        v = std::clamp(v, std::min(table->min, table->max), std::max(table->min, table->max));
        table->setValue(i, v);
    } else {
        // One unit of distance changes the value by 0.05 * 0.35 = 0.0175, and by a quarter of that
        // with Shift.
        const float f = held(buttons, kShift) ? 0.0875f : 0.35f;
        table->setValueRelative(i, clip01(table->getValueRelative(i) + distance * 0.05f * f));
    }
    edited();
    return true;
}

void KxTableView::valueChanged(CControl* sender) {
    if (sender == nullptr) return;
    const long command = sender->getTag();
    // The table commands run when the sender's value is exactly 1, so a call made with another
    // value just redraws. An unknown tag brings up the message either way.
    const bool confirmed = table != nullptr && sender->getValue() == 1.0f;
    switch (command) {
    case kCopyCommand:
        if (confirmed) table->copy();
        break;
    case kPasteCommand:
        if (confirmed) table->paste();
        break;
    case kRandomizeCommand:
        if (confirmed) table->randomize();
        break;
    case kDefaultCommand:
        if (confirmed) table->defaultize();
        break;
    default:
        KxMSGBOX("unknown value innKxTableView valuechanged : val:");
        break;
    }
    setDirty(true);
}
