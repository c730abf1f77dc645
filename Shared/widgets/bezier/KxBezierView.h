// The editor of a bezier transfer curve: the curve as a filled graph (drawn by
// an alpha buffer view child from values sampled per pixel column) over a
// grid, with its control polygon and point handles on top. The mouse picks,
// drags, inserts and deletes points freely, sets anchors column by column, or
// draws flat steps. Edits go straight into the path and move the process-wide
// change counter, which every bezier view watches to refill and redraw itself
// at the next idle. Everything here runs on the main (GUI) thread.
#pragma once

#include "KxBezierPath.h"
#include "KxBufferAlphaView.h"
#include "KxControl.h"
#include "KxValueChangedCondition.h"

// Every edit of any bezier view moves it; the views compare it at their idle.
extern int changestate;
// [main thread] Back to the counter's start value, for tests.
void kxResetBezierChangeState();

enum BezierViewMode { kBezierEdit = 0, kBezierDisplayOnly = 1 };

class KxBezierView : public KxControl {
public:
    // [main thread] The path is not owned and must outlive the view. Allocates.
    KxBezierView(CRect size, CControlListener* listener, int tag, KxFrame* frame, KxBezierPath* path);
    ~KxBezierView() override;
    KxBezierView(const KxBezierView&) = delete;
    KxBezierView& operator=(const KxBezierView&) = delete;

    void draw(CDrawContext* context) override;
    // [main thread] Refills the values and re-renders once the counter moved;
    // no allocation.
    void update(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    // [main thread] A new inner width gets a new value array (allocates),
    // handed to the graph child again.
    void setViewSize(CRect rect) override;

    void setMode(BezierViewMode mode);
    // [main thread] For an owner that changed the path between gestures.
    void curveChanged();
    // Deletes the anchors around the active point closer than one column to g.
    void removePointsOnGrid(double g);

    BezierViewMode mode = kBezierEdit;
    KxBezierPath* path;
    KxBezierPoint* activePoint = nullptr;
    KxBezierPoint* hoverPoint = nullptr;
    float* values = nullptr;
    int valueCount = 0;
    KxBufferAlphaView* graphView;
    KxValueChangedCondition<int> redrawCondition{&changestate};
    KxValueChangedCondition<int> updateCondition{&changestate};
    int margin = 20;
    double hitRadius = 0.0125;

private:
    struct Inner {
        int l, t, r, b, w, h;
    };
    Inner inner() const;
    // Too narrow or too flat for a curve: nothing drawn, no press taken.
    bool empty() const;
    int shiftPx() const;
    CPoint pixelOf(double x, double y, bool wrapOnce) const;
    // Unit coordinates of a pointer; wrapOver: the moved point's references
    // decide the wrap instead of the inner area.
    void unitOf(const CPoint& where, bool wrapOver, double& fx, double& fy) const;
    void resizeValues(int width);

    void drawGrid(CDrawContext* context) const;
    void drawPolygon(CDrawContext* context) const;
    void drawHandles(CDrawContext* context) const;

    void pressColumn(double fx, double fy);
    void barEdit(double a, double b, double h);
    void dragStep(double fx, double fy);
    void dragFree(double fx, double fy, long buttons);
    void dragColumn(double fx, double fy);
    // A column's anchor takes y (clamped) and straightens its two controls.
    void setColumnAnchor(KxBezierPoint* anchor, double y);
    // Deletes an anchor through the path and forgets pointers to what went.
    bool removeAnchor(KxBezierPoint* anchor);
    void edited();
};
