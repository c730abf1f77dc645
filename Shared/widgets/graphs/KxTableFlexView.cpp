/*
 * Each visible update reads the curve into graph.values, one value a column, lets the renderer
 * turn them into pixels and lays the frame on top. The draw methods only copy the finished pixels,
 * so a changed curve shows after the next update.
 */
#include "KxTableFlexView.h"


KxTableFlexView::KxTableFlexView(CRect size, CControlListener* listener, int tag, KxFrame* frame)
    : KxGraphDisplay(size, listener, tag, frame), graph(size) {}

void KxTableFlexView::updateGraphBuffer() {
    if (curve == nullptr) return;
    const std::uint32_t n = curve->getPointCount();
    const long W = static_cast<long>(graph.rect.width());
    if (n == 0 || W <= 0 || graph.values == nullptr) return;
    // Five points over 200 columns give a step of 0.02, so the last column reads near 3.98, just
    // short of index 4. A single point gives step 0 and a flat line.
    const float step = static_cast<float>(n - 1) / static_cast<float>(W);
    float position = 0.0f;
    for (long x = 0; x < W; ++x) {
        graph.values[x] = curve->getValueAt(position);
        position += step;
    }
    graph.bufferDrawFillRaw(0);
    graph.blit->drawFadingFrame(frameColour, frameWidth);
}

void KxTableFlexView::update(CDrawContext*) {
    if (!isVisible()) return;
    updateGraphBuffer();
    setDirty(true);
}

void KxTableFlexView::draw(CDrawContext* context) {
    if (isVisible() && (curve != nullptr || graph.blit->pixels == nullptr))
        graph.blit->draw(context, size, CPoint(0, 0));
    setDirty(false);
}

void KxTableFlexView::drawRect(CDrawContext* context, const CRect& updateRect) {
    if (!checkUpdate(updateRect) || !isVisible()) return;
    if (curve != nullptr || graph.blit->pixels == nullptr) blitUpdatePart(*graph.blit, context, updateRect);
    setDirty(false);
}

void KxTableFlexView::setViewSize(CRect rect) {
    KxControl::setViewSize(rect);
    graph.setSize(rect);
}
