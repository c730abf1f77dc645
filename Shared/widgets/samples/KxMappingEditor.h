// The key and velocity map of a multi-zone sample instrument: a grid of 128 keys
// (left to right) by 128 velocities (bottom to top) with each zone as a
// rectangle over its ranges and a marker on its root key. A click selects a
// zone and a drag moves it, a double click makes a one-key zone, and audio files
// dropped on the grid make one zone each, previewed while they are dragged.
// The zones belong to the caller's list. Main (GUI) thread only.
#pragma once

#include "KxControl.h"
#include "KxScrollChildren.h"

#include <cstdint>
#include <string>
#include <vector>

class KxSampleZone;
class KxScrollbarX;
class KxScrollbarY;
class KxScrollXY;

class KxMappingEditor : public KxControl, private CControlListener {
public:
    // Zones drawn with fills, images and root markers; beyond, outlines only.
    static constexpr std::size_t kDetailedZones = 300;

    // [main thread] A plain editor has no scroll controls.
    KxMappingEditor(CRect size, CControlListener* listener, int tag, KxFrame* frame, bool plain);
    ~KxMappingEditor() override;
    KxMappingEditor(const KxMappingEditor&) = delete;
    KxMappingEditor& operator=(const KxMappingEditor&) = delete;

    // [main thread] The view rectangle, then the grid and the scroll controls in it.
    void setViewSize(CRect r) override;
    using CView::setViewSize;
    long keytopix(long key) const;
    long velotopix(long velocity) const;
    long pixtokey(long x) const;
    long pixtoVelo(long y) const;
    // [main thread] Makes one zone per path at where, drop zone width keys wide;
    // each is appended to the list and to created when given. Tells no one.
    bool onDrop(void** paths, long count, long unused, CPoint& where, std::vector<KxSampleZone*>* created);
    bool onDrop(void** paths, long count, long unused, CPoint& where);

    // [main thread] all of these.
    void draw(CDrawContext* context) override;
    void update(CDrawContext* context) override;
    void setVisible(bool v) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    void onMouseCancelled(unsigned pointerIndex) override { (void)pointerIndex; }
    bool onDrop(CDragContainer* drag, const CPoint& where) override;
    void onDragEnter(CDragContainer* drag, const CPoint& where) override;
    void onDragLeave(CDragContainer* drag, const CPoint& where) override;
    void onDragMove(CDragContainer* drag, const CPoint& where) override;
    // The scroll controls' reports.
    void valueChanged(CControl* child) override;

    std::vector<KxSampleZone*>* zones = nullptr; // the caller's list
    KxSampleZone* selectedZone = nullptr;
    std::vector<std::string> dropNames;
    std::int32_t previewFirstKey = 0;
    std::int32_t previewKeyWidth = 0;
    std::int32_t previewLowVelocity = 0;
    std::int32_t previewHighVelocity = 0;
    CBitmap* zoneImage = nullptr;         // the caller's
    CBitmap* selectedZoneImage = nullptr; // the caller's
    CPoint lastPointer{0, 0};
    KxScrollbarX* hScrollbar = nullptr; // owned
    KxScrollbarY* vScrollbar = nullptr; // owned
    KxScrollXY* scrollPad = nullptr;    // owned
    KxControl* extraChild = nullptr;    // owned; the caller may set it
    CColor backgroundColor{140, 140, 140, 140};
    CColor outlineColor{40, 140, 40, 40};
    CRect graphRect;
    CPoint dragPoint{0, 0};
    CPoint grabOffset{0, 0};
    float verticalZoom = 0.0f;
    float horizontalZoom = 0.0f;
    float verticalPosition = 0.5f;
    float horizontalPosition = 0.0f;
    std::int64_t pressX = 0;
    std::int32_t dropZoneWidth = 0;
    std::int32_t dropRootOffset = 0;
    std::int64_t dragItemCount = 0;
    bool plain;
    bool previewShown = false;
    bool stackDrops = false;

private:
    KxScrollChildren children() const;
    // The zone's rectangle on the grid; false for a zone beyond the valid ranges.
    bool zoneRect(const KxSampleZone& z, CRect& r) const;
    CRect rootMarker(const KxSampleZone& z) const;
    // Extra keys per dropped file for the pointer at height y: 24 at the top, none at the bottom.
    std::int32_t widthAt(CCoord y) const;
    KxSampleZone* newZone(std::int32_t lowKey, std::int32_t highKey, std::int32_t rootKey, std::int32_t lowVel,
                          std::int32_t highVel, const char* path);
    void tellListener(float value);
    void drawGrid(CDrawContext* context);
    void drawZones(CDrawContext* context);
    void drawSelected(CDrawContext* context);
    void drawPreview(CDrawContext* context);
    void drawDownwards(CDrawContext* context, const std::string& text, const CRect& r);
};
