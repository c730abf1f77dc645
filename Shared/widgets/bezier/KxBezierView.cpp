/*
 * Draws a KxBezierPath as a filled graph with an optional grid, control polygon and handles on
 * top. Data goes from the path's table through update, which copies one value per pixel column
 * into values, to graphView, which was handed that array as its buffer. Drawing starts from inner,
 * the view less its margin, and pixelOf maps curve coordinates into it, including the shift that
 * the path's tableOffset causes. A change of width replaces the array, so resizeValues passes the
 * new pointer on to graphView in the same call.
 */
#include "KxBezierView.h"

#include "KxFrame.h"

#include <algorithm>
#include <cmath>

// Goes up by one with each curveChanged call; being global, it is shared by all views.
int changestate = 1;

void kxResetBezierChangeState() { changestate = 1; }

namespace {

constexpr int kGraphInset = 20;

// A rectangle too small for the inset collapses to zero size instead of turning inside out: a
// width of 30 with an inset of 20 would put right at 10 and left at 20, so right becomes 20.
CRect insetOrEmpty(const CRect& r, int by) {
    CRect inner(r.left + by, r.top + by, r.right - by, r.bottom - by);
    if (inner.right < inner.left) inner.right = inner.left;
    if (inner.bottom < inner.top) inner.bottom = inner.top;
    return inner;
}

// A control of a narrow or flat segment shows neither itself nor its arms.
bool hiddenControl(const KxBezierPoint& p) {
    // The limits are in curve units, so they don't depend on the view's size. Anchors are never
    // hidden, nor is a control that lacks a neighbour.
    return p.isControl && p.prev != nullptr && p.next != nullptr &&
           (p.next->x - p.prev->x < 0.01 || std::fabs(p.next->y - p.prev->y) < 0.01);
}

} // namespace

KxBezierView::KxBezierView(CRect size, CControlListener* listener, int tag, KxFrame* frame, KxBezierPath* path)
    : KxControl(size, listener, tag, frame, nullptr), path(path),
      graphView(new KxBufferAlphaView(insetOrEmpty(size, kGraphInset), listener, 0, frame)) {
    // One value per column inside the inset: a view 340 wide gets 300. This needs graphView, which
    // the initializer list has already created.
    resizeValues(static_cast<int>(size.getWidth()) - 2 * kGraphInset);
    // Until the first update the graph shows a ramp.
    for (int i = 0; i < valueCount; ++i) values[i] = static_cast<float>(i) / static_cast<float>(valueCount);
    graphView->setCondition(&redrawCondition, false);
    graphView->buffer->fillType = 1;
    graphView->buffer->setFillColor(kDarkOrange, 255);
    graphView->noAutoDirty = true;
}

KxBezierView::~KxBezierView() {
    // The graph goes before the array it was handed as its buffer.
    delete graphView;
    delete[] values;
}

// Old contents are not carried over; the new array starts at zero until update fills it. A width
// of 0 or less leaves a null array with a count of 0.
void KxBezierView::resizeValues(int width) {
    delete[] values;
    values = nullptr;
    valueCount = std::max(width, 0);
    if (valueCount > 0) values = new float[static_cast<size_t>(valueCount)]();
    graphView->setExternBuffer(values, static_cast<unsigned>(valueCount));
}

void KxBezierView::setViewSize(CRect rect) {
    KxControl::setViewSize(rect);
    // Only a new width needs a new array. A change of height alone reaches graphView in draw,
    // which sets its size each time.
    const int w = inner().w;
    if (w != valueCount) {
        resizeValues(w);
        graphView->setViewSize(insetOrEmpty(size, margin));
        // The new array is filled and rendered at the next idle.
        updateCondition.forceUpdate();
        redrawCondition.forceUpdate();
    }
}

// Width and height come out negative when the view is smaller than its margins, which is what
// empty tests for.
KxBezierView::Inner KxBezierView::inner() const {
    Inner in{};
    in.l = static_cast<int>(size.left) + margin;
    in.t = static_cast<int>(size.top) + margin;
    in.r = static_cast<int>(size.right) - margin;
    in.b = static_cast<int>(size.bottom) - margin;
    in.w = in.r - in.l;
    in.h = in.b - in.t;
    return in;
}

bool KxBezierView::empty() const {
    const Inner in = inner();
    return in.w <= 0 || in.h <= 0;
}

// Turns table entries into pixels, rounding toward zero: an offset of 16 at a resolution of 256
// over 320 pixels is a shift of 20.
int KxBezierView::shiftPx() const {
    const float s = static_cast<float>(path->tableOffset) * static_cast<float>(inner().w) /
                    static_cast<float>(path->resolution);
    return static_cast<int>(s);
}

// y is flipped because pixel rows grow downward. wrapOnce brings a shifted point back by one
// width: with left 20, width 320 and shift 20, x = 1 lands on 360 and returns to 40. drawPolygon
// leaves it off and draws shifted copies instead, so that its lines don't jump across the graph.
CPoint KxBezierView::pixelOf(double x, double y, bool wrapOnce) const {
    const Inner in = inner();
    int px = static_cast<int>(in.l + shiftPx() + in.w * x);
    const int py = static_cast<int>(in.t + in.h * (1.0 - y));
    if (wrapOnce) {
        if (px > in.r) px -= in.w;
        else if (px < in.l) px += in.w;
    }
    return CPoint(px, py);
}

void KxBezierView::setMode(BezierViewMode m) {
    mode = m;
    setDirty(true);
}

// Resamples the whole table, which also covers a preceding rotation, since shift leaves that to
// its caller.
void KxBezierView::curveChanged() {
    path->calculate(nullptr);
    ++changestate;
}

void KxBezierView::update(CDrawContext* context) {
    // A hidden view returns before the condition is asked.
    if (!isVisible() || !updateCondition.isTrue()) return;
    if (valueCount > 0) {
        const double perColumn = 1.0 / static_cast<double>(valueCount);
        const double res = path->resolution;
        // Picks one table entry per column without interpolation, through the path's offset. With
        // 256 columns and a resolution of 1024, column 64 shows index 256.
        for (int i = 0; i < valueCount; ++i)
            values[i] = static_cast<float>(path->getY(static_cast<int>(i * res * perColumn)));
    }
    graphView->update(context);
    setDirty(true);
}

void KxBezierView::draw(CDrawContext* context) {
    if (!isVisible() || path->points == nullptr || empty()) {
        // The dirty mark is cleared here too, although nothing was drawn.
        setDirty(false);
        return;
    }
    const Inner in = inner();
    const CRect area(in.l, in.t, in.r, in.b);
    graphView->setViewSize(area);
    context->setFillColor(kWhiteCColor);
    context->fillRect(size);
    context->fillRect(area);
    context->setLineWidth(1);
    graphView->draw(context);
    // Later layers cover earlier ones, so the handles stay visible over polygon and grid.
    // Display-only mode stops at the graph.
    if (mode != kBezierDisplayOnly) {
        drawGrid(context);
        drawPolygon(context);
        drawHandles(context);
    }
    setDirty(false);
}

void KxBezierView::drawGrid(CDrawContext* context) const {
    const Inner in = inner();
    context->setLineWidth(1);
    context->setFrameColor(path->snapToGrid ? kMagentaCColor : kGreyCColor);
    const int cols = path->gridColumns, rows = path->gridRows;
    // Both borders are included, so 16 columns give 17 lines; a count of 0 or less draws none.
    for (int i = 0; cols > 0 && i <= cols; ++i) {
        const auto x = static_cast<int>(static_cast<float>(in.w) * static_cast<float>(i) / static_cast<float>(cols) +
                                        static_cast<float>(in.l));
        context->drawLine(CPoint(x, in.t), CPoint(x, in.b));
    }
    for (int j = 0; rows > 0 && j <= rows; ++j) {
        const auto y = static_cast<int>(static_cast<float>(in.h) * static_cast<float>(j) / static_cast<float>(rows) +
                                        static_cast<float>(in.t));
        context->drawLine(CPoint(in.l, y), CPoint(in.r, y));
    }
}

// Needs a path with at least one point, which draw has checked. Parts of the shifted copies that
// fall outside the graph are cut off by the clip rectangle.
void KxBezierView::drawPolygon(CDrawContext* context) const {
    const Inner in = inner();
    context->setLineWidth(2);
    context->setFrameColor(kGreyCColor);
    context->setClipRect(CRect(in.l, in.t, in.r, in.b));
    // Lines run only to visible controls and from them to their next anchor.
    const auto stroke = [&](const KxBezierPoint& p, const KxBezierPoint* before, double dx) {
        CPoint at = pixelOf(p.x, p.y, false);
        at.x += dx;
        // The pen is lifted on the way to a hidden control and again on leaving it, so both of its
        // arms disappear. In the backward walk below, `before` is the later neighbour, and the
        // same test works.
        const bool move = p.isControl ? hiddenControl(p) : before != nullptr && hiddenControl(*before);
        if (move) context->moveTo(at);
        else context->lineTo(at);
    };
    const KxBezierPoint* head = path->points;
    context->moveTo(pixelOf(head->x, head->y, false));
    for (const KxBezierPoint* p = head->next; p != nullptr; p = p->next) stroke(*p, p->prev, 0.0);

    const int s = shiftPx();
    const double reach = std::abs(path->tableOffset);
    const double res = path->resolution;
    if (s < 0) {
        // The start of the curve continues beyond the right edge.
        CPoint start = pixelOf(head->x, head->y, false);
        start.x += in.w;
        context->lineTo(start);
        // Continues one width to the right until a point at or past the offset has been reached.
        // With an offset of -64 at a resolution of 256, that is the first point with x of 0.25 or
        // more.
        for (const KxBezierPoint* p = head; res * p->x < reach && p->next != nullptr; p = p->next)
            stroke(*p->next, p, in.w);
    } else if (s > 0) {
        // The end of the curve continues before the left edge.
        context->moveTo(pixelOf(head->x, head->y, false));
        const KxBezierPoint* before = path->lastPoint();
        for (const KxBezierPoint* p = before->prev; p != nullptr; before = p, p = p->prev) {
            stroke(*p, before, -in.w);
            if (res * p->x <= reach) break;
        }
    }
    context->resetClipRect();
}

void KxBezierView::drawHandles(CDrawContext* context) const {
    context->setFillColor(kBlueCColor);
    context->setFrameColor(kBlueCColor);
    // Handles on the border of the graph reach into the margin, so no clip may be active.
    context->resetClipRect();
    for (const KxBezierPoint* p = path->points; p != nullptr; p = p->next) {
        if (hiddenControl(*p)) continue;
        // Wrapped, so that a point shifted out on one side gets its handle on the other.
        const CPoint c = pixelOf(p->x, p->y, true);
        const CRect r(c.x - margin, c.y - margin, c.x + margin, c.y + margin);
        // The radius equals the margin, so a handle on the border just reaches the edge of the
        // view. Anchors are filled; a control is an outline until it is the hovered point.
        context->drawEllipse(r, !p->isControl || p == hoverPoint ? kDrawFilledAndStroked : kDrawStroked);
    }
}
