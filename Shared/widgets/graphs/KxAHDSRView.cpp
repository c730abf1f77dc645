/*
 * Turns five stage values into one height per pixel column and shows them as a filled graph.
 * update compares the bound values with the cached ones and, on a difference, has updateBuffer
 * rebuild the columns and marks the view dirty. draw then renders the columns into pixels and
 * copies them. The renderer must have the view's size before columns are written, so both paths go
 * through fitRenderer.
 */
#include "KxAHDSRView.h"

#include "CBitmap.h"
#include "KxBoundValue.h"
#include "KxFrame.h"

#include <algorithm>

namespace {

// A stage's column count, cut to what is left of the width.
long stageColumns(float columns, long used, long width) {
    // With 90 of 100 columns used, a request for 20 yields 10. The inner max keeps the upper bound
    // from falling below 0, which clamp does not allow.
    return std::clamp<long>(kxTruncInt(columns), 0L, std::max(0L, width - used));
}

} // namespace

// Example: width 100 with values 0.5, 0, 0.5, 0.5, 1 gives 10 attack columns, 10 of decay falling
// by 0.05 each, 60 of sustain at 0.5, and 20 of release falling by 0.025 each.
void kxAHDSRShape(float* columns, long width, const float values[5], KxAHDSRStyle style) {
    if (columns == nullptr || width <= 0) return;
    const float a = values[0], h = values[1], d = values[2], s = values[3], r = values[4];
    const float q = static_cast<float>(width) * 0.2f;
    long x = 0;

    long n = stageColumns(a * q, x, width);
    // The envelope display starts at 0 even without an attack.
    if (n < 1 && style == KxAHDSRStyle::kEnvelope) n = 1;
    for (long i = 0; i < n; ++i) columns[x++] = static_cast<float>(i) / static_cast<float>(n);

    for (long i = stageColumns(h * q, x, width); i > 0; --i) columns[x++] = 1.0f;

    const float dq = d * q;
    const float decaySlope = dq != 0.0f ? (1.0f - s) / dq : 0.0f;
    n = stageColumns(dq, x, width);
    for (long k = 0; k < n; ++k) columns[x++] = 1.0f - static_cast<float>(k) * decaySlope;

    const long end = x + stageColumns(q * (5.0f - (a + h + d + r)), x, width);
    while (x < end) columns[x++] = s;

    const float releaseSlope = width != end ? s / static_cast<float>(width - end) : 0.0f;
    // Release takes every column still left, including those lost to truncation in the earlier
    // stages, so the whole width is written.
    for (long k = 0; x < width; ++k) columns[x++] = s - static_cast<float>(k) * releaseSlope;

    // The release line stops one step above 0 in its last column, so the envelope style sets the
    // end itself.
    if (style == KxAHDSRStyle::kEnvelope) columns[width - 1] = 0.0f;
}

bool KxAHDSRDisplay::bound() const {
    return attack != nullptr && hold != nullptr && decay != nullptr && sustain != nullptr && release != nullptr;
}

void KxAHDSRDisplay::poll(float out[5]) const {
    const float* sources[5] = {attack, hold, decay, sustain, release};
    for (int i = 0; i < 5; ++i) out[i] = kxPollBound(sources[i]);
}

KxAHDSRView::KxAHDSRView(CRect& size, CControlListener* listener, int tag, KxFrame* frame, bool)
    : KxAHDSRDisplay(size, listener, tag, frame) {}

KxAHDSRView::~KxAHDSRView() {
    if (offScreen != nullptr) offScreen->forget();
}

bool KxAHDSRView::fitRenderer() {
    if (graph.rect == size) return false;
    graph.setSize(size);
    return true;
}

void KxAHDSRView::updateBuffer() {
    if (!bound()) return;
    fitRenderer();
    poll(cached);
    kxAHDSRShape(graph.values, static_cast<long>(size.width()), cached, KxAHDSRStyle::kGraph);
}

void KxAHDSRView::update(CDrawContext* context) {
    (void)context;
    if (!isVisible() || !bound()) return;
    float now[5];
    poll(now);
    for (int i = 0; i < 5; ++i) {
        if (!kxSameFloat(now[i], cached[i])) {
            // One difference is enough, because updateBuffer polls all five values again into
            // cached.
            updateBuffer();
            setDirty(true);
            return;
        }
    }
}

void KxAHDSRView::draw(CDrawContext* context) {
    if (isVisible()) {
        // A resized view's new value buffer holds no shape yet.
        if (bound() && fitRenderer()) updateBuffer();
        graph.bufferDrawFillRaw(0);
        // While a value is unbound, the blit is called only as long as it has no pixels.
        if (bound() || graph.blit->pixels == nullptr) graph.blit->draw(context, graph.rect, CPoint(0, 0));
    }
    setDirty(false);
}

CMouseEventResult KxAHDSRView::onMouseDown(CPoint& where, const long&, unsigned) {
    if (!isVisible() || attack == nullptr || !size.pointInsideInclusive(where)) return kMouseEventNotHandled;
    pressPoint = where;
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMouseEventResult KxAHDSRView::onMouseMoved(CPoint&, const long&, unsigned) {
    setDirty(true);
    return kMouseEventHandled;
}

void KxAHDSRView::createOffScreen() {
    if (frame == nullptr) return;
    if (offScreen != nullptr) offScreen->forget();
    offScreen = new CBitmap(*frame, static_cast<long>(size.width()), static_cast<long>(size.height()));
}
