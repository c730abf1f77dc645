// A passive control that shows a float array owned by somebody else as an
// anti-aliased, optionally filled graph. On every update tick it looks at its
// condition and its gain and bipolar sources; when one asks for it, it maps
// the array onto its renderer's graph data (resampled, scaled, optionally
// offset to the middle), renders the picture and shows it mirrored, the
// renderer's first row at the bottom. It takes no mouse input.
#pragma once

#include "KxBufferAlpha.h"
#include "KxCondition.h"
#include "KxControl.h"

class KxBufferAlphaView : public KxControl {
public:
    // [main thread] A renderer of the control's size; mouse input off. Allocates.
    KxBufferAlphaView(CRect size, CControlListener* listener, int tag, KxFrame* frame);
    // [main thread] Deletes an owned condition and the renderer.
    ~KxBufferAlphaView() override;
    KxBufferAlphaView(const KxBufferAlphaView&) = delete;
    KxBufferAlphaView& operator=(const KxBufferAlphaView&) = delete;

    // [main thread] Deletes the current condition when it is owned.
    void setCondition(KxCondition* condition, bool own);
    // [main thread] The array is not owned; the owner keeps it alive.
    void setExternBuffer(float* values, unsigned count);
    // [main thread] The array as row positions in the renderer's graph data:
    // one value per column, or resampled linearly; values are fractions of
    // the height, 1 the top. No allocation.
    void transferExternToInternBuffer();

    // [main thread] Renders when the condition or a source asks for it; no
    // allocation.
    void update(CDrawContext* context) override;
    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& area) override;
    // [main thread] A new width or height gives the renderer a new, opaque
    // black picture and new graph data (allocates); the same size rebuilds
    // nothing.
    void setViewSize(CRect size) override;

    KxBufferAlpha* buffer;
    KxCondition* condition = nullptr;
    bool ownsCondition = true;
    float* externBuffer = nullptr;
    unsigned externSize = 0;
    float* gainSource = nullptr;
    float gain = 1.0f;
    float* bipolarSource = nullptr;
    float bipolar = 0.0f;
    bool hasImage = false;
    bool noAutoDirty = false;
};
