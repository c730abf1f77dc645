/*
 * The view polls two bound floats and compares them with the values it last rendered. A tick
 * renders only on a difference, while the draw methods call refresh first, so they can catch up on
 * a change themselves before copying. Rendering records the new values, which is what ends the
 * difference.
 */
#include "KxWaveFormView.h"

#include "KxBoundValue.h"
#include "KxRandStart.h"
#include "KxWaveTables.h"

KxWaveFormView::KxWaveFormView(CRect size, CControlListener* listener, int tag, KxFrame* frame)
    : KxGraphDisplay(size, listener, tag, frame), graph(size) {
    // Filled once here, so the random waveform keeps its steps for the life of the view.
    for (float& v : randomTable) v = static_cast<float>(kxAdvanceRandStart()) * 4.656613e-10f;
}

bool KxWaveFormView::differs() const {
    return (shapeSource != nullptr && !kxSameFloat(kxPollBound(shapeSource), shownShape)) ||
           (typeSource != nullptr && !kxSameFloat(kxPollBound(typeSource), shownType));
}

void KxWaveFormView::updateGraphBuffer() {
    if (!bound()) return;
    // Both values are recorded before the type is checked, so an unknown type counts as shown and
    // is not tried again at every tick.
    shownType = kxPollBound(typeSource);
    shownShape = kxPollBound(shapeSource);
    const float* table = nullptr;
    // The period is one entry shorter than the wave tables, whereas the random table uses all of
    // its entries.
    long length = kWaveTableLength - 1;
    switch (kxTruncInt(shownType)) {
    case 0: table = getSineTable(); break;
    case 1: table = getPureSquare(); break;
    case 2: table = getSawTable(); break;
    case 3: table = getTriTable(); break;
    case 4:
        table = randomTable;
        length = kRandomCount;
        break;
    default: return;
    }
    const long W = static_cast<long>(graph.rect.width());
    if (W <= 0 || graph.values == nullptr) return;
    const float len = static_cast<float>(length);
    // One period covers 0.95 - 0.9 * shape of the width: shape 0 shows about 1.05 periods, shape
    // 0.5 shows 2 and shape 1 shows 20.
    const float increment = len / ((0.95f - 0.9f * shownShape) * static_cast<float>(W));
    float phase = 0.0f;
    for (long x = 0; x < W; ++x) {
        // The wrap keeps a phase equal to the length off the table's end, and
        // a shape outside 0..1 (steps backwards or past a whole table) is
        // held inside it.
        graph.values[x] = table[kxDrawIndex(phase, length)] * 0.5f + 0.5f;
        phase += increment;
        // One subtraction is enough while a step is no longer than the table, which at shape 1
        // means a view of more than about 20 columns.
        if (phase >= len) phase -= len;
        else if (phase < 0.0f) phase += len;
    }
    // The samples were halved and raised by 0.5, so a sample of 0 lies at 0.5, the middle line.
    graph.bufferDrawFillBipolarRaw();
    graph.blit->drawFadingFrame(frameColour, frameWidth);
}

void KxWaveFormView::update(CDrawContext*) {
    if (!isVisible() || !differs()) return;
    updateGraphBuffer();
    setDirty(true);
}

void KxWaveFormView::refresh(CDrawContext* context) {
    if (differs()) {
        // The memory has to exist before update renders, or the picture would have nowhere to go.
        if (graph.blit->pixels == nullptr) graph.blit->draw(context, size, CPoint(0, 0));
        update(context);
    }
    // Reached without memory only when the sources are unchanged; update would then see no
    // difference, so the rendering is called directly.
    if (graph.blit->pixels == nullptr) {
        graph.blit->draw(context, size, CPoint(0, 0));
        updateGraphBuffer();
    }
}

void KxWaveFormView::draw(CDrawContext* context) {
    if (isVisible()) {
        refresh(context);
        if (bound()) graph.blit->draw(context, size, CPoint(0, 0));
    }
    setDirty(false);
}

void KxWaveFormView::drawRect(CDrawContext* context, const CRect& updateRect) {
    if (!checkUpdate(updateRect) || !isVisible()) return;
    refresh(context);
    if (bound()) blitUpdatePart(*graph.blit, context, updateRect);
    setDirty(false);
}

void KxWaveFormView::setViewSize(CRect rect) {
    KxControl::setViewSize(rect);
    graph.setSize(rect);
}

void KxWaveFormView::setColors(CColor background, CColor fill, CColor fill2) {
    graph.setColors(background, fill, fill2);
}
