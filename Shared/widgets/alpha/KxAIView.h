// A decorative, self-animating control: sixteen coloured round dots wander
// over a picture that is never cleared, so they leave trails that darken step
// by step. Now and then the dots get new colours and places, their modulators
// new rates, or they all jump to one or two common points. Every random
// choice comes from the library's shared generator, and the step counters are
// shared too, so all views animate from one sequence. No input, no value.
#pragma once

#include "KxBrush.h"
#include "KxBufferAlpha.h"
#include "KxControl.h"

class KxAIView : public KxControl {
public:
    static constexpr int kBrushes = 16;

    // [main thread] A cleared picture of the control's size and sixteen
    // brushes at (0, 0), each with an x and a y modulator of a random kind
    // and rate (four draws per brush); mouse input off. Allocates.
    KxAIView(CRect size, CControlListener* listener, int tag, KxFrame* frame);
    // [main thread] Deletes the renderer and the brushes' modulators.
    ~KxAIView() override;
    KxAIView(const KxAIView&) = delete;
    KxAIView& operator=(const KxAIView&) = delete;

    // [main thread] Five animation steps; the view does not mark itself
    // dirty. No allocation.
    void update(CDrawContext* context) override;
    // [main thread] One animation step: move, reshuffle, retrigger or jump,
    // stamp every dot and darken the columns they span. No allocation.
    void tick();
    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& area) override;
    // [main thread] Sizes and clears the picture only; the control keeps its
    // rectangle. Allocates.
    void setViewSize(CRect size) override;

    // Shared by every view of the process: the step counter and the step
    // modulus at which the dots are reshuffled.
    static inline int count = 0;
    static inline int nexttrig = 50;

    KxBufferAlpha* buffer;
    KxBrush brushes[kBrushes];

private:
    void reshuffle();
    void retrigger();
    void jumpOrTrigger();
    void stamp();
};
