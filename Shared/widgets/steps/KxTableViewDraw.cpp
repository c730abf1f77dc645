// The table view's drawing modes other than the pixel graph: film-strip steps
// and the standard drawing (background, overlays, bars or polyline, tempo
// grid, bar and beat labels, loop strip and position line).
#include "KxTableView.h"

#include "CBitmap.h"
#include "CDrawContext.h"
#include "KxLIB.h"
#include "KxSyncTypes.h"
#include "KxTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

inline int trunci(float v) { return kxTrunc(v); }

inline CPoint pt(float x, float y) { return CPoint(static_cast<CCoord>(x), static_cast<CCoord>(y)); }

// The labels inside a bar, drawn opaque so that they show (see drawLabels).
const CColor kBeatLabelColor{25, 25, 25, 255};

// A line from a to b, both ends included. A solid one-pixel line along an axis
// colours exactly the pixels of a filled rectangle, which the kit draws in one
// step instead of pixel by pixel.
void straightLine(CDrawContext* context, const CPoint& a, const CPoint& b) {
    // The shortcut needs a solid one-pixel line along an axis; dashed, thicker or slanted lines go
    // to drawLine.
    if (context->getLineWidth() != 1 || context->getLineStyle() != kLineSolid || (a.x != b.x && a.y != b.y)) {
        context->drawLine(a, b);
        return;
    }
    // The rectangle takes the line's colour through the fill colour. It is put back afterwards
    // because callers such as drawBars set their fill once and draw connectors between bars.
    const CColor fill = context->getFillColor();
    context->setFillColor(context->getFrameColor());
    // The right and bottom edges of a filled rectangle are exclusive, hence the + 1. A line from
    // (5, 10) to (5, 2) becomes the rectangle 5, 2, 6, 11, which is one pixel wide and nine high.
    context->fillRect(CRect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1));
    context->setFillColor(fill);
}

} // namespace

// Draws one film-strip frame per step, then the connectors between neighbouring levels. The caller
// must have ruled out an empty table, as the cell width is divided by the step count. Cells have a
// whole width: 200 pixels for 16 steps give 12 each and leave 8 unused at the right. Frames are
// taken to be as wide as a cell in a horizontal strip and as tall as the view in a vertical one.
void KxTableView::drawSteps(CDrawContext* context) {
    const unsigned long n = table->size;
    const long w = static_cast<long>(size.width()) / static_cast<long>(n);
    const long frameSize = horizontalStrip ? w : static_cast<long>(size.height());
    context->setFrameColor(connectorColor);
    const unsigned f = tableFlags();
    const float range = std::fabs(table->max - table->min);
    const bool integerSteps = (f & kIntegerSteps) && range > 1.0f;
    // With 0 as the first argument, max yields 0 for a negative position and for NaN, neither of
    // which could be converted to an unsigned step.
    const unsigned long position = static_cast<unsigned long>(std::max(0.0f, table->readPos.load()));
    const float B = static_cast<float>(graphRect.bottom);
    const float H = static_cast<float>(graphRect.height());
    float previous = 0.0f;
    for (unsigned long i = 0; i < n; ++i) {
        const CRect cell(size.left + static_cast<CCoord>(i * w), size.top, size.left + static_cast<CCoord>((i + 1) * w),
                         size.bottom);
        const float v = table->getValueRelative(i);
        // An integer step uses its distance from the minimum as the frame number. Other values
        // spread over the frames: with 16 frames, 0.5 gives trunc(7.5) = 7 and 1.0 gives the last
        // frame, 15.
        const long frameIndex = integerSteps ? trunci(table->peekValue(i) - table->min)
                                             : trunci(static_cast<float>(frameCount - 1) * v);
        CBitmap* bitmap = (i == position && currentStepBitmap != nullptr) ? currentStepBitmap : stepBitmap;
        const CPoint offset = horizontalStrip ? CPoint(static_cast<CCoord>(frameIndex * frameSize), 0)
                                              : CPoint(0, static_cast<CCoord>(frameIndex * frameSize));
        if (getTransparency()) bitmap->drawTransparent(context, cell, offset);
        else bitmap->draw(context, cell, offset);
        if ((f & kConnectors) && !integerSteps && i > 0) {
            // Rows count downwards, so the higher value has the smaller row. With B and H at 100,
            // a step from 0.5 to 1 gives pr = 50 and cr = 100 - 99 = 1, and the line runs from row
            // 1 to row 52 in the last column of the previous cell. Equal rows draw nothing.
            int pr = trunci(B - static_cast<float>(trunci(H * previous)));
            // A previous value of 0 would land on the bottom edge itself, which is outside the
            // graph, so it moves up to the last row.
            if (!(pr < static_cast<int>(B))) pr = static_cast<int>(B) - 1;
            const int cr = trunci(B - static_cast<float>(trunci((H - 1.0f) * v)));
            const float x = static_cast<float>(cell.left) - 1.0f;
            if (pr < cr) straightLine(context, pt(x, static_cast<float>(pr + 1)), pt(x, static_cast<float>(cr + 1)));
            else if (pr > cr) straightLine(context, pt(x, static_cast<float>(cr)), pt(x, static_cast<float>(pr + 2)));
        }
        previous = v;
    }
    // Level lines of integer steps; the look-up must hold every level (|max - min| < count).
    if (integerSteps && levelLookup != nullptr && levelLookup->levels != nullptr && (f & kConnectors) &&
        range < static_cast<float>(levelLookup->count)) {
        int previousLevel = 0;
        for (unsigned long i = 0; i < n; ++i) {
            const int index = trunci(table->peekValue(i) - table->min);
            // A value outside the look-up counts as level 0 instead of reading past the array;
            // levels are pixels above the bottom edge.
            const int level = (index >= 0 && index < levelLookup->count) ? levelLookup->levels[index] : 0;
            if (i > 0) {
                const float x = static_cast<float>(size.left) - 1.0f + static_cast<float>(i * w);
                straightLine(context, pt(x, B - static_cast<float>(previousLevel) + 1.0f),
                             pt(x, B - static_cast<float>(level) + 1.0f));
            }
            previousLevel = level;
        }
    }
}

// Paints from back to front: background, box, level lines and reference curve, then the steps,
// then grid, labels, loop strip and position line. Moving a part changes what covers it.
void KxTableView::drawStandard(CDrawContext* context) {
    const unsigned f = tableFlags();
    const float L = static_cast<float>(graphRect.left), R = static_cast<float>(graphRect.right);
    const float T = static_cast<float>(graphRect.top), B = static_cast<float>(graphRect.bottom);
    const float W = R - L, H = B - T;
    // Zoom stretches the values and the offset picks the part shown. With H = 100, verticalZoom
    // 0.2 and verticalPosition 0.5, scale is 200 and offset -50, so 0.25 lands at the bottom and
    // 0.75 at the top. Without zoom they are H and 0.
    const float scale = (1.0f + 5.0f * verticalZoom) * H;
    const float offset = -5.0f * verticalZoom * H * (1.0f - verticalPosition);
    const float range = std::fabs(table->max - table->min);
    context->setLineStyle(kLineSolid);
    context->setLineWidth(1);

    if (!(f & kNoBackground)) {
        context->setFillColor(backgroundColor);
        if (backgroundBitmap != nullptr) backgroundBitmap->draw(context, size, CPoint(0, 0));
        else context->fillRect(CRect(size.left + 1, size.top + 1, size.right, size.bottom));
    }
    if ((f & kBox) && !boxRect.isEmpty()) {
        context->drawRect(boxRect, kDrawStroked);
        // Rounded down to a whole row so that the box's middle line stays sharp when the height is
        // odd.
        const CCoord middle = std::floor((boxRect.top + boxRect.bottom) / 2);
        straightLine(context, CPoint(boxRect.left + 1, middle), CPoint(boxRect.right - 1, middle));
    }
    auto levelLine = [&](float z) {
        context->setFrameColor(gridColor);
        // clip01 also covers a table whose minimum equals its maximum: the division by a zero
        // range then gives NaN or an infinity, which ends up at the bottom or top of the range.
        const float y = static_cast<float>(trunci(B + offset - clip01(z) * H));
        straightLine(context, pt(L, y), pt(R, y));
    };
    if (showZeroLine) levelLine(-table->min / range);
    if (showDefaultLine) levelLine((table->defaultValue - table->min) / range);
    if (referenceTable != nullptr && referenceTable->size > 0 && W > 0) {
        const float count = static_cast<float>(referenceTable->size);
        // Just whole steps count as visible. With 32 steps, horizontalZoom 0.5 and
        // horizontalPosition 0.5, 16 steps show, starting at step 8; over 160 columns each column
        // advances a tenth of a step.
        const float visible = (1.0f - horizontalZoom) * count;
        const float first = (count - std::trunc(visible)) * horizontalPosition;
        context->setFrameColor(gridColor);
        context->moveTo(pt(L, static_cast<float>(trunci(B + offset - referenceTable->getValueRelative(first) * H))));
        for (int k = 0; k < static_cast<int>(W); ++k) {
            const float p = first + static_cast<float>(k) * std::trunc(visible) / W;
            const float y = std::clamp(static_cast<float>(trunci(referenceTable->getValueRelative(p) * scale + offset)), 0.0f, H);
            context->lineTo(pt(L + static_cast<float>(k), B - y));
        }
    }
    // These settings serve the polyline; drawBars replaces both before it draws.
    context->setLineWidth(2);
    context->setFrameColor(barColor);
    // Stays -1 in bar mode, where highlighting recolours the current bar instead of drawing a
    // position line.
    int markerColumn = -1;
    if (!(f & kPolyline)) drawBars(context, f, L, B, H, W);
    else markerColumn = drawPolyline(context, f, L, B, H, W, scale, offset);
    context->setLineWidth(1);
    context->setFrameColor(gridColor);
    if (f & kGapBars) drawTempoGrid(context, L, T, R, B, W);
    if ((f & kLabels) && !labelRect.isEmpty()) drawLabels(context, L, R, W);
    if ((f & kLoopStrip) && !loopRect.isEmpty()) {
        const float Wl = static_cast<float>(loopRect.width());
        const float n = static_cast<float>(table->size);
        context->setFillColor(markerColor);
        // Loop points are scaled from steps to pixels: in a strip of 160 pixels for 16 steps, a
        // loop from 4 to 8 fills pixels 40 to 80.
        context->fillRect(CRect(loopRect.left + trunci(table->loopStart * Wl / n), loopRect.top,
                                loopRect.left + trunci(Wl * table->loopEnd / n), loopRect.bottom));
    }
    if (markerColumn >= 0) {
        float x = static_cast<float>(markerColumn);
        // At position 0 the first two columns both lie within one column's step of it, and
        // drawPolyline keeps the later match. This brings the line back to the left edge.
        if (markerColumn == static_cast<int>(L) + 1 && table->readPos.load() == 0.0f) x = L;
        context->setFrameColor(markerColor);
        straightLine(context, pt(x, T + 1.0f), pt(x, B - 1.0f));
    }
}

// Draws one bar per step, with optional connectors and separators. Bars rise from the bottom edge
// or, in bipolar mode, extend from the middle row; the bar bitmap and the connectors apply to the
// first kind alone.
void KxTableView::drawBars(CDrawContext* context, unsigned f, float L, float B, float H, float W) {
    const long n = static_cast<long>(table->size);
    context->setFrameColor(gridColor);
    context->setLineWidth(1);
    if (f & kDashedLines) {
        context->setFillColor(backgroundColor);
        // The dash style reaches the connectors and separators, because straightLine passes lines
        // that are not solid on to drawLine.
        context->setLineStyle(kLineOnOffDash);
    } else {
        context->setLineStyle(kLineSolid);
    }
    context->setFillColor(barColor);
    const long w = static_cast<long>(W);
    // b + g is the distance between bar starts, and a filled bar covers b + 1 pixels. For 160
    // pixels and 16 steps, gap mode gives b = 130 / 16 = 8 and g = 2: nine filled pixels and one
    // free. Otherwise b = 9 and g = 1, and the bars touch. Both start ten pixels apart.
    long b, g;
    if (f & kGapBars) {
        b = (w - 2 * n + 2) / n;
        g = 2;
    } else {
        b = w / n - 1;
        g = 1;
    }
    context->setFrameColor(connectorColor);
    const long position = static_cast<long>(std::max(0.0f, table->readPos.load()));
    float previousTop = B;
    for (long i = 0; i < n; ++i) {
        const float x = L + 1.0f + static_cast<float>(i * (b + g));
        const float v = table->getValueRelative(static_cast<unsigned long>(i));
        // With highlighting the current step keeps barColor and the others turn to markerColor;
        // without it barColor, set before the loop, serves them all.
        if (f & kHighlight) context->setFillColor(i == position ? barColor : markerColor);
        // Scaling by H - 1 leaves the top row free at full value. Heights are cut to whole pixels,
        // so a very small value gives 0 and no bar.
        const float h = static_cast<float>(trunci(v * (H - 1.0f)));
        if (!(f & kBipolar)) {
            if (h != 0.0f) {
                if (barBitmap != nullptr) {
                    const CRect bar(x, B - h, x + static_cast<float>(b), B);
                    if (f & kTransparentBars) barBitmap->drawTransparent(context, bar, CPoint(0, 0));
                    else barBitmap->draw(context, bar, CPoint(0, 0));
                } else {
                    context->fillRect(CRect(x, B - h, x + static_cast<float>(b) + 1.0f, B));
                }
            }
            // Joins the previous bar's top to this one at this bar's left edge; the first bar has
            // no predecessor to join.
            if ((f & kConnectors) && i > 0) straightLine(context, pt(x, previousTop), pt(x, B - h));
            previousTop = B - h;
        } else {
            // With H = 101 the middle lies 50 rows above the bottom. A value of 0.5 gives h = 50
            // and an empty bar, 0.75 gives h = 75 and fills the 25 rows above the middle, and
            // lower values fill downwards from it.
            const float middle = B - static_cast<float>(static_cast<long>(H) / 2);
            const float top = std::min(middle, B - h), bottom = std::max(middle, B - h);
            context->fillRect(CRect(x, top, x + static_cast<float>(b) + 1.0f, bottom));
        }
    }
    if (f & kSeparators) {
        context->setFrameColor(gridColor);
        const float T = static_cast<float>(graphRect.top);
        for (long k = 0; k < n; ++k) {
            // This is the last filled column of bar k, so separators must come after the bars or
            // be painted over.
            const float x = L + static_cast<float>(b + 1 + k * (b + g));
            straightLine(context, pt(x, T + 1.0f), pt(x, B));
        }
    }
}

// Draws the values as one line, sampled once per pixel column, and returns the column of the read
// position. The result is -1 without highlighting or when the position is outside the visible
// steps.
int KxTableView::drawPolyline(CDrawContext* context, unsigned f, float L, float B, float H, float W, float scale,
                              float offset) {
    const float n = static_cast<float>(table->size);
    const float visible = (1.0f - horizontalZoom) * n;
    const float first = (n - std::trunc(visible)) * horizontalPosition;
    const float step = W > 0 ? std::trunc(visible) / W : 0.0f;
    const float position = table->readPos.load();
    int marker = -1;
    context->moveTo(pt(L, static_cast<float>(trunci(B + offset - table->getValueRelative(first) * H))));
    // Columns at the height of both neighbours lie inside a straight run: the pen
    // goes from the run's first column to its last in one line, the same pixels.
    const int columns = static_cast<int>(W);
    auto rowAt = [&](float at) {
        return std::clamp(static_cast<float>(trunci(table->getValueRelative(at) * scale + offset)), 0.0f, H);
    };
    float p = first;
    float y = columns > 0 ? rowAt(p) : 0.0f;
    // Heights are clamped to 0..H, so -1 equals none of them. Used as the neighbour before the
    // first and after the last column, it forces a pen stop at both ends of the line.
    float previousY = -1.0f;
    for (int k = 0; k < columns; ++k) {
        const int x = static_cast<int>(L) + k;
        const float nextP = p + step;
        const float nextY = k + 1 < columns ? rowAt(nextP) : -1.0f;
        // Several neighbouring columns can lie within one step of the position; the last one wins.
        if ((f & kHighlight) && std::fabs(position - p) <= step) marker = x;
        if ((f & kDropLines) || y != previousY || y != nextY) context->lineTo(pt(static_cast<float>(x), B - y));
        // Drop lines need a stop in each column, so the shortcut for straight runs is off in this
        // mode. After the stroke to the bottom the pen returns to the curve, or the next segment
        // would start from the bottom edge.
        if (f & kDropLines) {
            context->lineTo(pt(static_cast<float>(x), B));
            context->moveTo(pt(static_cast<float>(x), B - y));
        }
        previousY = y;
        y = nextY;
        p = nextP;
    }
    return marker;
}

void KxTableView::drawTempoGrid(CDrawContext* context, float L, float T, float R, float B, float W) {
    const float beats = table->lengthInBeats;
    const float visibleBeats = (1.0f - horizontalZoom) * beats;
    // Written as negations so that NaN is refused along with zero and negative sizes, before both
    // values are used in divisions.
    if (!(visibleBeats > 0.0f) || !(W > 0.0f)) return;
    const float offsetBeats = (beats - visibleBeats) * horizontalPosition;
    const double* sync = getSyncValues();
    float d = static_cast<float>(sync[0]);
    // Takes the first length, from index 7 down, whose lines are at least 16 pixels apart. One
    // beat over 320 pixels showing 16 beats gives 20 and qualifies. If none does, entry 0 stays.
    for (int index = 7; index >= 1; --index) {
        const float length = static_cast<float>(sync[index]);
        if (length * W / visibleBeats >= 16.0f) {
            d = length;
            break;
        }
    }
    const float spacing = W * d / visibleBeats;
    const float r = offsetBeats / d;
    // The first line is the next grid point to the right of the left edge. Scrolled by 2.25 beats
    // with a one-beat grid, the fraction 0.25 is already past, so at 20 pixels per beat the line
    // falls 15 pixels in.
    float x = L + ((1.0f - r) + std::trunc(r)) * spacing;
    // Lines closer than 8 pixels are thinned by doubling the distance, so 3 becomes 6 and then 12.
    // A spacing of 0 starts from 1, since doubling 0 would never end.
    float advance = spacing > 0.0f ? spacing : 1.0f;
    while (advance < 8.0f) advance *= 2.0f;
    for (; x < R; x += advance) {
        // Just the drawn column is cut to a whole pixel; x keeps its fraction, so rounding errors
        // do not add up across the grid.
        const float column = std::trunc(x);
        straightLine(context, pt(column, T), pt(column, B));
    }
}

void KxTableView::drawLabels(CDrawContext* context, float L, float R, float W) {
    context->setFillColor(KxLIB::getKxColor(kKxColour10));
    context->fillRect(labelRect);
    const float beats = table->lengthInBeats;
    const float visibleBeats = (1.0f - horizontalZoom) * beats;
    if (visibleBeats > 0.0f && W > 0.0f) {
        const float offsetBeats = (beats - visibleBeats) * horizontalPosition;
        const float beatWidth = W / visibleBeats;
        int k = trunci(offsetBeats);
        // This works out as L minus the scrolled-off part of beat k, so the loop starts with the
        // beat that spans the left edge. Scrolled by 5.5 beats at 20 pixels per beat, k is 5 and x
        // is L - 10.
        float x = L - beatWidth + ((1.0f - offsetBeats) + std::trunc(offsetBeats)) * beatWidth;
        if (font != nullptr) context->setFont(font, fontSize);
        const CCoord stripLeft = labelRect.left, stripRight = labelRect.right;
        char text[32];
        for (; x < R; x += beatWidth, ++k) {
            CRect r(std::trunc(x) - 3, labelRect.top, std::trunc(x) + 16, labelRect.bottom);
            // A label too far out at the left is dropped; one that sticks out less is pushed back
            // inside the strip below, so its text is not cut off.
            if (!(r.left > stripLeft - 15)) continue;
            if (r.left < stripLeft) r.offset(stripLeft - r.left, 0);
            if (r.right > stripRight) r.offset(stripRight - r.right, 0);
            // Bars have four beats and k counts from 0: k = 8 starts bar 3 and shows "3", while k
            // = 5 is the second beat of bar 2. That beat reads "2.2" above 30 pixels per beat, "2"
            // above 20, and is left out when narrower.
            const bool barStart = k % 4 == 0;
            text[0] = 0;
            if (barStart) {
                std::snprintf(text, sizeof text, "%d", k / 4 + 1);
            } else if (beatWidth > 30.0f) {
                std::snprintf(text, sizeof text, "%d.%d", k / 4 + 1, k % 4 + 1);
            } else if (beatWidth > 20.0f) {
                std::snprintf(text, sizeof text, "%d", k % 4 + 1);
            }
            if (text[0] == 0) continue;
            context->setFontColor(barStart ? kBlackCColor : kBeatLabelColor);
            context->drawString(text, r, false, kLeftText);
        }
    }
    context->setFrameColor(kBlackCColor);
    // The frame comes last so that label text touching the border does not cover it.
    context->frameRect(labelRect);
}
