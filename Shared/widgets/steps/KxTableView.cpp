/*
 * Lays out a step-table view, polls the engine's table for changes and picks the drawing mode.
 * setViewSize cuts the label and loop strips out of the view according to the table's flags, so
 * setTable runs it again, as does update when the layout bit flips. update compares position,
 * glide, y change and mirrored values with what was last seen and marks the view dirty. draw then
 * holds bit 1 of the flag word while it reads the steps. In pixel graph mode the picture lives in
 * the renderer's blit: updateGraphBuffer rebuilds it, while draw and drawRect copy it to the
 * screen.
 */
#include "KxTableView.h"

#include "CBitmap.h"
#include "KxTable.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

float clip01(float v) {
    // The negated comparison is what turns NaN into 0; written as v <= 0, NaN would fall through
    // and be returned.
    if (!(v > 0.0f)) return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

KxTableView::KxTableView(CRect r, CControlListener* l, int t, KxFrame* f, bool toggle)
    : KxControl(r, l, t, f, nullptr), renderer(r), graphRect(r), layoutToggle(toggle) {
    setDirty(true);
    KxTableView::setViewSize(r);
}

// The table being edited is not deleted here: it belongs to the engine.
KxTableView::~KxTableView() {
    for (KxControl*& child : children) {
        delete child;
        child = nullptr;
    }
    delete snapshotTable;
}

unsigned KxTableView::tableFlags() const { return table != nullptr ? table->flags.load(std::memory_order_relaxed) : 0u; }

// The table must be stored before the layout runs, because setViewSize reads the strips to reserve
// from its flags.
void KxTableView::setTable(KxTable* t) {
    table = t;
    setViewSize(size);
    if (t != nullptr && (tableFlags() & kMirror)) valueMirror.resize(t->size);
}

void KxTableView::setColors(CColor line, CColor background, CColor fill) {
    if (line == renderer.lineColor && background == renderer.backColor && fill == renderer.fillColor) return;
    renderer.setColors(line, background, fill);
}

void KxTableView::setViewSize(CRect r) {
    KxControl::setViewSize(r);
    graphRect = size;
    labelRect = CRect();
    boxRect = CRect();
    loopRect = CRect();
    if (table != nullptr) {
        const unsigned f = tableFlags();
        if (f & kLabels) {
            labelRect = size;
            labelRect.bottom = labelRect.top + 8;
            graphRect.top += 8;
            if (showBox) {
                boxRect = labelRect;
                boxRect.left = graphRect.right + 2;
                boxRect.right = graphRect.right + 12;
            }
        }
        if (f & kLoopStrip) {
            const CCoord strip = table->stripHeight;
            const CCoord oldBottom = graphRect.bottom;
            graphRect.bottom -= strip;
            loopRect = CRect(std::min(graphRect.left, graphRect.right), graphRect.bottom,
                             std::max(graphRect.left, graphRect.right), oldBottom);
            // A negative stripHeight makes the graph taller instead: with bottom 100 and strip -10
            // the graph ends at 110, and the swap turns the strip from 110..100 into 100..110.
            if (strip < 0) std::swap(loopRect.top, loopRect.bottom);
        }
    }
    renderer.setSize(graphRect);
}

void KxTableView::update(CDrawContext* context) {
    if (!isVisible()) return;
    // layoutToggle holds the inverse of the layout bit last seen, so equality means that the bit
    // has flipped. Inverting it here makes the two differ again until the next flip.
    if (table != nullptr && layoutToggle == ((tableFlags() & kLayoutBit) != 0)) {
        layoutToggle = !layoutToggle;
        setViewSize(size);
    }
    for (KxControl* child : children)
        if (child != nullptr) child->update(context);
    if (table != nullptr) {
        const unsigned f = tableFlags();
        if (f & kHighlight) {
            const float position = table->readPos.load(std::memory_order_relaxed);
            if (position != lastPosition) {
                lastPosition = position;
                if (f & kPixelGraph) updateGraphBuffer();
                setDirty(true);
            }
        }
        if (glideSource != nullptr && kxPollBound(glideSource) != lastGlide) {
            if (f & kPixelGraph) updateGraphBuffer();
            setDirty(true);
        }
        const long yChange = static_cast<long>(table->getYChange());
        if (yChange != lastYChange) {
            lastYChange = yChange;
            setDirty(true);
        }
    }
    updateInfo();
    if (table != nullptr && (tableFlags() & kMirror)) {
        // The table may have been resized, or the mirror flag raised, after setTable sized the
        // mirror; the smaller count keeps both reads in range.
        const std::size_t n = std::min<std::size_t>(table->size, valueMirror.size);
        bool changed = false;
        for (std::size_t i = 0; i < n; ++i) {
            const float a = table->peekValue(i);
            if (valueMirror[i] != a) {
                valueMirror[i] = a;
                changed = true;
            }
        }
        if (changed) setDirty(true);
    }
}

void KxTableView::draw(CDrawContext* context) {
    if (!isVisible() || table == nullptr) return;
    // Bit 1 tells the table's other users that the editor reads it; while the
    // row is being rebuilt (bit 0) the view draws nothing and stays dirty.
    if (!aquirelock()) {
        setDirty(true);
        return;
    }
    if (table->size == 0) {
        // aquirelock has raised bit 1, so this early exit must lower it as well. An empty row must
        // not go further, since the drawing modes divide by the step count.
        table->flags.fetch_and(~KxTable::kViewReading);
        setDirty(true);
        return;
    }
    if (firstDraw) {
        firstDraw = false;
        update(nullptr);
    }
    if (tableFlags() & kPixelGraph) {
        drawAntiAliased(context);
    } else if (stepBitmap != nullptr) {
        drawSteps(context);
    } else {
        drawStandard(context);
    }
    table->flags.fetch_and(~KxTable::kViewReading);
    setDirty(false);
}

void KxTableView::drawAntiAliased(CDrawContext* context) {
    KxRawBlit* blit = renderer.blit;
    if (blit == nullptr) return;
    if (blit->pixels == nullptr) {
        blit->draw(context, graphRect, CPoint(0, 0)); // makes the memory, copies nothing
        // The first blit draw had to come before this: without pixel memory updateGraphBuffer
        // fills the columns but returns before it paints them.
        updateGraphBuffer();
    }
    blit->draw(context, graphRect, CPoint(0, 0));
}

void KxTableView::drawRect(CDrawContext* context, const CRect& updateRect) {
    if (!checkUpdate(updateRect) || !isVisible()) return;
    if (!pixelGraph()) {
        draw(context);
        return;
    }
    KxRawBlit* blit = renderer.blit;
    if (blit == nullptr) return;
    blit->draw(context, graphRect, CPoint(0, 0));
    if (firstDraw) {
        updateGraphBuffer();
        firstDraw = false;
    }
    CRect damaged = updateRect;
    damaged.bound(size);
    if (blit->offscreen == nullptr) {
        blit->draw(context, graphRect, CPoint(0, 0));
        return;
    }
    blit->draw(context, damaged, CPoint(damaged.left - size.left, damaged.top - size.top));
}

void KxTableView::updateGraphBuffer() {
    const float glide = glideSource != nullptr ? kxPollBound(glideSource) : 0.0f;
    // Stored before the early returns, so that update does not take the same glide value for a new
    // change.
    lastGlide = glide;
    if (table == nullptr || renderer.values == nullptr) return;
    const long w = static_cast<long>(graphRect.width());
    const unsigned long n = table->size;
    if (w <= 0 || n == 0) return;
    // Steps get whole pixels: 100 columns for 8 steps give 12 each, and the remaining 4 go to the
    // last step. With glide 0.5 the first 6 columns of a step climb from the previous value
    // towards its own; the first step climbs from 0.
    const long s = w / static_cast<long>(n);
    const long k = static_cast<long>(clip01(glide) * static_cast<float>(s));
    float* columns = renderer.values;
    long c = 0;
    float previous = 0.0f;
    for (unsigned long i = 0; i < n && c < w; ++i) {
        const float v = table->getValueRelative(i);
        for (long j = 0; j < s && c < w; ++j, ++c)
            columns[c] = j < k ? previous + static_cast<float>(j) * (v - previous) / static_cast<float>(k) : v;
        previous = v;
    }
    // The spare columns, and the renderer's one beyond the width, hold the last step.
    for (; c <= w; ++c) columns[c] = previous;
    if (renderer.blit == nullptr || renderer.blit->pixels == nullptr) return;
    if (tableFlags() & kBipolar) renderer.bufferDrawFillBipolarRaw();
    else renderer.bufferDrawFillRaw(0);
}

int KxTableView::getOptimalWidth() {
    const int width = static_cast<int>(size.width());
    if (table == nullptr || table->size == 0) return width;
    const auto n = static_cast<std::uint32_t>(table->size);
    const std::uint32_t a = static_cast<std::uint32_t>(width) - 3u * n + 1u;
    return static_cast<int>(3u * (a + n - 1u - (a % n)) + 2u);
}

// In pixel graph mode draw merely copies stored pixels, so an edit has to rebuild them to become
// visible.
void KxTableView::edited() {
    setDirty(true);
    if (pixelGraph()) updateGraphBuffer();
}
