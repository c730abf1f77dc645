#include "KxBufferAlphaView.h"

#include "KxAlphaPixel.h"

#include <algorithm>

using kxalpha::unitOf;

namespace {

// A bound float as it stands now; a source that is not a number reads as 0.
float polled(const float* source) {
    const float v = kxPollBound(source);
    return v == v ? v : 0.0f;
}

} // namespace

KxBufferAlphaView::KxBufferAlphaView(CRect size, CControlListener* listener, int tag, KxFrame* frame)
    : KxControl(size, listener, tag, frame, nullptr),
      buffer(new KxBufferAlpha(static_cast<int>(size.getWidth()), static_cast<int>(size.getHeight()), frame)) {
    setMouseEnabled(false);
}

KxBufferAlphaView::~KxBufferAlphaView() {
    if (ownsCondition) delete condition;
    delete buffer;
}

void KxBufferAlphaView::setCondition(KxCondition* c, bool own) {
    if (ownsCondition && condition != c) delete condition;
    condition = c;
    ownsCondition = own;
}

void KxBufferAlphaView::setExternBuffer(float* values, unsigned count) {
    externBuffer = values;
    externSize = count;
}

void KxBufferAlphaView::transferExternToInternBuffer() {
    // The graph data is as wide as the picture, which follows the control's size.
    const int w = buffer->width, h = buffer->height;
    float* out = buffer->internBuffer;
    if (externBuffer == nullptr || externSize == 0 || out == nullptr || w < 1) return;
    const float* src = externBuffer;
    const auto height = static_cast<float>(h);
    if (externSize == static_cast<unsigned>(w)) {
        float k = gain, o = 0.0f;
        // Bipolar: 0 lands on the middle row, (H - 2) / 2.
        if (bipolar == 1.0f) {
            k = gain - 0.5f + 1.0f / height;
            o = k < 0.0f ? 0.5f - 2.0f / height : 0.5f;
        }
        const float rows = height - 2.0f;
        for (int x = 0; x < w; ++x) out[x] = unitOf(src[x] * k + o) * rows;
    } else {
        const unsigned last = externSize - 1;
        const float step = static_cast<float>(last) / static_cast<float>(w);
        const float rows = height - 1.0f;
        float p = 0.0f;
        for (int x = 0; x < w; ++x, p += step) {
            // Both neighbours stay inside the array, also for a single value.
            const auto i = std::min(static_cast<unsigned>(p), last);
            const unsigned j = std::min(i + 1, last);
            const float v = (src[j] - src[i]) * (p - static_cast<float>(static_cast<unsigned>(p))) + src[i];
            out[x] = unitOf(v * gain) * rows;
        }
    }
    // The last column's segment ends on the entry after it.
    out[w] = out[w - 1];
}

void KxBufferAlphaView::update(CDrawContext*) {
    if (!isVisible()) return;
    bool changed = false;
    if (gainSource != nullptr) {
        const float v = polled(gainSource);
        if (v != gain) {
            gain = v;
            changed = true;
        }
    }
    if (bipolarSource != nullptr) {
        const float v = polled(bipolarSource);
        if (v != bipolar) {
            bipolar = v;
            changed = true;
            if (buffer->fillType != 0) buffer->fillType = v > 0.0f ? 2 : 1;
        }
    }
    // The condition is asked every time: it may remember what it saw.
    bool render = changed;
    if (condition != nullptr && condition->isTrue()) render = true;
    if (!render) return;
    transferExternToInternBuffer();
    buffer->transferBufferToImage();
    hasImage = true;
    if (!noAutoDirty) setDirty(true);
}

void KxBufferAlphaView::draw(CDrawContext* context) { drawRect(context, size); }

void KxBufferAlphaView::drawRect(CDrawContext* context, const CRect& area) {
    if (isVisible() && hasImage) buffer->blitTo(context, size, area, true);
    setDirty(false);
}

void KxBufferAlphaView::setViewSize(CRect r) {
    const int w = static_cast<int>(r.getWidth()), h = static_cast<int>(r.getHeight());
    if (w != static_cast<int>(size.getWidth()) || h != static_cast<int>(size.getHeight())) {
        buffer->resizePicture(w, h, frame);
        buffer->createInternBuffer();
    }
    KxControl::setViewSize(r);
}
