/*
 * Draws a level as a gradient bar, one filled line per pixel. Both draw and update get the bar's
 * length from rootLevel; draw keeps it in shownLevel, and update redraws only when a fresh reading
 * differs from that.
 */
#include "KxLevelMeter.h"

#include "KxTruncate.h"

#include <algorithm>
#include <cmath>

KxLevelMeter::KxLevelMeter(CRect& r, CControlListener* l, int t, KxFrame* f, float* level, bool h)
    : KxControl(r, l, t, f), backgroundColor(kBlackCColor), levelSource(level), horizontal(h) {}

float KxLevelMeter::rootLevel() const {
    const float level = kxPollBound(levelSource);
    if (!(level > 0.0f)) return 0.0f; // silence, negative and NaN
    // The root lifts quiet levels: 0.0625 gives 0.5, half the bar.
    return std::sqrt(std::sqrt(std::min(level, 1.0f)));
}

void KxLevelMeter::draw(CDrawContext* context) {
    shownLevel = rootLevel();
    if (context == nullptr || !isVisible()) return;
    context->setFillColor(backgroundColor);
    context->fillRect(size);
    const long left = static_cast<long>(size.left), top = static_cast<long>(size.top);
    const long right = static_cast<long>(size.right), bottom = static_cast<long>(size.bottom);
    // Red falls by one per line, wrapping as a byte does.
    auto lineColour = [](long line, float accumulator) {
        return CColor{static_cast<unsigned char>((254 - line) & 0xFF),
                      static_cast<unsigned char>(kxTruncate<int>(accumulator) & 0xFF), 0, 255};
    };
    // Each one-pixel line is filled as a rectangle one pixel thick: the same
    // pixels as a stroked line, at a quarter of its cost, ending on the view's
    // last pixel.
    if (horizontal) {
        const long w = right - left;
        const long n = kxTruncate<long>(shownLevel * static_cast<float>(w));
        if (n > 0) {
            const float step = 255.0f / static_cast<float>(w);
            float accumulator = 255.0f;
            for (long i = 0; i < n; ++i) {
                accumulator -= step;
                context->setFillColor(lineColour(i, accumulator));
                context->fillRect(CRect(left + i, top, left + i + 1, bottom));
            }
        }
    } else {
        const long h = bottom - top;
        const long y0 = kxTruncate<long>(static_cast<float>(bottom) - shownLevel * static_cast<float>(h));
        const long n = bottom - y0;
        if (n > 0) {
            const float step = 255.0f / static_cast<float>(h);
            // The start is chosen so that green ends near 255 at the bottom whatever the bar's
            // length: 50 lines of 2.55 start from 128 and end at about 255.5, cut to 255.
            float accumulator =
                static_cast<float>((255 - kxTruncate<int>(static_cast<float>(n) * step)) & 0xFF);
            for (long y = y0; y < bottom; ++y) {
                accumulator += step;
                context->setFillColor(lineColour(y - y0, accumulator));
                context->fillRect(CRect(left, y, right, y + 1));
            }
        }
    }
    setDirty(false);
}

void KxLevelMeter::update(CDrawContext* context) {
    // shownLevel starts at -1, which rootLevel never returns, so the first update of a visible
    // meter counts as a change.
    if (!isVisible() || rootLevel() == shownLevel) return;
    if (context != nullptr) draw(context);
    else setDirty(true);
}
