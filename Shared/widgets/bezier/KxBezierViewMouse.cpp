// The bezier view's gestures: free picking and dragging, column edits and step
// (bar) edits. Every edit ends with the path recalculated and the shared change
// counter moved, so that all bezier views redraw at the next idle.
#include "KxBezierView.h"

#include "KxFrame.h"

#include <algorithm>
#include <cmath>

using kxbezier::anchorAfter;
using kxbezier::anchorBefore;
using kxbezier::leftRef;
using kxbezier::rightRef;
using kxbezier::toMidpoint;
using kxbezier::updateRel;

namespace {

// The bounds may come in either order, because std::clamp has undefined behaviour when its low
// bound exceeds its high one.
double between(double v, double a, double b) { return std::clamp(v, std::min(a, b), std::max(a, b)); }

// A control goes back to where its relative position puts it between its anchors.
void putBack(KxBezierPoint* c) {
    // Null, anchors and controls without a neighbour are ignored, so an end anchor's missing side
    // can be passed. With relX 0.5 between anchors at 0.2 and 0.6 the control sits at 0.4.
    if (c == nullptr || !c->isControl || c->prev == nullptr || c->next == nullptr) return;
    const KxBezierPoint& l = *c->prev;
    const KxBezierPoint& r = *c->next;
    // Stored positions may come from a file: the control stays in its anchors' box.
    c->x = l.x == r.x ? l.x : between(l.x + (r.x - l.x) * c->relX, l.x, r.x);
    c->y = l.y == r.y ? l.y : between(l.y + (r.y - l.y) * c->relY, l.y, r.y);
}

bool insideWithEdges(const CRect& r, const CPoint& p) {
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

// Rounds to the nearest grid line: 0.30 with 8 cells gives floor(2.4 + 0.5) / 8 = 0.25. Cells must
// not be zero.
double gridOf(double f, int cells) { return std::floor(f * cells + 0.5) / cells; }

} // namespace

// wrapOver reads both references of activePoint unchecked, so the caller must first make sure that
// they exist, as onMouseMoved does. Results are not clamped: a pointer in the margin can fall
// outside 0 to 1.
void KxBezierView::unitOf(const CPoint& where, bool wrapOver, double& fx, double& fy) const {
    const Inner in = inner();
    const int s = shiftPx();
    int x = static_cast<int>(where.x) - s;
    if (s != 0 && wrapOver) {
        const double l = leftRef(activePoint)->x * in.w;
        const double r = rightRef(activePoint)->x * in.w;
        if (s < 0 && (l + s < 0 || r + s > in.w)) x -= in.w;
        else if (s > 0 && (s - l < 0 || s - r > in.w)) x += in.w;
    } else if (s != 0) {
        if (x > in.r) x -= in.w;
        else if (x < in.l) x += in.w;
    }
    fx = static_cast<float>(x - std::min(in.l, in.r)) / static_cast<float>(std::abs(in.r - in.l));
    const int y = static_cast<int>(where.y);
    fy = 1.0f - static_cast<float>(y - std::min(in.t, in.b)) / static_cast<float>(std::abs(in.b - in.t));
}

void KxBezierView::edited() {
    path->calculate(nullptr);
    ++changestate;
}

bool KxBezierView::removeAnchor(KxBezierPoint* anchor) {
    // Noted before the deletion, since anchor->next cannot be read afterwards. If the path
    // refuses, both pointers stay as they were.
    KxBezierPoint* control = anchor != nullptr ? anchor->next : nullptr;
    if (!path->deletePoint(anchor)) return false;
    // Neither pointer may outlive the points it named.
    if (activePoint == anchor || activePoint == control) activePoint = nullptr;
    if (hoverPoint == anchor || hoverPoint == control) hoverPoint = nullptr;
    return true;
}

CMouseEventResult KxBezierView::onMouseDown(CPoint& where, const long& buttons, unsigned) {
    if (mode == kBezierDisplayOnly || empty() || !insideWithEdges(getMouseableArea(), where))
        return kMouseEventNotHandled;
    double fx = 0.0, fy = 0.0;
    unitOf(where, false, fx, fy);
    const bool shift = (buttons & kShift) != 0, alt = (buttons & kAlt) != 0, command = (buttons & kControl) != 0;
    const int cols = std::max(path->gridColumns, 1);
    // Step editing wins over column editing, and that over free picking; onMouseMoved keeps the
    // same order.
    if ((path->editFlags & 2) != 0 || (shift && alt)) {
        const double s = 1.0 / cols;
        const double g = std::floor(cols * fx + 0.5) * s;
        // The left edge of the pressed column: with 4 columns, fx 0.45 rounds to g 0.5, lies left
        // of it and gives 0.25.
        const double a = fx < g ? g - s : g;
        barEdit(a, a + s, fy);
    } else if ((path->editFlags & 1) != 0 || alt) {
        pressColumn(fx, fy);
    } else {
        activePoint = path->getPoint(fx, fy, hitRadius);
    }

    if (activePoint == nullptr) {
        if (!shift && !command && !alt) {
            activePoint = path->addPoint(fx, fy);
            if (activePoint != nullptr) edited();
        }
    } else if (activePoint->isControl && (buttons & kDoubleClick) != 0) {
        toMidpoint(activePoint);
        path->calculate(activePoint->prev);
        ++changestate;
    } else if ((buttons & kRButton) != 0) {
        if (removeAnchor(activePoint)) {
            activePoint = nullptr;
            ++changestate;
        }
    }
    if (getFrame() != nullptr) getFrame()->setCursor(kCursorDefault);
    return kMouseEventHandled;
}

// Sets the anchor on the nearest grid line to the pressed height, or adds one. Existing controls
// keep their relative place, while dragColumn sends them to the midpoint.
void KxBezierView::pressColumn(double fx, double fy) {
    const double g = gridOf(fx, std::max(path->gridColumns, 1));
    KxBezierPoint* anchor = path->getPoint(g);
    if (anchor != nullptr) {
        activePoint = anchor;
        // A press in the margin lies outside the unit square.
        anchor->y = std::clamp(fy, 0.0, 1.0);
        putBack(anchor->prev);
        putBack(anchor->next);
    } else {
        activePoint = path->addPoint(g, fy);
    }
    // activePoint must be set by now: removePointsOnGrid walks outward from it and returns at once
    // when it is null.
    removePointsOnGrid(g);
    edited();
}

// Turns the curve between a and b into a flat step at h. S and E carry the old heights at the
// edges, and a second anchor at the same x makes each jump. At 0 and 1 no jump is needed, so the
// end point itself takes h.
void KxBezierView::barEdit(double a, double b, double h) {
    const double s = 1.0 / std::max(path->gridColumns, 1);
    h = std::clamp(h, 0.0, 1.0);
    // Both heights are read before points are deleted, since deletion changes the curve that getY
    // answers from.
    const double ya = path->getY(a), yb = path->getY(b);
    KxBezierPoint* S = nullptr;
    KxBezierPoint* E = nullptr;
    for (KxBezierPoint* p = path->points; p != nullptr && p->x <= b;) {
        // The successor is read first because p may be deleted. The first anchor at a and the last
        // at b survive, as they join the step to the curve outside.
        KxBezierPoint* next = anchorAfter(p);
        if (p->x == a && S == nullptr) {
            S = p;
        } else if (p->x == b) {
            if (E != nullptr) removeAnchor(E);
            E = p;
        } else if (p->x >= a && p->x < b) {
            removeAnchor(p);
        }
        p = next;
    }
    if (S == nullptr) S = path->addPoint(a, ya);
    if (E == nullptr) E = path->addPoint(b, yb);
    if (S == nullptr || E == nullptr || S->next == nullptr) return;
    // This control shapes the left edge: with a 0.25, ya 0.4 and h 0.8 it goes to (0.25, 0.6),
    // halfway along a vertical line.
    S->next->x = a;
    S->next->y = (ya + h) / 2.0;
    S->next->relX = 0.0;
    S->next->relY = 0.5;
    KxBezierPoint* N = S;
    if (a == 0.0) {
        path->points->y = h;
        N = path->points;
    } else {
        N = path->addPoint(a, h);
        if (N == nullptr) return;
    }
    activePoint = N;
    if (N->next != nullptr) {
        N->next->x = a + s / 2.0;
        N->next->y = h;
        N->next->relX = 0.5;
        N->next->relY = 0.0;
    }
    // The closing anchor is added in mid-column, so that it lands between N and E, and only then
    // moved to b. Its control follows, which makes the right edge vertical.
    if (b == 1.0) {
        path->lastPoint()->y = h;
    } else if (KxBezierPoint* K = path->addPoint(a + s / 2.0, h); K != nullptr) {
        K->x = b;
        if (K->next != nullptr) K->next->x = b;
    }
    edited();
}

// Both limits are strict, so anchors on the adjacent grid lines stay: with 4 columns and g 0.5,
// those at 0.3 and 0.6 go, 0.25 and 0.75 remain. Recalculating is left to the caller.
void KxBezierView::removePointsOnGrid(double g) {
    KxBezierPoint* A = activePoint;
    if (A == nullptr || A->isControl) return;
    const double s = 1.0 / std::max(path->gridColumns, 1);
    for (KxBezierPoint* p = anchorBefore(A); p != nullptr && p->x > g - s;) {
        KxBezierPoint* before = anchorBefore(p);
        const bool gone = removeAnchor(p);
        ++changestate;
        if (!gone) break;
        p = before;
    }
    for (KxBezierPoint* p = anchorAfter(A); p != nullptr && p->x < g + s;) {
        KxBezierPoint* after = anchorAfter(p);
        const bool gone = removeAnchor(p);
        ++changestate;
        if (!gone) break;
        p = after;
    }
}

CMouseEventResult KxBezierView::onMouseMoved(CPoint& where, const long& buttons, unsigned) {
    if (mode == kBezierDisplayOnly || empty()) return kMouseEventNotHandled;
    const bool both = activePoint != nullptr && leftRef(activePoint) != nullptr && rightRef(activePoint) != nullptr;
    double fx = 0.0, fy = 0.0;
    unitOf(where, both, fx, fy);
    fy = std::clamp(fy, 0.0, 1.0);
    if (activePoint == nullptr || (buttons & kLButton) == 0) {
        KxBezierPoint* hover = path->getPoint(fx, fy, hitRadius);
        if ((hover == nullptr) != (hoverPoint == nullptr)) setDirty(true);
        hoverPoint = hover;
        const bool overCurve = activePoint == nullptr && hoverPoint == nullptr && path->onCurve(fx, fy, hitRadius);
        if (getFrame() != nullptr) getFrame()->setCursor(overCurve ? kCursorSizeAll : kCursorDefault);
        return kMouseEventHandled;
    }
    const bool shift = (buttons & kShift) != 0, alt = (buttons & kAlt) != 0;
    // Shift inverts the snapping setting: it suspends snapping that is on and, without alt, turns
    // on snapping that is off. Shift with alt means step editing.
    if (path->snapToGrid ? !shift : shift && !alt) {
        fx = gridOf(fx, std::max(path->gridColumns, 1));
        fy = gridOf(fy, std::max(path->gridRows, 1));
    }
    // The mode is chosen again on each move, so pressing or releasing alt during a drag switches
    // the gesture.
    if ((path->editFlags & 2) != 0 || (shift && alt)) dragStep(fx, fy);
    else if ((path->editFlags & 1) == 0 && !alt) dragFree(fx, fy, buttons);
    else dragColumn(fx, fy);
    return kMouseEventHandled;
}

void KxBezierView::dragStep(double fx, double fy) {
    KxBezierPoint* P = activePoint;
    const int cols = std::max(path->gridColumns, 1);
    const double s = 1.0 / cols;
    const double g = std::clamp(gridOf(fx, cols), 0.0, 1.0);
    const double a = fx < g ? g - s : g;
    // Kept as a copy, because barEdit puts activePoint on another anchor while the loops below
    // still count from the old place.
    const double x = P->x;
    if (a == x) {
        // Only a flat bar starting at the active anchor moves up or down.
        KxBezierPoint* c = P->next;
        KxBezierPoint* end = c != nullptr && c->isControl ? c->next : nullptr;
        if (P->isControl || c == nullptr || c->y != P->y || (c->isControl && (end == nullptr || end->y != P->y)))
            return;
        P->y = c->y = fy;
        if (end != nullptr) end->y = fy;
        putBack(P->prev);
        if (end != nullptr) putBack(end->next);
    } else if (a > x) {
        // Fills each column passed since the last move, so a quick drag leaves no gaps: with s
        // 0.25, x 0.25 and a 0.75 it edits the bars at 0.5 and 0.75.
        for (int k = 1; x + k * s <= a; ++k) barEdit(x + k * s, x + k * s + s, fy);
    } else if (a <= x - s) {
        for (int k = 1; x - k * s >= a; ++k) barEdit(x - k * s, x - k * s + s, fy);
    }
    edited();
}

void KxBezierView::dragFree(double fx, double fy, long buttons) {
    KxBezierPoint* P = activePoint;
    const bool interior = !P->isControl && P->prev != nullptr && P->next != nullptr;
    // With command an interior anchor stays where it is.
    if (!((buttons & kControl) != 0 && interior && (fx != P->x || fy != P->y))) {
        P->x = std::clamp(fx, 0.0, 1.0);
        P->y = std::clamp(fy, 0.0, 1.0);
        const KxBezierPoint* l = leftRef(P);
        const KxBezierPoint* r = rightRef(P);
        // The curve must span the whole width, so the first point is held at 0 and the last at 1.
        // Others stay between their references, which keeps the points in order.
        if (P->prev == nullptr) P->x = 0.0;
        else if (P->next == nullptr) P->x = 1.0;
        else if (l != nullptr && r != nullptr) P->x = between(P->x, l->x, r->x);
        if (P->isControl && l != nullptr && r != nullptr) P->y = between(P->y, l->y, r->y);
        if (P->prev != nullptr && P->next != nullptr) updateRel(P);
        if (!P->isControl) {
            // Neighbouring anchors measure their relative position against this one and are
            // refreshed; its own two controls then follow by their stored relX and relY.
            if (KxBezierPoint* before = anchorBefore(P); before != nullptr) updateRel(before);
            if (KxBezierPoint* after = anchorAfter(P); after != nullptr) updateRel(after);
            putBack(P->prev);
            putBack(P->next);
        }
    }
    edited();
}

void KxBezierView::setColumnAnchor(KxBezierPoint* p, double y) {
    const KxBezierPoint* l = leftRef(p);
    const KxBezierPoint* r = rightRef(p);
    // activePoint may be a control when dragColumn passes it on; it is then held between its
    // references instead of within 0 to 1.
    p->y = p->isControl && l != nullptr && r != nullptr ? between(y, l->y, r->y) : std::clamp(y, 0.0, 1.0);
    if (!p->isControl) {
        toMidpoint(p->prev);
        toMidpoint(p->next);
    }
}

void KxBezierView::dragColumn(double fx, double fy) {
    const int cols = std::max(path->gridColumns, 1);
    const double s = 1.0 / cols;
    const double g = std::clamp(gridOf(fx, cols), 0.0, 1.0);
    const double x = activePoint->x;
    if (g == x) {
        setColumnAnchor(activePoint, fy);
        removePointsOnGrid(g);
    } else {
        const double dir = g > x ? 1.0 : -1.0;
        // The small deduction absorbs rounding, so a quotient a hair above 3 gives 3 steps, not 4.
        // Going from 0.25 to 0.625 with s 0.125 visits 0.375, 0.5 and 0.625.
        const int steps = static_cast<int>(std::ceil(std::fabs(g - x) / s - 1e-9));
        for (int k = 1; k <= steps; ++k) {
            // The last step takes g itself, not a sum, so that the next move can find g == x
            // exactly.
            const double c = k == steps ? g : x + dir * k * s;
            KxBezierPoint* anchor = path->getPoint(c);
            if (anchor == nullptr) anchor = path->addPoint(c, std::clamp(fy, 0.0, 1.0));
            if (anchor == nullptr) continue;
            activePoint = anchor;
            setColumnAnchor(anchor, fy);
            removePointsOnGrid(c);
        }
    }
    edited();
}

CMouseEventResult KxBezierView::onMouseUp(CPoint& where, const long&, unsigned) {
    if (mode == kBezierDisplayOnly || activePoint == nullptr || empty()) return kMouseEventNotHandled;
    double fx = 0.0, fy = 0.0;
    unitOf(where, false, fx, fy);
    // Ends the drag; the hover mark stays only if the release lies on a point.
    activePoint = nullptr;
    if (path->getPoint(fx, fy, hitRadius) == nullptr) {
        hoverPoint = nullptr;
        setDirty(true);
    }
    return kMouseEventHandled;
}
