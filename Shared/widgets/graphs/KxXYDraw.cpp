/*
 * Each update of a visible view with a buffer marks it dirty, but the fading inside runs on its
 * own slower clock. The fade amount is read at the moment of fading, so the owner can change it at
 * any time.
 */
#include "KxXYDraw.h"

#include "KxRawBlit.h"
#include "KxTextFormat.h"

KxXYDraw::KxXYDraw(CRect size, CControlListener* listener, int tag, KxFrame* frame)
    : KxControl(size, listener, tag, frame), lastFadeTime(getCurrentMilliSecond()) {}

// The pointers are kept as they are and must stay valid while bound. A null buffer stops both
// update and draw; a null amount stops only the fading.
void KxXYDraw::initalize(KxRawBlit* buffer, CColor* colour_, float* fadeAmount_, bool circle) {
    pixelBuffer = buffer;
    colour = colour_;
    fadeAmount = fadeAmount_;
    circleFade = circle;
}

void KxXYDraw::update(CDrawContext*) {
    if (!isVisible() || pixelBuffer == nullptr) return;
    const std::uint64_t now = getCurrentMilliSecond();
    // A clock set back counts as a whole interval gone.
    if (now >= lastFadeTime && now - lastFadeTime < kFadeIntervalMs) {
        // The owner may have drawn into the buffer since the last tick, so it is shown between
        // fades too.
        setDirty(true);
        return;
    }
    if (pixelBuffer->pixels != nullptr && fadeAmount != nullptr) {
        const float amount = kxPollBound(fadeAmount);
        if (!circleFade) {
            pixelBuffer->fadeAlphaAway(amount);
        } else {
            pixelBuffer->fadeAlphaAwayCircleOptimization(amount);
            // While the corner still shows something the whole buffer also
            // drops to 25/256 (the scale that 0.1 gives).
            if ((pixelBuffer->pixels[0] & 0xFFu) != 0) pixelBuffer->fadeAlphaAway(0.1f);
        }
    }
    // The interval restarts even when nothing could be faded.
    lastFadeTime = now;
    setDirty(true);
}

void KxXYDraw::draw(CDrawContext* context) {
    if (isVisible() && pixelBuffer != nullptr) {
        CRect view = size;
        pixelBuffer->drawRaw(context, view, CPoint(0, 0), -1);
    }
    setDirty(false);
}
