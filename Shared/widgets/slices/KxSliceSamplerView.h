// The slice sampler's editor panel: the overview strip above the enlarged
// slice view, kept in step with each other, with a file dialog that loads into
// the current slot. GUI thread only.
#pragma once

#include "KxViewContainer.h"

class KxAudioSliceView;
class KxAudioZoomView;
class KxSliceSampler;

class KxSliceSamplerView : public KxViewContainer, public CControlListener {
public:
    // [main thread] The strip (31 rows) at the top, the slice view (93 rows)
    // from row 32; both owned through the container.
    KxSliceSamplerView(CRect size, CControlListener* listener, long tag, KxFrame* frame, KxSliceSampler* sampler);
    ~KxSliceSamplerView() override;

    // [main thread] all of these.
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    bool onDrop(CDragContainer* drag, const CPoint& where) override;
    void onDragEnter(CDragContainer* drag, const CPoint& where) override;
    void update(CDrawContext* context) override;
    void setViewSize(CRect rect) override;
    // A moved marker (tag 1) rebuilds the strip; a moved window (tag 0) the slice view.
    void valueChanged(CControl* control) override;
    // Asks for a file (starting in the folder "audiofilepath" names) and loads it
    // into the current slot.
    void doFileLoadDialog();

    KxSliceSampler* sampler;
    KxAudioSliceView* sliceView;
    KxAudioZoomView* zoomView;
};
