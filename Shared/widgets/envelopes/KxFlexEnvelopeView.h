// The editor control of a KxFlexEnvelope: the curve with its points and
// segment handles over a zoomable, scrollable time range. The mouse moves,
// inserts and removes points and bends segments; its own children (position,
// value and slope displays, a sync-length menu, an edit menu with envelope
// files and transforms) and three toggles change the rest. The envelope's
// flags decide which bars are shown. After every change the view tells its
// listener, which reads the envelope; the view never sets its own value.
//
// The class is split by concern: layout, mapping, children and envelope files
// (KxFlexEnvelopeView.cpp), drawing (KxFlexEnvelopeViewDraw.cpp) and the mouse
// (KxFlexEnvelopeViewMouse.cpp). Everything here runs on the main (GUI) thread.
#pragma once

#include "KxControl.h"

#include <cstdint>
#include <memory>

class COffscreenContext;
class KxDisplay;
class KxFlexEnvelope;
class KxOptionMenu;

class KxFlexEnvelopeView : public KxControl, private CControlListener {
public:
    // Tags of the children.
    enum ChildTag : long { kPositionTag = 0, kSlopeTag = 1, kValueTag = 2, kSyncTag = 3, kEditTag = 4 };
    // Entries of the edit menu.
    enum EditEntry : int { kLoad = 0, kSave, kSyncToSpeed, kMirror, kReverse, kRandom, kRandomSlope };
    // Presses closer than this many pixels to a point or handle take it; a
    // second, wider range catches them when nothing is that close.
    static constexpr long kNearPixels = 10;
    static constexpr long kWidePixels = 40;

    // [main thread] Built without an envelope; the last argument is not used.
    KxFlexEnvelopeView(CRect& size, CControlListener* listener, int tag, KxFrame* frame, bool unused = false);
    ~KxFlexEnvelopeView() override;

    // [main thread] all of these.
    // Binds the envelope (not owned) and lays out the bars its flags ask for;
    // after a change of the flags call setViewSize again.
    void setEnvelope(KxFlexEnvelope* envelope);
    void setViewSize(CRect rect) override;
    using CView::setViewSize;
    void draw(CDrawContext* context) override;
    void update(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    void onMouseCancelled(unsigned pointerIndex) override;

    // Screen x of a position; position under an x (-1 without an envelope or
    // left of the graph); value of a y (1 above the graph, 0 below it).
    long pos2pix(long position) const;
    long pix2pos(long x) const;
    float pix2val(long y) const;
    // Screen y of a value.
    long val2pix(float value) const;
    // The full range (32 grid steps, or 20000 without a grid) as a float and as
    // the integer the mapping adds.
    float fullRange() const;
    std::int32_t fullRangeInt() const;
    // One of the five children (tags 0 .. 4), or null.
    KxControl* child(long tag) const;

    CBitmap* backgroundBitmap = nullptr; // not owned; drawn under everything
    CPoint lastMousePoint;
    KxDisplay* positionDisplay = nullptr;
    KxDisplay* slopeDisplay = nullptr;
    KxDisplay* valueDisplay = nullptr;
    KxOptionMenu* syncMenu = nullptr;
    KxOptionMenu* editMenu = nullptr;
    CRect graphRect;
    CRect zoomBarRect;
    CRect infoBarRect;
    CRect syncToggleRect;
    CRect slideToggleRect;
    CRect modeToggleRect;
    CColor backgroundColor{140, 140, 140, 140};
    CColor curveColor{40, 40, 40, 40};
    CColor frameColor{40, 40, 40, 40};
    CColor markerColor{40, 140, 140, 40};
    CPoint pointerPosition;
    KxFlexEnvelope* envelope = nullptr;
    float zoom = 0.5f;   // share of the full range that is hidden, 0 .. 0.98
    float scroll = 0.0f; // where the visible span lies, 0 .. 1
    std::int64_t selected = 1;
    std::int32_t lineWidth = 1;
    bool slopeDrag = false;
    bool pointDrag = false;
    bool zoomDrag = false;

private:
    void valueChanged(CControl* control) override;
    // The edit menu's actions; false when a file dialog chose nothing usable.
    bool editAction(int entry);
    // A file dialog's path (kPathCapacity bytes); false when it names no file.
    bool chooseFile(bool saving, char* path);
    bool loadFile();
    bool saveFile();
    void changed();
    // A child (the five of them) is the frame's modal control, or an open menu
    // of one is.
    bool childIsModal() const;
    bool takesPress(KxControl* control, const CPoint& where);
    // Mouse steps.
    bool pressToggle(const CPoint& where);
    CMouseEventResult pressPoint(long index, const CPoint& where, const long& buttons, float value);
    CMouseEventResult pressSegment(long index);
    // The value a point takes from the pointer (the last point keeps its own).
    float pointValue(long index, float value) const;
    void showPoint(long index);
    // Drawing steps.
    void drawToggles(CDrawContext* context);
    void drawGrid(CDrawContext* context);
    void drawCurve(CDrawContext* context);
    void drawPoints(CDrawContext* context);
    void drawToggle(CDrawContext* context, const CRect& r, bool on, const char* label);
    bool inGraphX(long x) const { return x >= graphRect.left && x <= graphRect.right; }

    KxControl* pressedChild = nullptr; // a child that took the press gets its moves and release
    // The picture of the frame's size, kept from draw to draw while that size stays.
    std::unique_ptr<COffscreenContext> picture;
    // The kept picture, as a new one would be: cleared to the background colour and framed with it.
    COffscreenContext* freshPicture(long width, long height);
};
