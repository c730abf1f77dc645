/*
 * Animates a set of brushes and piles their dots up in one alpha buffer, which drawing only copies
 * out. A tick advances the counter, moves the brushes, applies the changes due at that count and
 * stamps the result. The counter and nexttrig are static, so the ticks of several views advance
 * them together, and a change due at a count reaches only the brushes of the view whose tick got
 * there.
 */
#include "KxAIView.h"

#include "KxAlphaMaps.h"
#include "KxRandStart.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

// A colour byte from a draw: 0 .. 254.
unsigned char colourOf(int d) {
    // The factor is 127 / 2^31, so the ends of the int range land on 0 and 254 and a draw of 0
    // gives 127.
    return static_cast<unsigned char>(static_cast<int>(static_cast<float>(d) * 5.9138983e-8f + 127.0f));
}

// A modulator of a random kind (a fixed run or one that triggers) at a random
// rate of 0.002 .. 0.003: two draws.
std::unique_ptr<KxGenericModulator> randomModulator() {
    const bool triggers = kxUnitDraw(kxAdvanceRandStart()) <= 0.5f;
    const float rate = static_cast<float>(kxAdvanceRandStart()) * 2.3283065e-13f + 0.0025f;
    if (triggers) return std::make_unique<KxRunModulator2>(rate);
    return std::make_unique<KxRunModulator>(rate);
}

void triggerAll(const std::vector<std::unique_ptr<KxGenericModulator>>& modulators) {
    for (const auto& m : modulators) m->trigger();
}

} // namespace

KxAIView::KxAIView(CRect size, CControlListener* listener, int tag, KxFrame* frame)
    : KxControl(size, listener, tag, frame, nullptr),
      buffer(new KxBufferAlpha(static_cast<int>(size.getWidth()), static_cast<int>(size.getHeight()), frame)) {
    buffer->clearAlpha();
    buffer->setFillColor(kBrightBlue, 50);
    buffer->setFillColorRight(kBrightBlue, 50);
    buffer->fillType = 1;
    setMouseEnabled(false);
    for (KxBrush& brush : brushes) {
        auto xModulator = randomModulator();
        auto yModulator = randomModulator();
        brush.xModulators.push_back(std::move(xModulator));
        brush.yModulators.push_back(std::move(yModulator));
    }
}

KxAIView::~KxAIView() { delete buffer; }

void KxAIView::update(CDrawContext*) {
    for (int i = 0; i < 5; ++i) tick();
}

void KxAIView::tick() {
    // The counter wraps instead of overflowing after years of animation.
    count = count == std::numeric_limits<int>::max() ? 1 : count + 1;
    for (KxBrush& brush : brushes) brush.tick();
    // nexttrig is a modulus, not a delay: if the reshuffle at count 50 sets it to 60, the next one
    // comes ten steps later. The test against 0 keeps the modulo from dividing by zero.
    if (nexttrig > 0 && count % nexttrig == 0) reshuffle();
    if (count % 213 == 0) retrigger();
    if (count % 77 == 0) jumpOrTrigger();
    stamp();
}

void KxAIView::reshuffle() {
    // The factor is 15 / 2^31, giving a modulus of 40 .. 70.
    nexttrig = static_cast<int>(static_cast<float>(kxAdvanceRandStart()) * 6.9849193e-9f + 55.0f);
    for (KxBrush& brush : brushes) {
        // Blue is left alone here; retrigger draws it, every 213 counts.
        brush.color.red = colourOf(kxAdvanceRandStart());
        brush.color.green = colourOf(kxAdvanceRandStart());
        brush.x = kxUnitDraw(kxAdvanceRandStart());
        brush.y = kxUnitDraw(kxAdvanceRandStart());
    }
}

void KxAIView::retrigger() {
    for (KxBrush& brush : brushes) {
        brush.color.blue = colourOf(kxAdvanceRandStart());
        triggerAll(brush.xModulators);
    }
}

void KxAIView::jumpOrTrigger() {
    int d[6];
    // All six are drawn before any branch, so the early return uses them up too; drawing them
    // later would shift the random choices that follow.
    for (int& v : d) v = kxAdvanceRandStart();
    if (kxUnitDraw(d[4]) <= 0.4f) {
        for (KxBrush& brush : brushes) triggerAll(brush.yModulators);
        return;
    }
    // Either all dots meet at one point or they split into two groups.
    const bool onePoint = kxUnitDraw(d[5]) <= 0.7f;
    for (int i = 0; i < kBrushes; ++i) {
        KxBrush& brush = brushes[i];
        triggerAll(brush.yModulators);
        // The result lies 100 .. 250 above count, so no reshuffle comes before count reaches it:
        // at count 154 a draw of 0 gives 154 + 75 + 100 = 329. Each brush overwrites it and the
        // last one stands. The sum is 64-bit because count may be near the int limit.
        const int64_t next = static_cast<int64_t>(count) +
                             static_cast<int>(static_cast<float>(kxAdvanceRandStart()) * 3.4924597e-8f + 75.0f) + 100;
        nexttrig = static_cast<int>(std::min<int64_t>(next, std::numeric_limits<int>::max()));
        // In a split, brush 4 goes to (d[0], d[1]) and brush 5 to (d[2], d[3]).
        const bool second = onePoint || i % 2 == 1;
        brush.x = kxUnitDraw(second ? d[2] : d[0]);
        brush.y = kxUnitDraw(second ? d[3] : d[1]);
    }
}

void KxAIView::stamp() {
    const auto w = static_cast<float>(size.getWidth()), h = static_cast<float>(size.getHeight());
    // With all dots at column 120 both ends become 120, and the darkening below is skipped for
    // that step.
    int minX = 400, maxX = 0;
    for (const KxBrush& brush : brushes) {
        const auto px = static_cast<int>(w * brush.x), py = static_cast<int>(h * brush.y);
        buffer->drawAlphaMap(brush.color, px, py, s_AlphaMap, 14);
        minX = std::min(minX, px);
        maxX = std::max(maxX, px);
    }
    // Old dots in the columns the dots span darken once more; the premultiply
    // is cut to the picture's own columns.
    if (buffer->height != 0 && minX < maxX) buffer->premult(minX, maxX);
}

void KxAIView::draw(CDrawContext* context) { drawRect(context, size); }

void KxAIView::drawRect(CDrawContext* context, const CRect& area) {
    if (isVisible()) buffer->blitTo(context, size, area, false);
    setDirty(false);
}

void KxAIView::setViewSize(CRect r) {
    const int w = static_cast<int>(r.getWidth()), h = static_cast<int>(r.getHeight());
    if (w == static_cast<int>(size.getWidth()) && h == static_cast<int>(size.getHeight())) return;
    buffer->resizePicture(w, h, frame);
    buffer->clearAlpha();
}
