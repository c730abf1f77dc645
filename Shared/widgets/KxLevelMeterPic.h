// A level shown as one frame of a segment strip: square-root scale up to
// level 1 at unitySegment, the remaining segments for levels 1 to 2, rising at
// once and falling by 0.055 of the scale per idle tick. The level source is a
// peak the audio side writes and the meter resets when it has read it (a peak
// written between the read and the reset is lost: display only).
// Everything here runs on the main (GUI) thread.
#pragma once

#include "KxControl.h"

#include <climits>

class KxLevelMeterPic : public KxControl {
public:
    static constexpr unsigned kNoSegment = UINT_MAX;

    // The strip becomes the view's background bitmap; level may be null (silence).
    KxLevelMeterPic(CRect size, CControlListener* listener, int tag, KxFrame* frame, CBitmap* strip,
                    unsigned segments, float* level);

    void draw(CDrawContext* context) override;
    // Every idle, visible or not.
    void update(CDrawContext* context) override;
    // The level source's current peak, and its reset.
    virtual float getMaxValue();
    virtual void resetMaxValue();
    // The segment of square-root value t, held inside the strip.
    unsigned segmentOf(float t) const;

    unsigned lastSegment = kNoSegment;
    unsigned segments;
    unsigned unitySegment;
    float peak = 0.0f;
    float current = 0.0f;
    float* levelPtr;
    bool horizontal = false;
    CPoint stripOffset;
};
