// The library's continuous control: a value from 0 to 1 shown as one frame of
// a bitmap strip (or a handle moved along a track, or a drawn wheel), changed
// by drags (relative, or absolute from the pointer), the wheel, and reset to
// its default by command-click or double-click, with a context menu on a
// right click. It follows its bound float at every frame idle, and writes
// back only its touch flag; user changes go to the listener.
// Everything here runs on the main (GUI) thread.
#pragma once

#include "KxControl.h"

class CBitmap;

// Shapes a knob's plain drag and wheel steps.
class KxKnobValueMapper {
public:
    virtual ~KxKnobValueMapper() = default;
    // [main thread]
    virtual float map(float oldValue, float newValue) = 0;
};

class KxKnob : public KxControl {
public:
    KxKnob(CRect size, CControlListener* listener, int tag, KxFrame* frame, CBitmap* bitmap, int frameHeight,
           int frameCount, float dragFactor);
    ~KxKnob() override;

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    void onMouseCancelled(unsigned pointerIndex) override;
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using KxControl::onWheel;
    CRect getSizeDirect() const override;
    void update(CDrawContext* context) override;
    void setViewAndMouseSize(CRect rect) override;
    void addMenu(KxControl* menu) override;
    void setAdditionalID(long id) override;
    // The built-in wheel in the view rectangle (the rectangle argument is not used).
    void drawNativeWheel(CDrawContext* context, const CRect& unused);

    // The normalised bound value, or the kit value when unbound.
    float normalised() const;
    // The strip frame draw shows now, held inside the strip.
    long frameIndex() const;

    KxKnobValueMapper* valueMapper = nullptr; // owned
    CPoint lastMousePoint;
    KxControl* menu = nullptr;
    CBitmap* bitmap = nullptr;
    CBitmap* backgroundBitmap = nullptr;
    CBitmap* overlayBitmap = nullptr;
    float* valuePtr = nullptr;
    float* overlayValuePtr = nullptr;
    float* touchedPtr = nullptr;
    int touchHoldTime = 0;             // ms
    std::int64_t touchResetTime = -1;  // frame clock, ms
    int frameHeight = 0;
    int frameCount = 0;
    int overlayKind = 0;
    int drawMode = 0;
    int drawAlpha = 0;
    float lastOverlayValue = 0.0f;
    float maxValue = 1.0f;
    float minValue = 0.0f;
    float dragFactor = 1.0f;
    int knobMode = 0;
    long additionalID = -1;
    int direction = 0;
    int nativeWheel = 0;
    bool mouseDown = false;
    bool springBack = false;
    bool hidden = false;
    bool floorFrames = false;
    bool menuAtPointer = true;
    bool horizontalStrip = false;
    bool relativeOnly = false;

private:
    void editBegin();
    void editEnd();
    void tell();
    void setTouched(float v);
    float absolutePosition(const CPoint& where) const;
    void scheduleInfoHide();
    // Release and cancel: spring back or clear the touch flag, end the edit.
    void endPress();
    // The main picture into area (the view rectangle or a part of it).
    void drawPicture(CDrawContext* context, const CRect& area, bool partial);
    void drawOverlay(CDrawContext* context);
    void paint(CBitmap* b, CDrawContext* context, const CRect& r, const CPoint& offset, int mode);
};
