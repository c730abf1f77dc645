// A group of controls drawn once into an offscreen image of the container's
// size; afterwards only that image is copied to the screen, so a child
// changed later is not shown. Presses reach the children in the container's
// own coordinates (origin at its top-left corner), where their rectangles
// lie. The container owns its children and its offscreen image; it cannot be
// moved or resized.
// Everything here runs on the main (GUI) thread.
#pragma once

#include "KxControl.h"

#include <vector>

class COffscreenContext;

class KxOffScreenContainer : public KxControl {
public:
    KxOffScreenContainer(CRect size, CControlListener* listener, int tag, KxFrame* frame);
    // Deletes the children, front first, then the offscreen image.
    ~KxOffScreenContainer() override;

    // Appends the child (which the container then owns) and draws it at once.
    virtual void addControls(KxControl* child);

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    // First child answer 1 or 3 wins; 3 when none.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    void update(CDrawContext* context) override;
    void setViewSize(CRect) override {}

    std::vector<KxControl*> children;
    COffscreenContext* offscreen = nullptr;
    bool drawn = false;

private:
    void copyToScreen(CDrawContext* context);
};
