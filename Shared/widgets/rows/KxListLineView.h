// The editor control of one list row (KxListLine): a row of step cells, each
// showing the picture of the entry its step holds. An entry is chosen from the
// value menu (on press, or on release by setting), changed by a vertical drag,
// painted across steps, stepped with the wheel or a Command-click, or reset to
// the row's default with the right button. It edits the model's current row
// directly and follows its cursor step and dimension. The view owns its menu.
// Everything here runs on the main (GUI) thread.
#pragma once

#include "KxControl.h"

#include <cstdint>

class KxListLine;
class KxListLineViewMenu;

class KxListLineView : public KxControl, public CControlListener {
public:
    // [main thread] Builds the value menu over the same rectangle unless noMenu.
    KxListLineView(const CRect& size, CControlListener* listener, int tag, KxFrame* frame, bool noMenu = false);
    // An open menu is closed before it is deleted.
    ~KxListLineView() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    void onMouseCancelled(unsigned pointerIndex) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using KxControl::onWheel;
    void update(CDrawContext* context) override;
    void addMenu(KxControl* menu) override { extraMenu = menu; }
    // The menu's choice: its value (plus 1 when one-based) into the step it edits.
    void valueChanged(CControl* menu) override;
    // [main thread] Opens the value menu for step at p (see the placement rules).
    void openMenu(std::uint64_t step, const CPoint& p, bool onRelease);

    KxControl* extraMenu = nullptr;
    KxListLine* model = nullptr;
    KxListLineViewMenu* valueMenu = nullptr;
    CPoint pressPoint;
    CBitmap* bitmap = nullptr;
    CBitmap* cursorBitmap = nullptr;
    std::uint64_t shownCursorStep = 0;
    std::uint64_t shownDimension = 0;
    std::uint64_t pressStep = 0;
    // A paint gesture's value, or the 0 .. 0.99 position of an adjust gesture.
    float paintValue = 0.0f;
    int menuYOffset = 0;
    // 0: the placement rule.
    int menuXOffset = 0;
    int centreOverStep = 0;
    // 0 the menu opens on press; 1 a left press adjusts; 2 a left press paints,
    // adjusts or opens the menu on release.
    int dragMode = 0;
    // Drag mode 2: 0 undecided, 1 paint, 2 adjust.
    int moveState = 0;
    int threshold = 3;
    float sensitivity = 0.01f;
    bool tracking = false;
    // Value 0 is empty and draws nothing; menu entry k stores k + 1.
    bool oneBased = false;
    bool menuOpen = false;
    bool menuJustClosed = false;
    bool dragPress = false;

private:
    std::int64_t stepAt(const CPoint& p) const;
    // The adjust step: the press step follows the pointer's vertical travel.
    void adjust(const CPoint& p, float perPixel);
};
