// A picture that opens a web address in the system browser when clicked: the
// about box's links to the maker's site. It shows its background, or its
// mouse-over bitmap while the pointer is over it. The frame does the opening
// (web pages only). It tells its listener nothing.
// Everything here runs on the main (GUI) thread.
#pragma once

#include "KxControl.h"

#include <string>

class KxWebLink : public KxControl {
public:
    enum eWeblinkType { kWeblinkOwnAddress = 0, kWeblinkDefaultAddress = 1 };
    // The maker's web site, opened by links built without an address.
    static constexpr const char* kDefaultAddress = "https://www.quintavelle.com/";

    // A null or empty url gives the default address.
    KxWebLink(CRect size, CControlListener* listener, int tag, KxFrame* frame, const char* url);

    // Type 1 sets the default address; other types leave the address as it is.
    void setType(eWeblinkType type);
    // Shows the mouse-over bitmap (when there is one).
    void setMOver();

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;

    CBitmap* mouseOverBitmap = nullptr; // not owned
    std::string url;
    bool hovered = false;
};
