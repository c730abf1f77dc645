/*
 * Paints a waveform picture into an offscreen context that it keeps between calls. Each preDraw()
 * sizes that context, repaints the background and selection, traces the samples column by column,
 * and finally lays the two pictures on top. The owner reads the result from offscreen, which is
 * null after a call with an empty rectangle.
 */
#include "KxAudioDraw.h"

#include "CBitmap.h"
#include "COffscreenContext.h"
#include "KxFrame.h"
#include "KxWaveColumns.h"

#include <algorithm>
#include <cmath>

KxAudioDraw::KxAudioDraw(CColor background, CColor selection, CColor line)
    : backColor(background), selectionColor(selection), lineColor(line)
{
}

KxAudioDraw::~KxAudioDraw()
{
    delete offscreen;
}

void KxAudioDraw::preDraw(CRect rect, float* samples, unsigned long count, KxFrame* frame, CBitmap* windowBitmap,
                          int selStart, int selEnd, CBitmap* overlay)
{
    const long w = static_cast<long>(rect.getWidth());
    const long h = static_cast<long>(rect.getHeight());
    if (w <= 0 || h <= 0) {
        delete offscreen;
        offscreen = nullptr;
        return;
    }
    // A context of the right size is reused; only a change of size makes a new one.
    if (offscreen != nullptr && (offscreen->getWidth() != w || offscreen->getHeight() != h)) {
        delete offscreen;
        offscreen = nullptr;
    }
    if (offscreen == nullptr)
        offscreen = new COffscreenContext(frame, w, h, backColor);
    COffscreenContext* ctx = offscreen;

    if (selStart < 0) {
        ctx->setFillColor(backColor);
        ctx->fillRect(CRect(0, 0, w, h));
    } else {
        ctx->setFillColor(backColor);
        if (selStart > 0)
            ctx->fillRect(CRect(0, 0, selStart, h));
        if (w > selEnd)
            ctx->fillRect(CRect(selEnd, 0, w, h));
        ctx->setFillColor(selectionColor);
        ctx->fillRect(CRect(selStart, 0, selEnd, h));
    }

    if (samples != nullptr && count > 0) {
        ctx->setFrameColor(lineColor);
        ctx->setLineWidth(1);
        const float s = static_cast<float>(count) / static_cast<float>(w);
        // Scan step for wide columns: 1020 samples per pixel give a step of 26.
        const unsigned long k = static_cast<unsigned long>(0.02f * s) + 6;
        ctx->moveTo(CPoint(0, h / 2));
        float a = 0.0f;
        for (long x = 0; x < w; ++x, a += s) {
            const unsigned long from = static_cast<unsigned long>(a);
            const unsigned long to = static_cast<unsigned long>(a + s);
            float v = 0.0f;
            // a grows by repeated float addition, so the column's end is checked against count
            // before reading; a column that reaches it stays at the middle line.
            if (a + s < static_cast<float>(count) && to <= count) {
                // A column narrower than the scan step reads every sample it covers,
                // so a few samples per pixel still show each pixel's extreme.
                const unsigned long step = to - from < k ? 1 : k;
                float high = 0.0f;
                float low = 0.0f;
                kxColumnExtremes(samples, from, to, step, high, low);
                v = kxColumnPeak(high, low);
            }
            // Zero lands on the middle and y is flipped when drawn, so positive peaks point up:
            // with h = 100, a peak of 0.5 gives 75 and is drawn at 25.
            const long y = std::clamp(static_cast<long>(static_cast<float>(h) * (0.5f * std::clamp(v, -1.0f, 1.0f) + 0.5f)),
                                      0L, h);
            ctx->lineTo(CPoint(x, h - y));
            kxFinishColumn(ctx, x, y, h / 2, s);
        }
    }

    if (windowBitmap != nullptr && selEnd >= 0)
        windowBitmap->draw(ctx, CRect(selStart + 4, 0, selEnd - 4, h));
    if (overlay != nullptr)
        overlay->draw(ctx, CRect(0, 0, w, h));
}
