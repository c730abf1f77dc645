// Renders a block of samples as a waveform (one column per pixel, with an
// optional highlighted range and overlay pictures) into an offscreen image
// that the owning view copies to the screen. A plain member of the sample
// views; everything here runs on the main (GUI) thread.
#pragma once

#include "CDrawContext.h"

class CBitmap;
class COffscreenContext;
class KxFrame;

class KxAudioDraw {
public:
    KxAudioDraw(CColor background, CColor selection, CColor line);
    ~KxAudioDraw();
    KxAudioDraw(const KxAudioDraw&) = delete;
    KxAudioDraw& operator=(const KxAudioDraw&) = delete;

    // [main thread] Redraws the image at rect's size (offscreen coordinates from
    // 0, 0): background, the selection selStart..selEnd (none when selStart < 0),
    // count samples (none when samples is null), the window picture over the
    // selection and the overlay over everything. Non-finite samples count as 0.
    void preDraw(CRect rect, float* samples, unsigned long count, KxFrame* frame, CBitmap* windowBitmap,
                 int selStart, int selEnd, CBitmap* overlay);

    COffscreenContext* offscreen = nullptr; // owned; null until the first preDraw of a positive size
    CColor backColor;
    CColor selectionColor;
    CColor lineColor;
};
