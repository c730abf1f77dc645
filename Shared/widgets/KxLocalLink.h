// A picture that opens the product's manual folder under the applications
// folder when clicked and released on it: the about box's manual link. Each
// bitmap is a two-frame strip, normal on top and pressed below; the owner
// switches to the mouse-over bitmap by setting hovered. The frame does the
// opening. It tells its listener nothing.
// Everything here runs on the main (GUI) thread.
#pragma once

#include "KxControl.h"

#include <string>

class KxLocalLink : public KxControl {
public:
    static constexpr size_t kMaxPath = 264;

    // Without a name (null or empty) the path is the manual's location,
    // "file:///Applications/Quintavelle/<application>/Manual/", followed by
    // "Manual.html" unless folderOnly; a location longer than kMaxPath
    // characters does not fit and leaves the path empty.
    KxLocalLink(CRect size, CControlListener* listener, int tag, KxFrame* frame, const char* name, bool folderOnly);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    void onMouseCancelled(unsigned pointerIndex) override;

    CBitmap* mouseOverBitmap = nullptr; // not owned
    std::string path;
    bool hovered = false;
    bool pressed = false;
};
