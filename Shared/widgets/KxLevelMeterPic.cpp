/*
 * Turns a polled level into a frame of a bitmap strip. On each tick update reads the level, takes
 * its square root, lets peak follow it and stores the frame's place in stripOffset, which draw
 * then copies from the background bitmap. A level that has been used is reset to 0, so a later
 * read sees what was written since.
 */
#include "KxLevelMeterPic.h"

#include "CBitmap.h"
#include "KxBoundValue.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

KxLevelMeterPic::KxLevelMeterPic(CRect size, CControlListener* listener, int tag, KxFrame* frame, CBitmap* strip,
                                 unsigned count, float* level)
    : KxControl(size, listener, tag, frame, strip), segments(count), unitySegment(count), levelPtr(level) {}

float KxLevelMeterPic::getMaxValue() { return kxPollBound(levelPtr); }

void KxLevelMeterPic::resetMaxValue() { kxPutBound(levelPtr, 0.0f); }

// Above 1 the factor 2.41 stretches the range up to 1.414 over the remaining segments: with 50
// segments and unity at 40, 1.414 gives 0.414 * 10 * 2.41 + 40 = 49.98.
unsigned KxLevelMeterPic::segmentOf(float t) const {
    const float unity = static_cast<float>(unitySegment);
    const float s = t <= 1.0f ? t * unity
                              : (t - 1.0f) * static_cast<float>(static_cast<long>(segments) - unitySegment) * 2.41f +
                                    unity;
    const long last = segments > 0 ? static_cast<long>(segments) - 1 : 0;
    return static_cast<unsigned>(std::min(kxDrawIndex(s, last + 1), last));
}

void KxLevelMeterPic::update(CDrawContext*) {
    const float level = getMaxValue();
    // Silence, denormals, negative and NaN levels read as 0; anything louder than 2 as 2.
    float s = level >= FLT_MIN ? std::sqrt(level) : 0.0f;
    s = std::min(s, 1.414f);
    const long raw = kxTruncInt(static_cast<float>(segments) * s);
    if (lastSegment != kNoSegment && raw == static_cast<long>(lastSegment)) return;
    current = s;
    // Raising peak first makes the test below fail on a rise, so the new value shows at once.
    if (s > peak) peak = s;
    resetMaxValue();
    float shown = s;
    if (s < peak) {
        peak = std::max(peak - 0.055f, 0.0f);
        shown = peak;
    }
    lastSegment = segmentOf(shown);
    const CCoord step = horizontal ? size.width() : size.height();
    stripOffset = horizontal ? CPoint(step * lastSegment, 0) : CPoint(0, step * lastSegment);
    setDirty(true);
}

void KxLevelMeterPic::draw(CDrawContext* context) {
    if (context != nullptr && isVisible() && pBackground != nullptr) {
        if (getTransparency()) pBackground->drawTransparent(context, size, stripOffset);
        else pBackground->draw(context, size, stripOffset);
    }
    setDirty(false);
}
