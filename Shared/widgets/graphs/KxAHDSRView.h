// Displays of an attack-hold-decay-sustain-release shape drawn from five
// values of their owner, one value per pixel column, filled from the bottom
// by a column renderer. KxAHDSRView renders its columns at every draw and
// remembers presses; KxEnvelopeView (KxEnvelopeView.h) renders only when a
// value changed. Neither writes the values it shows.
// Everything here runs on the main (GUI) thread.
#pragma once

#include "KxBufferDraw.h"
#include "KxControl.h"

// How the first and last columns differ between the two displays.
enum class KxAHDSRStyle { kGraph, kEnvelope };

// [main thread] Writes the shape of attack, hold, decay, sustain and release
// (each at 1.0 a fifth of the width; sustain takes what the others leave)
// into columns 0 .. width - 1. Every stage is cut at the width, so values
// above 1, negative or NaN never write past it. Allocates nothing.
void kxAHDSRShape(float* columns, long width, const float values[5], KxAHDSRStyle style);

// What both displays keep: the renderer, the five bound values (the owner
// sets the pointers) and the values last built into the columns.
class KxAHDSRDisplay : public KxControl {
public:
    KxAHDSRDisplay(const CRect& size, CControlListener* listener, int tag, KxFrame* frame)
        : KxControl(size, listener, tag, frame), graph(size) {}

    KxBufferDraw graph;
    float* attack = nullptr;
    float* hold = nullptr;
    float* decay = nullptr;
    float* sustain = nullptr;
    float* release = nullptr;
    float cached[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};

protected:
    // [main thread] All five values are bound.
    bool bound() const;
    // The five bound values as the engine last wrote them.
    void poll(float out[5]) const;
};

class KxAHDSRView : public KxAHDSRDisplay {
public:
    // [main thread] The last argument is not used; the renderer keeps its
    // default colours.
    KxAHDSRView(CRect& size, CControlListener* listener, int tag, KxFrame* frame, bool unused);
    ~KxAHDSRView() override;
    KxAHDSRView(const KxAHDSRView&) = delete;
    KxAHDSRView& operator=(const KxAHDSRView&) = delete;

    // [main thread] Renders the columns and copies them to the view; nothing
    // reaches the screen while a value is unbound.
    void draw(CDrawContext* context) override;
    // A press inside on a visible view with its attack bound is remembered
    // (3); every other press is not handled (2).
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    // Rebuilds the columns when a bound value differs from the one shown.
    void update(CDrawContext* context) override;

    // Re-reads the five values and rebuilds the columns for the view's
    // width (the renderer follows a resized view first).
    void updateBuffer();
    // A kit bitmap of the view's size, kept (and released) by the view.
    void createOffScreen();

    CPoint pressPoint;
    CBitmap* offScreen = nullptr;

private:
    // True when the renderer had to follow the view's size.
    bool fitRenderer();
};
