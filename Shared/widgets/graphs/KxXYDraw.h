// Shows a pixel buffer that its owner draws into (the trail of a moving XY
// point, say) and lets what was drawn fade away: at most every 251 ms every
// byte is scaled by a fade amount the owner keeps, over the whole buffer or
// over an octagon in its middle. The display owns neither the buffer nor the
// amount, and draws nothing but the buffer.
// Everything here runs on the main (GUI) thread.
#pragma once

#include "KxControl.h"

#include <cstdint>

class KxRawBlit;

class KxXYDraw : public KxControl {
public:
    static constexpr std::uint64_t kFadeIntervalMs = 251;

    KxXYDraw(CRect size, CControlListener* listener, int tag, KxFrame* frame);

    // [main thread] The first draw gives the buffer its memory (transparent);
    // later draws copy it into the view.
    void draw(CDrawContext* context) override;
    // Fades the buffer when the interval has passed (never without memory
    // or without an amount), and marks the view dirty.
    void update(CDrawContext* context) override;

    // [main thread] Binds the buffer, a colour (kept, not read), the fade
    // amount (0..1) and whether only the octagon fades.
    void initalize(KxRawBlit* buffer, CColor* colour, float* fadeAmount, bool circle);

    std::uint64_t lastFadeTime;
    KxRawBlit* pixelBuffer = nullptr;
    CColor* colour = nullptr;
    float* fadeAmount = nullptr;
    bool circleFade = false;
};
