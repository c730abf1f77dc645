#include "KxSliceSamplerView.h"

#include "CDragContainer.h"
#include "KxAudioSliceView.h"
#include "KxAudioZoomView.h"
#include "KxFileChooser.h"
#include "KxFrame.h"
#include "KxPluginBase.h"
#include "KxRegistry.h"
#include "KxSliceViewSupport.h"

KxSliceSamplerView::KxSliceSamplerView(CRect size, CControlListener* listener, long tag, KxFrame* frame,
                                       KxSliceSampler* sampler)
    : KxViewContainer(size, listener, static_cast<int>(tag), frame), sampler(sampler)
{
    const CCoord width = size.getWidth();
    zoomView = new KxAudioZoomView(CRect(0, 0, width, 31), this, 0, frame, sampler);
    addControl(zoomView, 0, 0);
    sliceView = new KxAudioSliceView(CRect(0, 0, width, 93), this, 1, frame, sampler);
    addControl(sliceView, 0, 32);
}

KxSliceSamplerView::~KxSliceSamplerView() = default;

void KxSliceSamplerView::valueChanged(CControl* control)
{
    if (control != nullptr && control->getTag() == 1)
        zoomView->preDraw();
    else if (control != nullptr && control->getTag() == 0)
        sliceView->preDraw();
    setDirty(true);
}

void KxSliceSamplerView::draw(CDrawContext* context)
{
    if (isVisible())
        KxViewContainer::draw(context);
}

void KxSliceSamplerView::update(CDrawContext* context)
{
    if (isVisible())
        KxViewContainer::update(context);
}

CMouseEventResult KxSliceSamplerView::onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex)
{
    if (!size.pointInside(where) || !isVisible())
        return kMouseEventNotHandled;
    return KxViewContainer::onMouseDown(where, buttons, pointerIndex);
}

void KxSliceSamplerView::setViewSize(CRect rect)
{
    KxControl::setViewSize(rect);
}

void KxSliceSamplerView::onDragEnter(CDragContainer* drag, const CPoint& where)
{
    (void)where;
    if (drag != nullptr)
        drag->setAccepted(kxslice::firstDragItem(drag) != nullptr);
}

bool KxSliceSamplerView::onDrop(CDragContainer* drag, const CPoint& where)
{
    (void)where;
    if (sampler == nullptr || kxslice::dropIntoCurrentSlot(*sampler, drag) == nullptr)
        return false;
    setDirty(true);
    return true;
}

void KxSliceSamplerView::doFileLoadDialog()
{
    if (sampler == nullptr || frame == nullptr || frame->effect == nullptr)
        return;
    // The preference is only read: the dialog starts there, the choice is not stored.
    static_assert(KxFileChooser::kPathCapacity >= KxRegistry::kTextCapacity);
    char path[KxFileChooser::kPathCapacity] = {};
    getkeyvalue("audiofilepath", path);
    KxFileChooser chooser(frame->effect, nullptr, nullptr);
    if (chooser.load(path, "wav", nullptr, nullptr) && path[0] != 0)
        sampler->loadFile(path, false, kxslice::currentSlot(*sampler), false);
}
