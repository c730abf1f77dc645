/*
 * Rendering and copying are separate steps joined by the pending flag. An update renders into the
 * blit's memory and raises the flag, and a draw lowers it after copying, so further ticks before
 * that draw return at once. Both draw paths first go through prepareFirst, which has to run before
 * the copy because a picture needs memory to land in.
 */
#include "KxScopeView.h"


#include <algorithm>

KxScopeView::KxScopeView(CRect size, CControlListener* listener, int tag, KxFrame* frame)
    : KxGraphDisplay(size, listener, tag, frame), renderer(size, nullptr, nullptr, 0) {}

bool KxScopeView::showable() const {
    // The width is cut to whole columns: a view 200.7 wide needs 200 samples.
    const long W = static_cast<long>(renderer.renderer.rect.width());
    return W > 0 && renderer.data != nullptr && renderer.writeIndex != nullptr &&
           static_cast<long>(renderer.length) >= W;
}

void KxScopeView::update(CDrawContext*) {
    if (!isVisible() || pending || !showable()) return;
    renderer.prepareDraw();
    switch (fillMode) {
    case kFillBottom: renderer.drawFilledRaw(); break;
    case kFillTop: renderer.drawFilledInvertRaw(); break;
    case kFillMiddle: renderer.drawFilledBipolarRaw(); break;
    // An unknown mode renders nothing but still raises pending below.
    default: break;
    }
    pending = true;
    setDirty(true);
}

void KxScopeView::prepareFirst(CDrawContext* context) {
    KxRawBlit& blit = *renderer.renderer.blit;
    if (firstDrawDone && blit.pixels != nullptr) return;
    if (blit.pixels == nullptr) blit.draw(context, size, CPoint(0, 0));
    // A picture rendered before there was memory never reached it.
    pending = false;
    // This marks the view dirty again, so callers clear the dirty flag only after their copy.
    update(context);
    firstDrawDone = true;
}

void KxScopeView::draw(CDrawContext* context) {
    if (isVisible()) {
        prepareFirst(context);
        if (showable()) renderer.renderer.blit->draw(context, size, CPoint(0, 0));
        pending = false;
    }
    setDirty(false);
}

void KxScopeView::drawRect(CDrawContext* context, const CRect& updateRect) {
    if (!checkUpdate(updateRect) || !isVisible()) return;
    prepareFirst(context);
    if (showable()) blitUpdatePart(*renderer.renderer.blit, context, updateRect);
    pending = false;
    setDirty(false);
}

void KxScopeView::setViewSize(CRect rect) {
    KxControl::setViewSize(rect);
    // Converting a negative double to unsigned is undefined, so an inverted rectangle becomes size
    // 0.
    renderer.renderer.setWidthHeight(static_cast<unsigned>(std::max(0.0, rect.width())),
                                     static_cast<unsigned>(std::max(0.0, rect.height())));
}

void KxScopeView::setColors(CColor background, CColor fill, CColor fill2) {
    renderer.renderer.setColors(background, fill, fill2);
}
