// A bitmap (or one part of it) whose position, size, source offset and alpha
// can follow floats of the plug-in object, with a hover bitmap and an
// optional click notification: the play cursor that follows the current
// step is one. A pointer bound to the shared zero means "not bound".
// Everything here runs on the main (GUI) thread.
#pragma once

#include "KxControl.h"

class KxImage : public KxControl {
public:
    // A missing normal bitmap is replaced by the hover bitmap. Neither is owned.
    KxImage(CRect size, CControlListener* listener, int tag, KxFrame* frame, CBitmap* normal, CBitmap* hover);

    // The library's one constant zero that unbound pointers point to.
    static float* getZeroFloat();

    // Follows the bound floats (nothing while frozen or invisible): moves and
    // sizes the view from the placement rectangle, invalidating the old and
    // new area grown by one pixel, and marks a changed source or alpha dirty.
    void updateExternScaleAndOffset();

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    bool hitTest(const CPoint& where, const long buttons = -1) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;
    void update(CDrawContext* context) override;
    void setViewSize(CRect rect) override;
    void setViewAndMouseSize(CRect rect) override;
    CRect* getPlacementRect() override { return &placementRect; }

    CBaseObject* notifyTarget = nullptr;
    CBitmap* normalBitmap = nullptr;
    CBitmap* hoverBitmap = nullptr;
    float* offsetXPtr;
    float* offsetYPtr;
    float lastOffsetX = 0.0f;
    float lastOffsetY = 0.0f;
    float lastAlpha = 0.0f;
    float* widthPtr;
    float* heightPtr;
    float* sourceXPtr;
    float* sourceYPtr;
    float lastWidth = 0.0f;
    float lastHeight = 0.0f;
    long sourceX = 0;
    long sourceY = 0;
    long tileWidth = 0;
    float* alphaPtr = nullptr;
    CRect placementRect;
    bool hovered = false;
    bool clickable = false;
    bool frozen = false;

private:
    void drawInto(CDrawContext* context, const CRect& area);
};
