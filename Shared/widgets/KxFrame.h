// The top view of an open editor window: a kit frame with the registry of
// every control built for the window (deleted with the frame), the modal
// control (drawn on top, and given mouse and wheel events by its modal mode),
// the millisecond clock of the info timing, the defaults controls take their
// font from, the plug-in object and the editor's bitmap table, and an idle
// step that lets every top-level control follow its bound value.
// Everything here runs on the main (GUI) thread.
#pragma once

#include "CFrame.h"

#include <cstdint>
#include <vector>

class CBitmap;
class CFontDesc;
class KxControl;
class KxEditorBase;
class KxPluginBase;
class KxSystemInfo;

class KxFrame : public CFrame {
public:
    // The frame of {0, 0, width, height} of size on the host's view; editor
    // and effect may be null (the library's own views, tests).
    KxFrame(const CRect& size, void* systemWindow, KxEditorBase* editor, void* systemWindowController,
            KxPluginBase* effect, CBitmap** bitmapTable);
    // Closes the modal control (at most 8 tries), removes every view without
    // releasing it and deletes every control still registered.
    ~KxFrame() override;

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                 const long& buttons) override;
    void looseFocus() override;
    // On top, or before insertBefore when it is set.
    bool addView(CView* view, bool invalidateView = true) override;
    using CFrame::addView;
    // The topmost visible, mouse-enabled view at p (frame coordinates); inside
    // a view container, its topmost child that takes the point.
    CView* getViewAt(const CPoint& p, bool deep = false) const override;
    using CFrame::getViewAt;
    // Clock, redraw-all, update of every top-level control (only key-100
    // controls while mask bit 127 is set), the kit's idle, then a modal
    // control outside the views.
    void idle() override;

    virtual KxSystemInfo* getSystemInfo();
    KxEditorBase* getKxEditor() const { return kxEditor; }
    void hideInfos();

    std::int64_t clock;
    std::vector<KxControl*> controls;
    KxControl* modalControl = nullptr;
    CView* insertBefore = nullptr;
    KxPluginBase* effect;
    CBitmap* shadowBitmap = nullptr;
    CBitmap** bitmapTable;
    CFontDesc* font = nullptr;
    std::int32_t fontSize = 10;
    std::int32_t infoEnterDelay = 2;
    std::int32_t infoExitDelay = 5;
    std::int32_t pressOutsideModal[2] = {0, 0};
    std::int32_t drawCount = 0;
    bool redrawAll = false;
    bool trackHover = true;

private:
    bool modalIsFrameView() const;
    KxEditorBase* kxEditor;
};
