#include "KxScrollThumb.h"

#include "CBitmap.h"
#include "CDrawContext.h"
#include "KxBoundValue.h"
#include "KxControl.h"

#include <algorithm>

float kxScrollRatio(KxControl* scrolled) {
    if (scrolled == nullptr) return 1.0f;
    const float visible = static_cast<float>(scrolled->getViewSize().height());
    const float ratio = visible > 0.0f ? static_cast<float>(scrolled->getVirtualHeight()) / visible : 1.0f;
    return ratio > 1.0f ? ratio : 1.0f;
}

long kxScrollThumbLength(long barLength, float ratio, KxThumbBitmaps& parts) {
    long minimum = 15;
    if (parts.complete()) {
        parts.top->checkInitialization();
        parts.middle->checkInitialization();
        parts.bottom->checkInitialization();
        minimum = static_cast<long>(parts.top->getHeight() + parts.middle->getHeight() + parts.bottom->getHeight());
    }
    return std::max(minimum, static_cast<long>(static_cast<float>(barLength) / ratio));
}

long kxZoomThumbLength(long usable, float zoom) {
    return static_cast<long>(static_cast<float>(usable - 5) * (1.0f - kxHoldIn(zoom, 0.0f, 1.0f)) + 5.0f);
}

long kxThumbStart(long usable, long length, float position) {
    return static_cast<long>(static_cast<float>(usable - length) * kxHoldIn(position, 0.0f, 1.0f));
}

void kxDrawThumbParts(CDrawContext* context, KxThumbBitmaps& parts, CCoord left, CCoord right, long top,
                      long bottom, long partHeight, bool pressedFrames, bool pressed) {
    if (context == nullptr || !parts.complete()) return;
    const long middleHeight = static_cast<long>(parts.middle->getHeight());
    const CPoint source(0, pressedFrames && pressed ? middleHeight / 2 : 0);
    const long topHeight = partHeight >= 0 ? partHeight : static_cast<long>(parts.top->getHeight());
    const long bottomHeight = partHeight >= 0 ? partHeight : static_cast<long>(parts.bottom->getHeight());
    const long middleDrawn = partHeight >= 0 ? partHeight : middleHeight;
    const long step = pressedFrames ? middleHeight / 2 : middleHeight;
    const long bottomStart = bottom - bottomHeight;
    parts.top->draw(context, CRect(left, top, right, top + topHeight), source);
    parts.bottom->draw(context, CRect(left, bottomStart, right, bottom), source);
    if (step > 0)
        for (long y = top + topHeight; y < bottomStart; y += step) {
            const long end = std::min(y + middleDrawn, bottomStart);
            parts.middle->draw(context, CRect(left, y, right, end), source);
        }
}

float kxDragPosition(float position, CCoord delta, long travel) {
    if (travel <= 0) return position;
    return kxHoldIn(position + static_cast<float>(delta) / static_cast<float>(travel), 0.0f, 1.0f);
}
