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

#include <memory>

namespace {

CRect grown(CRect r, CCoord by) { return r.inset(-by, -by); }

} // namespace

void KxFlexEnvelopeView::draw(CDrawContext* context) {
    if (context == nullptr || !isVisible() || envelope == nullptr || childIsModal()) return;
    const long width = frame != nullptr ? static_cast<long>(frame->getWidth()) : context->getWidth();
    const long height = frame != nullptr ? static_cast<long>(frame->getHeight()) : context->getHeight();
    auto off = std::make_unique<COffscreenContext>(frame, width, height, backgroundColor);
    COffscreenContext* c = off.get();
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
    c->setFrameColor(frameColor);
    if ((flags & kFlexInfoBar) != 0) c->drawRect(infoBarRect);
    if ((flags & kFlexZoomBar) != 0) c->drawRect(zoomBarRect);

    setDirty(false);
    c->copyFrom(context, size, CPoint(size.left, size.top), false, -1);
}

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
    const char* mode = (flags & kFlexSustain) != 0 ? "sustain" : (flags & kFlexRelease) != 0 ? "release" : "stop";
    drawToggle(c, modeToggleRect, (flags & (kFlexSustain | kFlexRelease)) != 0, mode);
}

void KxFlexEnvelopeView::drawGrid(CDrawContext* c) {
    // Without a usable beat length there is no grid; a step under one unit would never end.
    if (envelope->gridStep() <= 0.0f) return;
    const std::int64_t step = kxTruncate<std::int32_t>(*envelope->beatLength * 4.0f * envelope->syncLength);
    if (step < 1) return;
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
    for (long x = left; x < right; ++x) {
        const CPoint at(x, val2pix(envelope->getValueByPosition(pix2pos(x))));
        if (filled) {
            if (x > left) c->drawLine(at, CPoint(x, graphRect.bottom));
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
            const bool marker = k == envelope->sustainStart || k == envelope->sustainEnd;
            c->setFrameColor(marker ? markerColor : curveColor);
            c->drawRect(square, k == selected ? kDrawFilledAndStroked : kDrawStroked);
        }
        if (k == 0) continue;
        const std::int64_t a = envelope->points[k - 1].position;
        const auto middle = static_cast<long>(a + (p.position - a) / 2);
        const long mx = pos2pix(middle);
        if (!inGraphX(mx)) continue;
        const long my = val2pix(envelope->getValueByPosition(middle));
        c->setFrameColor(curveColor);
        c->drawEllipse(CRect(mx - 2, my - 2, mx + 2, my + 2));
    }
}
