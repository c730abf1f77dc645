// The kit's view: a rectangle in its parent's coordinates that draws itself
// and takes mouse, wheel, key and drop events. Mouse handlers carry the
// pointer index (0 or 1) as their last argument and answer a CMouseEventResult.
// Views are reference counted (CBaseObject); a container that holds a view
// releases it when the view is removed with forget (the default).
#pragma once

#include "CBaseObject.h"
#include "CGeometry.h"
#include "VstKeyCode.h"

class CBitmap;
class CDragContainer;
class CDrawContext;
class CFrame;
class COffscreenContext;
class VSTGUIEditorInterface;

// Button and modifier bits of the kit's mouse events.
enum CButton {
    kLButton = 1 << 1,
    kMButton = 1 << 2,
    kRButton = 1 << 3,
    kShift = 1 << 4,
    kControl = 1 << 5, // Command
    kAlt = 1 << 6,
    kApple = 1 << 7, // Control
    kButton4 = 1 << 8,
    kButton5 = 1 << 9,
    kDoubleClick = 1 << 10,
};

enum CMouseEventResult {
    kMouseEventNotImplemented = 0,
    kMouseEventHandled = 1, // the view keeps the pointer's moves and release
    kMouseEventNotHandled = 2,
    kMouseDownEventHandledButDontNeedMovedOrUpEvents = 3,
};

enum CMouseWheelAxis { kMouseWheelAxisX = 0, kMouseWheelAxisY = 1 };

enum CCursorType {
    kCursorDefault = 0,
    kCursorWait = 1,
    kCursorHSize = 2,
    kCursorVSize = 3,
    kCursorSizeAll = 4,
    kCursorNESWSize = 5,
    kCursorNWSESize = 6,
    kCursorCopy = 7,
    kCursorNotAllowed = 8,
    kCursorHand = 9,
};

class CView : public CBaseObject {
public:
    explicit CView(const CRect& size);
    ~CView() override;

    // [main thread] all of these.
    virtual void draw(CDrawContext* context);
    // updateRect in the parent's coordinates.
    virtual void drawRect(CDrawContext* context, const CRect& updateRect);
    virtual bool checkUpdate(const CRect& updateRect) const { return updateRect.rectOverlap(size); }
    virtual bool isDirty() const { return bDirty; }
    virtual void setDirty(const bool val = true) { bDirty = val; }
    // rect in the parent's coordinates.
    virtual void invalidRect(CRect rect);
    virtual void invalid();
    virtual void setVisible(bool state);
    virtual bool isVisible() const { return bVisible; }

    virtual CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex);
    virtual CMouseEventResult onMouseUp(CPoint& where, const long& buttons, unsigned pointerIndex);
    virtual CMouseEventResult onMouseMoved(CPoint& where, const long& buttons, unsigned pointerIndex);
    virtual void onMouseCancelled(unsigned pointerIndex) { (void)pointerIndex; }
    virtual bool supportsMultiTouchMousing() const { return false; }
    virtual CMouseEventResult onMouseEntered(CPoint& where, const long& buttons);
    virtual CMouseEventResult onMouseExited(CPoint& where, const long& buttons);
    // The point lies in the mouseable area (left and top edges in, right and bottom out).
    virtual bool hitTest(const CPoint& where, const long buttons = -1);
    virtual bool onWheel(const CPoint& where, const float& distance, const long& buttons);
    virtual bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance, const long& buttons);
    virtual void setMouseEnabled(const bool enable = true) { bMouseEnabled = enable; }
    virtual bool getMouseEnabled() const { return bMouseEnabled; }
    virtual void setMouseableArea(const CRect& rect) { mouseableArea = rect; }
    virtual CRect& getMouseableArea(CRect& rect) const;
    virtual const CRect& getMouseableArea() const { return mouseableArea; }

    virtual bool onDrop(CDragContainer* drag, const CPoint& where);
    virtual void onDragEnter(CDragContainer* drag, const CPoint& where);
    virtual void onDragLeave(CDragContainer* drag, const CPoint& where);
    virtual void onDragMove(CDragContainer* drag, const CPoint& where);
    // -1: not used.
    virtual long onKeyDown(VstKeyCode& key);
    virtual long onKeyUp(VstKeyCode& key);

    // Moves and sizes the view (the mouseable area stays), marking it dirty.
    virtual void setViewSize(CRect& rect, bool invalid = true);
    virtual CRect& getViewSize(CRect& rect) const;
    virtual const CRect& getViewSize() const { return size; }
    virtual CRect getVisibleSize() const;
    virtual void parentSizeChanged() {}
    // Frame and local coordinates: the sum of the parent containers' origins.
    virtual CPoint& frameToLocal(CPoint& point) const;
    virtual CPoint& localToFrame(CPoint& point) const;
    virtual void setAutosizeFlags(long flags) { autosizeFlags = flags; }
    virtual long getAutosizeFlags() const { return autosizeFlags; }
    virtual void looseFocus() {}
    virtual void takeFocus() {}
    virtual bool wantsFocus() const { return bWantsFocus; }
    virtual void setWantsFocus(bool state) { bWantsFocus = state; }
    virtual void setBackground(CBitmap* background);
    virtual CBitmap* getBackground() const { return pBackground; }
    virtual void setTransparency(bool val) { bTransparencyEnabled = val; }
    virtual bool getTransparency() const { return bTransparencyEnabled; }
    virtual bool removed(CView* parent);
    virtual bool attached(CView* parent);
    virtual VSTGUIEditorInterface* getEditor() const;
    virtual bool isTypeOf(const char* type) const;
    virtual CView* newCopy() const { return nullptr; }

    // The saved size while the view is drawn at its layer's origin.
    virtual void setLayerOffscreen(COffscreenContext* offscreen) { (void)offscreen; }
    // false: keep the size in savedLayerSize and move the size to the origin;
    // true: restore the size from savedLayerSize.
    void setLayerSize(bool restore);

    CFrame* getFrame() const { return pParentFrame; }
    CView* getParentView() const { return pParentView; }
    void setParentFrame(CFrame* frame) { pParentFrame = frame; }
    void setParentView(CView* view) { pParentView = view; }
    bool isAttached() const { return bIsAttached; }
    CCoord getWidth() const { return size.width(); }
    CCoord getHeight() const { return size.height(); }

    CRect savedLayerSize;

protected:
    CRect size;
    CRect mouseableArea;
    CFrame* pParentFrame = nullptr;
    CView* pParentView = nullptr;
    CBitmap* pBackground = nullptr;
    long autosizeFlags = 0;
    bool bDirty = false;
    bool bMouseEnabled = true;
    bool bTransparencyEnabled = false;
    bool bWantsFocus = false;
    bool bIsAttached = false;
    bool bVisible = true;
};
