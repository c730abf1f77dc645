// The slice sampler's enlarged window: the current slot from slotStart to
// slotEnd with one handle per marker and a play cursor per sounding slice.
// Markers are grabbed and moved in the lower strip (they stay sorted); a press
// above it auditions the slice under the pointer; audio files and host drag
// items can be dropped on it. GUI thread only.
#pragma once

#include "KxAudioDraw.h"
#include "KxControl.h"

#include <atomic>
#include <cstdint>

class KxSliceSampler;

class KxAudioSliceView : public KxControl {
public:
    // [main thread] The sampler and the bitmaps are not owned.
    KxAudioSliceView(CRect size, CControlListener* listener, int tag, KxFrame* frame, KxSliceSampler* sampler);
    ~KxAudioSliceView() override;

    // [main thread] all of these.
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    void onMouseCancelled(unsigned pointerIndex) override;
    bool onDrop(CDragContainer* drag, const CPoint& where) override;
    void onDragEnter(CDragContainer* drag, const CPoint& where) override;
    void update(CDrawContext* context) override;
    // Asks for the offscreen image to be rebuilt at the next draw.
    void preDraw();
    // Rebuilds it now (the window is first brought inside the audio).
    void preDrawDo();

    uint64_t lastChange = 0;
    uint64_t lastVoiceCount = 0;
    std::atomic<uint64_t>* changeSource;
    std::atomic<uint64_t>* voiceSource;
    uint64_t* windowStart;
    uint64_t* windowEnd;
    KxAudioDraw drawer;
    KxSliceSampler* sampler;
    int grabbedMarker = -1;
    CBitmap* handleBitmap = nullptr; // columns of 21 pixels, rows at 0, 93, 186
    CBitmap* overlayBitmap = nullptr;
    bool redraw = true;

private:
    // The sample under x within the window (the window's ends outside the area).
    uint64_t positionAt(CCoord x, int slot) const;
    void pointWindowAtCurrentSlot();
    void tellListener();
};
