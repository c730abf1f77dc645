/*
 * Keeps a rendered picture of the five-value shape: update caches changed values, rebuilds the
 * columns and renders them, while draw only copies, and stale forces a rendering when the
 * renderer's memory is new although no value changed.
 */
#include "KxEnvelopeView.h"

#include "KxBoundValue.h"

KxEnvelopeView::KxEnvelopeView(CRect size, CControlListener* listener, int tag, KxFrame* frame)
    : KxAHDSRDisplay(size, listener, tag, frame) {}

void KxEnvelopeView::updateGraphBuffer() {
    kxAHDSRShape(graph.values, static_cast<long>(graph.rect.width()), cached, KxAHDSRStyle::kEnvelope);
    graph.bufferDrawFillRaw(0);
    // Without pixels nothing was rendered, so the shape stays due for a later update.
    stale = graph.blit->pixels == nullptr;
}

void KxEnvelopeView::update(CDrawContext* context) {
    (void)context;
    if (isVisible() && bound() && graph.blit->pixels != nullptr) {
        float now[5];
        poll(now);
        bool changed = stale;
        for (int i = 0; i < 5; ++i) {
            if (kxSameFloat(now[i], cached[i])) continue;
            cached[i] = now[i];
            changed = true;
        }
        if (changed) {
            updateGraphBuffer();
            setDirty(true);
        }
    }
    updateInfo();
}

void KxEnvelopeView::draw(CDrawContext* context) {
    if (isVisible() && (bound() || graph.blit->pixels == nullptr)) graph.blit->draw(context, graph.rect, CPoint(0, 0));
    setDirty(false);
}

void KxEnvelopeView::setViewSize(CRect rect) {
    KxControl::setViewSize(rect);
    graph.setSize(rect);
    // The cached values still match after a resize, so without this update would see no reason to
    // render.
    stale = true;
}

void KxEnvelopeView::setColors(CColor background, CColor fill, CColor fill2) {
    graph.setColors(background, fill, fill2);
}
