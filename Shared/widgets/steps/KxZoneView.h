// The zone lane view: one lane of step zones (closed spans [lo, hi] kept by a
// zone handler or a container of one handler per pattern), drawn as coloured
// numbered boxes or as three-part bitmap bars, with the mouse gestures that
// create, delete, resize and move zones, push a neighbour's edge, drop a new
// zone of a given type, and report every grab and release to the listener.
// Zones change only through the handler, whose audio-lock check guards its
// list; the engine reads the handler's step tables without this view.
// Everything here runs on the main (GUI) thread, never on the audio thread.
#pragma once

#include "CControl.h"
#include "KxControl.h"

#include <functional>

class KxZone;
class KxZoneHandlerInterface;

class KxZoneView : public KxControl, public CControlListener {
public:
    // Command tags that reach the view as a listener.
    static constexpr long kClearCommand = 10064;
    static constexpr long kCopyCommand = 10066;
    static constexpr long kPasteCommand = 10067;
    // The drag kind of a zone being dropped.
    static constexpr int kZoneDropKind = 2000;

    using DrawZoneCallback = std::function<void(CDrawContext*, KxZone*)>;
    using CellOverlayCallback = std::function<void(CDrawContext*, KxZone*, CRect*, int firstStep, int cellCount)>;

    // [main thread] zones is not owned.
    KxZoneView(CRect size, CControlListener* listener, int tag, KxFrame* frame, KxZoneHandlerInterface* zones);
    ~KxZoneView() override = default;

    // [main thread] all of the following.
    void update(CDrawContext* context) override;
    void draw(CDrawContext* context) override;
    void zonedraw(CDrawContext* context);
    void invalid() override;
    void addMenu(KxControl* menu) override { contextMenu = menu; }
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    void onMouseCancelled(unsigned pointerIndex) override;
    long onKeyDown(VstKeyCode&) override { return 0; }
    long onKeyUp(VstKeyCode&) override { return 0; }
    void valueChanged(CControl* sender) override;
    bool dropRequest(void** items, int type, int kind, CPoint& where, bool drop) override;

    // The first cell (0 .. steps - 1) whose columns hold x, or -1.
    int cellAt(CCoord x) const;

    DrawZoneCallback drawZoneCallback;
    CellOverlayCallback cellOverlayCallback;
    KxZone* grabbedZone = nullptr;
    KxZoneHandlerInterface* zones;
    KxControl* contextMenu = nullptr;
    CBitmap* zoneBitmap = nullptr;
    CColor startColor;
    CColor endColor;
    CColor outlineColor;
    const float* viewOffset = nullptr;
    int currentStep = 0;
    int grabOffset = 0;
    int dropLo = -1;
    int dropHi = -1;
    int dropType = 0;
    int steps = 48;
    int newZoneType = 0;
    int maxStep = 128;
    int minStep = 0;
    long lastRedrawIdent = 0;
    int cellAlpha = 0;
    bool canDelete = true;
    bool createZones = true;
    bool moveMode = false;
    bool leftHalf = false;
    bool pushNeighbours = false;
    bool alwaysPush = false;
    bool drawOutline = true;
    bool doubleClickDeletes = true;

private:
    int firstStep() const;
    float cellWidth() const;
    CMouseEventResult grab(KxZone* zone, int step, long buttons);
    // One cell image of state row base (0 one cell, 1 left end, 2 middle, 3 right end).
    void drawCell(CDrawContext* context, CCoord x, int base, int image, bool blend, unsigned char alpha);
    void moveZone(int k);
    void resizeZone(int k);
    void clearDropPreview();
};
