// A nine-part bitmap background that stretches to any rectangle: four corners,
// edges tiled along the sides (or, plain, the fill colour between the corners)
// and the fill colour inside. Drawn by view containers and displays.
#pragma once

#include "CGeometry.h"

class CBitmap;
class CDrawContext;

class KxResizableBackground {
public:
    // [main thread] Nothing when disabled; a missing bitmap counts as 0 x 0.
    void draw(CRect r, CDrawContext* context);

    CBitmap* topLeft = nullptr; // not owned, nor the others
    CBitmap* topRight = nullptr;
    CBitmap* top = nullptr;
    CBitmap* bottomLeft = nullptr;
    CBitmap* bottomRight = nullptr;
    CBitmap* bottom = nullptr;
    CBitmap* left = nullptr;
    CBitmap* right = nullptr;
    CColor fillColor{0, 0, 0, 255};
    bool enabled = false;
    bool plain = false;
};
