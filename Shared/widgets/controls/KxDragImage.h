// A drag handle that is normally invisible: it shows its image while it is
// dragged (optionally with a label) and, while hovered, a faint alpha-blended
// copy. The drag moves the control with the pointer and the release snaps it
// back to its home rectangle. The listener hears the control value -1 at the
// press, 0 at every move and 1 at the release.
// It reports the image kind, and its placement rectangle is its home
// rectangle: a view container that moves it moves its home with it.
// Everything here runs on the main (GUI) thread.
#pragma once

#include "KxControl.h"

#include <cstdint>
#include <string>

class KxDragImage : public KxControl {
public:
    // The image is not owned; the home rectangle is size.
    KxDragImage(CRect size, CControlListener* listener, int tag, KxFrame* frame, CBitmap* image);

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    void onMouseCancelled(unsigned pointerIndex) override;
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;
    void update(CDrawContext*) override { updateInfo(); }
    CRect* getPlacementRect() override { return &homeRect; }

    CPoint lastPoint;
    std::string label;
    CBitmap* image;
    CBitmap* alternativeImage = nullptr;
    float alpha = 255.0f; // with alphaDraw
    CRect homeRect;
    std::int32_t sourceYOffset = 0;
    std::uint32_t hoverAlpha = 0; // 0: no hover copy
    bool hovering = false;
    bool useAlternative = false;
    bool dragging = false;
    bool labelFlag = false;

private:
    CBitmap* shownImage() const;
    // While dragging the image goes into imageRect (part of the view) from the
    // matching place; label and hover copy always fill the view.
    void paint(CDrawContext* context, const CRect& imageRect);
    // Moves the control and redraws where it was and where it is.
    void moveTo(const CRect& r);
};
