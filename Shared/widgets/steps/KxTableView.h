// The step-table editor: draws the steps of a KxTable (or the current row of a
// KxTableXY) as bars, a polyline, film-strip frames or a pixel graph, and lets
// the user paint, draw lines, fine-tune, move the whole row, toggle steps, turn
// the wheel and drag the loop points. It never copies the values: it reads and
// writes the engine's table in place while the audio thread reads it, and marks
// each draw and painting step in bit 1 of the table's flag word; it backs off
// while the table rebuilds its row (bit 0).
// Everything here runs on the main (GUI) thread; none of it may run on the
// audio thread (it draws, and opens undo steps that allocate).
#pragma once

#include "CControl.h"
#include "KxArray.h"
#include "KxBufferDraw.h"
#include "KxControl.h"

class KxTable;

// [any thread] v limited to 0..1 (NaN as 0).
float clip01(float v);

// Pixel levels of integer steps in the step-strip mode.
struct KxTableLevelLookup {
    void* owner = nullptr;
    int* levels = nullptr;
    int count = 0;
};

class KxTableView : public KxControl, public CControlListener {
public:
    // Table flag bits the view reads (bits 0 and 1 are the rebuild handshake).
    static constexpr unsigned kPolyline = 0x8;
    static constexpr unsigned kGapBars = 0x10;
    static constexpr unsigned kLayoutBit = 0x20;
    static constexpr unsigned kLabels = 0x40;
    static constexpr unsigned kLoopStrip = 0x80;
    static constexpr unsigned kSeparators = 0x100;
    static constexpr unsigned kDropLines = 0x200;
    static constexpr unsigned kBipolar = 0x400;
    static constexpr unsigned kToggle = 0x800;
    static constexpr unsigned kBox = 0x4000;
    static constexpr unsigned kIntegerSteps = 0x8000;
    static constexpr unsigned kDashedLines = 0x10000;
    static constexpr unsigned kEditable = 0x20000;
    static constexpr unsigned kHighlight = 0x40000;
    static constexpr unsigned kPixelGraph = 0x100000;
    static constexpr unsigned kNoBackground = 0x200000;
    static constexpr unsigned kTransparentBars = 0x400000;
    static constexpr unsigned kMirror = 0x800000;
    static constexpr unsigned kConnectors = 0x1000000;

    // Command tags of the view's sub-controls and menu.
    static constexpr long kCopyCommand = 10058;
    static constexpr long kPasteCommand = 10059;
    static constexpr long kRandomizeCommand = 10060;
    static constexpr long kDefaultCommand = 10061;

    // [main thread] No table yet; the renderer on size; the layout of size.
    KxTableView(CRect size, CControlListener* listener, int tag, KxFrame* frame, bool layoutToggle);
    // [main thread] Deletes the children and the snapshot table.
    ~KxTableView() override;

    // [main thread] all of the following.
    virtual void setTable(KxTable* t);
    void setColors(CColor line, CColor background, CColor fill);
    void addMenu(KxControl* menu) override { contextMenu = menu; }
    void setViewSize(CRect r) override;
    void update(CDrawContext* context) override;
    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    void drawAntiAliased(CDrawContext* context);
    void updateGraphBuffer();
    int getOptimalWidth();
    bool dropRequest(void**, int, int, CPoint&, bool) override { return false; }

    // Editing.
    float recttotablex(int x);
    float recttotabley(int y);
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    void onMouseCancelled(unsigned pointerIndex) override;
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using CView::onWheel;
    void valueChanged(CControl* sender) override;
    // Raises bit 1 of the table's flag word; false (bit 1 lowered again) while
    // bit 0 stands or without a table. On true the caller lowers bit 1.
    bool aquirelock();

    KxTable* table = nullptr;
    KxTable* snapshotTable = nullptr;
    KxBufferDraw renderer;
    const float* glideSource = nullptr;
    float lastGlide = 0.0f;
    long lastYChange = 0;
    KxArray<float> valueMirror;
    KxTableLevelLookup* levelLookup = nullptr;
    KxControl* contextMenu = nullptr;
    KxControl* children[4] = {nullptr, nullptr, nullptr, nullptr};
    CRect graphRect;
    CRect labelRect;
    CRect boxRect;
    CRect loopRect;
    CPoint lastPoint;
    CPoint dragPoint;
    CColor backgroundColor{140, 140, 140, 140};
    CColor barColor{40, 40, 40, 40};
    CColor gridColor{40, 40, 40, 40};
    CColor markerColor{40, 40, 40, 40};
    CColor connectorColor{140, 254, 140, 140};
    CBitmap* backgroundBitmap = nullptr;
    CBitmap* barBitmap = nullptr;
    CBitmap* stepBitmap = nullptr;
    CBitmap* currentStepBitmap = nullptr;
    KxTable* referenceTable = nullptr;
    float* editIndicator = nullptr;
    float verticalZoom = 0.0f;
    float horizontalZoom = 0.0f;
    float verticalPosition = 0.5f;
    float horizontalPosition = 0.0f;
    float lastPosition = 0.0f;
    float lastValue = 0.0f;
    float dragValue = 0.0f;
    unsigned long pressedStep = 0;
    int loopGrabStep = 0;
    long frameCount = 16;
    bool showZeroLine = false;
    bool showDefaultLine = false;
    bool showBox = false;
    bool layoutToggle;
    bool loopDrag = false;
    bool grabLoopStart = false;
    bool grabLoopMiddle = false;
    bool grabLoopEnd = false;
    bool dragging = false;
    bool fineMode = false;
    bool wholeRowMode = false;
    bool lineMode = false;
    bool firstDraw = true;
    bool horizontalStrip = false;

private:
    unsigned tableFlags() const;
    bool pixelGraph() const { return (tableFlags() & kPixelGraph) != 0; }
    // After an edit: dirty, and the pixel graph follows in that mode.
    void edited();
    void endLoopGrabs();
    void drawSteps(CDrawContext* context);
    void drawStandard(CDrawContext* context);
    void drawBars(CDrawContext* context, unsigned flags, float L, float B, float H, float W);
    int drawPolyline(CDrawContext* context, unsigned flags, float L, float B, float H, float W, float scale,
                     float offset);
    void drawTempoGrid(CDrawContext* context, float L, float T, float R, float B, float W);
    void drawLabels(CDrawContext* context, float L, float R, float W);
    void dragLoop(const long& buttons);
};
