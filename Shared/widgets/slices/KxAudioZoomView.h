// The overview strip of the slice sampler: the whole audio of the current slot
// with its slice markers and the window that the slice view shows enlarged.
// Its handles and middle drag the window, the wheel scrolls it, and a file
// dropped on it is loaded into the current slot. GUI thread only.
#pragma once

#include "KxAudioDraw.h"
#include "KxControl.h"

#include <cstdint>

class KxSliceSampler;

class KxAudioZoomView : public KxControl {
public:
    // [main thread] The sampler and the bitmaps are not owned.
    KxAudioZoomView(CRect size, CControlListener* listener, int tag, KxFrame* frame, KxSliceSampler* sampler);
    ~KxAudioZoomView() override;

    // [main thread] all of these.
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    void onMouseCancelled(unsigned pointerIndex) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    bool onDrop(CDragContainer* drag, const CPoint& where) override;
    void update(CDrawContext* context) override;
    // Rebuilds the offscreen image of the current slot (only when it is loaded).
    void preDraw();

    uint64_t lastChange = 0;
    KxAudioDraw drawer;
    KxSliceSampler* sampler;
    int mouseMode = 0; // 0 none, 1 start, 2 end, 3 whole window
    uint32_t grabOffset = 0;
    uint64_t grabLength = 0;
    CBitmap* windowBitmap = nullptr;
    CBitmap* startHandleBitmap = nullptr;
    CBitmap* endHandleBitmap = nullptr;
    CBitmap* overlayBitmap = nullptr;
    CBitmap* markerBitmap = nullptr;

private:
    // Width of the inner area (the strip less 12 pixels each side).
    long innerWidth() const { return static_cast<long>(size.getWidth()) - 24; }
    // The sample under x (negative left of the inner area).
    int64_t positionAt(CCoord x, uint64_t frames) const;
    void tellListener();
};
