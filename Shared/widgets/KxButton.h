// The library's switch and push control. One class covers eleven behaviours
// chosen by a mode number: momentary (0), cycling (1), set-only (2),
// flashing set (3), report on release (4, 5), set and report on release (6),
// toggle (7), cycle on release (8), menu opener (9) and a three-way click
// reporter (10). It shows a frame of a strip bitmap chosen by its state (with
// optional pressed and hover frames) or a drawn box, plus an optional caption
// or value text; it follows a bound float or a condition, can open a context
// menu, and lights while an option menu it opened is open.
// Everything here runs on the main (GUI) thread.
#pragma once

#include "KxControl.h"
#include "KxOptionMenu.h"
#include "KxTextLayout.h"

class KxCondition;

class KxButton : public KxControl, public KxOptionMenuExtraCallBack {
public:
    // Strip layouts (layoutFlags).
    static constexpr int kPressedFrames = 1, kHoverFrames = 2, kNormalPressedHover = 4, kOffOnHover = 8;

    KxButton(CRect size, CControlListener* listener, int tag, KxFrame* frame, const char* text, bool value, int mode);
    ~KxButton() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    void onMouseCancelled(unsigned pointerIndex) override;
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;
    bool isTypeOf(const char* type) const override;
    CRect getSizeDirect() const override;
    void update(CDrawContext* context) override;
    // Keeps the context menu that a right or Control-click opens (an option menu; other
    // controls are not kept).
    void addMenu(KxControl* menu) override;
    void onMenuOpen(KxOptionMenu* menu) override;
    void onMenuClose(KxOptionMenu* menu) override;

    // Null or empty is ignored.
    void setButtonText(const char* text);
    // Non-zero when either caption is missing or empty, else strcmp.
    int cmpButtonText(const char* text) const;
    void setstrconvert(void (*convert)(float value, char* out)) { strConvert = convert; }
    // The strip frame the next draw shows (flash aside).
    int frameIndex(int state) const;

    void (*strConvert)(float value, char* out) = nullptr;
    KxCondition* stateCondition = nullptr; // owned
    KxOptionMenu* menu = nullptr;          // not owned
    int textAlign = 0;
    KxMultipleColoredText coloredText;
    char* buttonText = nullptr; // owned
    const char* altText = nullptr;
    float* valuePtr = nullptr;
    int layoutFlags = 0;
    int buttonMode;
    int stateCount = 2;
    int flashCount = 0;
    bool mouseDown = false;
    bool hover = false;
    bool clickWhenHidden = false;
    bool coloredTextOnly = false;
    bool menuAtPointer = true;
    bool menuOnClick = false;

private:
    void report();
    void flash();
    void scheduleInfoHide();
    void drawText(CDrawContext* context, const char* text);
};
