// The kit's view container: child views in adding order (the last added on
// top), positioned in the container's own coordinates (its top-left corner is
// their origin). It draws its background and its children, and routes events:
// - A press goes to the topmost visible, mouse-enabled child whose mouseable
//   area holds it (hitTest). Result 1 keeps that pointer's moves and release
//   for the child (a capture per pointer index, 0 and 1 apart); 2 and 0 pass
//   the press on to the next child below; 3 ends the routing. 2 when nobody
//   takes it.
// - Moves and the release of a pointer go to its capturing child only; the
//   release ends the capture. Without a capture they answer 2.
// - onMouseCancelled(pointer) passes the cancel to the capturing child and
//   forgets the capture.
#pragma once

#include "CView.h"

#include <vector>

class CViewContainer : public CView {
public:
    CViewContainer(const CRect& size, CFrame* parent, CBitmap* background = nullptr);
    // Releases every child (forget).
    ~CViewContainer() override;

    // [main thread] all of these.
    // Adds on top; with invalidateView the child's area is redrawn.
    virtual bool addView(CView* view, bool invalidateView = true);
    virtual bool addView(CView* view, CRect& mouseableArea, bool mouseEnabled = true);
    // Adds below `before` (on top when it is not a child).
    virtual bool addView(CView* view, CView* before, bool invalidateView);
    virtual bool removeView(CView* view, const bool& withForget = true);
    virtual bool removeAll(const bool& withForget = true);
    virtual bool isChild(CView* view) const;
    virtual long getNbViews() const { return static_cast<long>(children.size()); }
    virtual CView* getView(long index) const;
    // The topmost child whose rectangle holds p (p in this container's
    // parent's coordinates); with deep, inside child containers too.
    virtual CView* getViewAt(const CPoint& p, bool deep = false) const;
    // The topmost visible child below `skip` whose mouseable area holds p (all
    // edges in); null when skip is null or not a child, or when the container
    // is not attached to a frame or invisible.
    virtual CView* getViewAt(const CPoint& where, CView* skip) const;
    virtual CViewContainer* getContainerAt(const CPoint& p, bool deep = true) const;
    virtual void setBackgroundColor(const CColor& color);
    virtual CColor getBackgroundColor() const { return backgroundColor; }
    virtual void setBackgroundOffset(const CPoint& p) { backgroundOffset = p; }
    virtual const CPoint& getBackgroundOffset() const { return backgroundOffset; }
    // rect in this container's coordinates.
    virtual void drawBackgroundRect(CDrawContext* context, CRect& rect);
    virtual void useOffscreen(bool state) { offscreenWanted = state; }
    virtual bool advanceNextFocusView(CView* oldFocus, bool reverse = false);
    // Invalidates every dirty visible child (containers pass it on).
    virtual void invalidateDirtyViews();
    virtual bool hitTestSubViews(const CPoint& where, const long buttons = -1);

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    bool isDirty() const override;
    void invalidRect(CRect rect) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    void onMouseCancelled(unsigned pointerIndex) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    bool onDrop(CDragContainer* drag, const CPoint& where) override;
    void onDragEnter(CDragContainer* drag, const CPoint& where) override;
    void onDragLeave(CDragContainer* drag, const CPoint& where) override;
    void onDragMove(CDragContainer* drag, const CPoint& where) override;
    long onKeyDown(VstKeyCode& key) override;
    long onKeyUp(VstKeyCode& key) override;
    void looseFocus() override;
    bool attached(CView* parent) override;
    bool removed(CView* parent) override;
    bool isTypeOf(const char* type) const override;

    // The child holding pointer's press (null when none; pointers 0 and 1).
    CView* getMouseDownView(unsigned pointerIndex) const;

protected:
    // Called when a child leaves; the frame forgets it as focus or modal view.
    virtual void childRemoved(CView* view);
    CView* childAt(const CPoint& local, bool forMouse) const;
    CPoint toLocal(const CPoint& p) const { return CPoint(p.x - size.left, p.y - size.top); }

    std::vector<CView*> children;
    CColor backgroundColor{0, 0, 0, 255};
    CPoint backgroundOffset;
    CView* mouseDownView[2] = {nullptr, nullptr};
    CView* dragView = nullptr;
    bool offscreenWanted = false;
};
