// The envelope editor's picture: children, frames, toggles, grid, curve,
// cursor, points and handles, drawn into an offscreen picture of the frame's
// size and copied onto the view.
#include "KxFlexEnvelopeView.h"

#include "CBitmap.h"
#include "COffscreenContext.h"
#include "KxDisplay.h"
#include "KxFlexEnvelope.h"
#include "KxFrame.h"
#include "KxOptionMenu.h"
#include "KxTruncate.h"

#include <cairo.h>

#include <algorithm>

namespace {

// A negative inset moves each edge outwards, so by = 1 makes the rectangle two units wider and two
// higher.
CRect grown(CRect r, CCoord by) { return r.inset(-by, -by); }

} // namespace

void KxFlexEnvelopeView::draw(CDrawContext* context) {
    if (context == nullptr || !isVisible() || envelope == nullptr || childIsModal()) return;
    const long width = frame != nullptr ? static_cast<long>(frame->getWidth()) : context->getWidth();
    const long height = frame != nullptr ? static_cast<long>(frame->getHeight()) : context->getHeight();
    // The picture spans the whole frame, so the children and the view paint at their frame
    // coordinates without translation; the copy at the end takes only the part under size.
    COffscreenContext* c = freshPicture(width, height);
    for (long t = kPositionTag; t <= kEditTag; ++t) {
        KxControl* kid = child(t);
        if (kid->isVisible() && !kid->getViewSize().isEmpty()) kid->draw(c);
    }
    if (backgroundBitmap != nullptr) backgroundBitmap->draw(c, size);

    const std::uint32_t flags = envelope->flags;
    c->setLineWidth(lineWidth);
    c->setFillColor(curveColor);
    c->setFrameColor(frameColor);
    c->drawRect(graphRect);
    c->drawRect(grown(graphRect, 1));
    if ((flags & kFlexSideBar) != 0) drawToggles(c);
    if ((flags & kFlexGrid) != 0) drawGrid(c);
    c->setFrameColor(curveColor);
    drawCurve(c);
    drawPoints(c);
    // drawPoints can leave the marker or curve colour set, so the outlines of the bars need
    // frameColor again.
    c->setFrameColor(frameColor);
    if ((flags & kFlexInfoBar) != 0) c->drawRect(infoBarRect);
    if ((flags & kFlexZoomBar) != 0) c->drawRect(zoomBarRect);

    setDirty(false);
    c->copyFrom(context, size, CPoint(size.left, size.top), false, -1);
}

// Reuses the picture while width and height match. The returned pointer stays owned by picture and
// dangles once a later call with another size replaces it.
COffscreenContext* KxFlexEnvelopeView::freshPicture(long width, long height) {
    // A new picture of the frame's size for every draw costs more than the whole drawing.
    if (picture == nullptr || picture->getWidth() != width || picture->getHeight() != height) {
        picture = std::make_unique<COffscreenContext>(frame, width, height, backgroundColor);
        return picture.get();
    }
    COffscreenContext* c = picture.get();
    // An offset or clip left over from the last draw would make the clearing fill miss part of the
    // picture.
    c->setOffset(CPoint(0, 0));
    c->resetClipRect();
    const CRect all(0, 0, width, height);
    c->setFillColor(backgroundColor);
    c->setFrameColor(backgroundColor);
    c->setLineWidth(1);
    c->setLineStyle(kLineSolid);
    cairo_t* cr = c->getCairo();
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE); // the fill replaces the last picture instead of blending over it
    c->fillRect(all);
    cairo_restore(cr);
    c->frameRect(all);
    return c;
}

// A dirty view repaints its children through draw, so their own update runs only while the view is
// clean.
void KxFlexEnvelopeView::update(CDrawContext* context) {
    updateInfo();
    if (!isVisible()) return;
    if (isDirty()) {
        // The frame's idle passes no context: its next drawing pass finds the view dirty.
        if (context != nullptr) {
            setDirty(false);
            draw(context);
        }
        return;
    }
    for (long t = kPositionTag; t <= kEditTag; ++t) child(t)->update(context);
}

void KxFlexEnvelopeView::drawToggle(CDrawContext* c, const CRect& r, bool on, const char* label) {
    c->drawRect(r, on ? kDrawFilledAndStroked : kDrawStroked);
    c->setFont(font, fontSize);
    c->setFontColor(fontColor);
    c->drawString(label, r, false, kCenterText);
}

void KxFlexEnvelopeView::drawToggles(CDrawContext* c) {
    const std::uint32_t flags = envelope->flags;
    drawToggle(c, syncToggleRect, (flags & kFlexSync) != 0, "Sync");
    drawToggle(c, slideToggleRect, (flags & kFlexSlideFix) != 0, "sldfix");
    // Sustain is tested first because that mode sets both flags; release shows only once
    // kFlexSustain is gone.
    const char* mode = (flags & kFlexSustain) != 0 ? "sustain" : (flags & kFlexRelease) != 0 ? "release" : "stop";
    drawToggle(c, modeToggleRect, (flags & (kFlexSustain | kFlexRelease)) != 0, mode);
}

void KxFlexEnvelopeView::drawGrid(CDrawContext* c) {
    // Without a usable beat length there is no grid; a step under one unit would never end.
    if (envelope->gridStep() <= 0.0f) return;
    // The spacing is cut to whole units: a beat length of 1000 and a sync length of 0.25 give 1000
    // * 4 * 0.25 = 1000.
    const std::int64_t step = kxTruncate<std::int32_t>(*envelope->beatLength * 4.0f * envelope->syncLength);
    if (step < 1) return;
    // Counts from position 0 even when scrolled, skips lines on or left of the graph's left edge,
    // and ends at the first one that reaches the right edge.
    for (std::int64_t p = 0;; p += step) {
        const long x = pos2pix(static_cast<long>(p));
        if (x >= graphRect.right) break;
        if (x - graphRect.left > 0) c->drawLine(CPoint(x, graphRect.top), CPoint(x, graphRect.bottom));
    }
}

void KxFlexEnvelopeView::drawCurve(CDrawContext* c) {
    const bool filled = (envelope->flags & kFlexFilled) != 0;
    const long left = static_cast<long>(graphRect.left);
    const long right = static_cast<long>(graphRect.right);
    const long bottom = static_cast<long>(graphRect.bottom);
    c->setFillColor(curveColor);
    // The envelope is asked for one value per pixel column, so bent segments come out right
    // without the slope formula being repeated here.
    for (long x = left; x < right; ++x) {
        const CPoint at(x, val2pix(envelope->getValueByPosition(pix2pos(x))));
        if (filled) {
            // The pixels of a vertical line from the curve to the bottom, as one rectangle.
            const long y = static_cast<long>(at.y);
            // With y = 20 and bottom = 100 this covers rows 20 to 100, 81 pixels. The min and max
            // keep the rectangle upright if the curve lies below the bottom.
            if (x > left) c->fillRect(CRect(x, std::min(y, bottom), x + 1, std::max(y, bottom) + 1));
        } else if (x == left) {
            c->moveTo(at);
        } else {
            c->lineTo(at);
        }
    }
    const long cursor = pos2pix(envelope->cursorPosition);
    if (inGraphX(cursor))
        c->drawLine(CPoint(cursor, graphRect.bottom),
                    CPoint(cursor, val2pix(envelope->getValueByPosition(envelope->cursorPosition))));
}

void KxFlexEnvelopeView::drawPoints(CDrawContext* c) {
    for (long k = 0; k < envelope->numPoints; ++k) {
        const KxFlexBreakPoint& p = envelope->points[k];
        const long x = pos2pix(static_cast<long>(p.position));
        if (inGraphX(x)) {
            const long y = val2pix(p.value);
            const CRect square(x - 4, y - 4, x + 4, y + 4);
            // A sustain index of -1 equals no k, so no square takes the marker colour then.
            const bool marker = k == envelope->sustainStart || k == envelope->sustainEnd;
            c->setFrameColor(marker ? markerColor : curveColor);
            c->drawRect(square, k == selected ? kDrawFilledAndStroked : kDrawStroked);
        }
        // Point 0 ends no segment. For the others the handle is tested on its own, so it is drawn
        // even when point k lies outside the graph.
        if (k == 0) continue;
        const std::int64_t a = envelope->points[k - 1].position;
        // Half the distance is added to the start: points at 100 and 301 give 100 + 201 / 2 = 200.
        // The height is read from the curve there, so the handle stays on a bent segment.
        const auto middle = static_cast<long>(a + (p.position - a) / 2);
        const long mx = pos2pix(middle);
        if (!inGraphX(mx)) continue;
        const long my = val2pix(envelope->getValueByPosition(middle));
        c->setFrameColor(curveColor);
        c->drawEllipse(CRect(mx - 2, my - 2, mx + 2, my + 2));
    }
}
