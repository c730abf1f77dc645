/*
 * Carries the host's view calls over to the product editor that the plug-in object holds.
 * CreateViewContainer records the wrapper, publishes this view in the wrapper's customView and
 * opens the editor; TimerWakeup then drives it until DeleteViewContainer closes it and clears that
 * pointer. GetViewSize also works before that, because editor() falls back to looking the wrapper
 * up.
 */
#include "KxAAXWrapperCustomView.h"

#include "AAX_CAutoreleasePool.h"
#include "AEffEditor.h"
#include "KxUniClient.h"
#include "KxUniClientEditor.h"

AAX_IEffectGUI* KxAAXWrapperParameters::KxAAXWrapperCustomView::Create() { return new KxAAXWrapperCustomView(); }

KxAAXWrapperParameters::KxAAXWrapperCustomView::~KxAAXWrapperCustomView() {
    // The view code's platform objects go with the view.
    [[maybe_unused]] AAX_CAutoreleasePool pool;
}

KxAAXWrapperParameters* KxAAXWrapperParameters::KxAAXWrapperCustomView::lookUpWrapper() const {
    // The cast gives null for parameters of another type, which editor() turns into no editor.
    return dynamic_cast<KxAAXWrapperParameters*>(GetEffectParameters());
}

KxUniClientEditor* KxAAXWrapperParameters::KxAAXWrapperCustomView::editor() const {
    // A host asks for the size before it hands over the container: the effect is known
    // from Initialize on.
    KxAAXWrapperParameters* w = wrapper != nullptr ? wrapper : lookUpWrapper();
    if (w == nullptr || w->plugin == nullptr) {
        return nullptr;
    }
    return w->plugin->productEditor;
}

AAX_Result KxAAXWrapperParameters::KxAAXWrapperCustomView::GetViewSize(AAX_Point* size) const {
    KxUniClientEditor* productEditor = editor();
    if (productEditor == nullptr || size == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    ERect* rect = nullptr;
    if (!productEditor->getRect(&rect) || rect == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    // Edges become lengths: top 10 and bottom 410 give a height of 400.
    size->vert = static_cast<float>(rect->bottom - rect->top);
    size->horz = static_cast<float>(rect->right - rect->left);
    return AAX_SUCCESS;
}

AAX_Result KxAAXWrapperParameters::KxAAXWrapperCustomView::TimerWakeup() {
    KxUniClientEditor* productEditor = editor();
    if (productEditor == nullptr || wrapper == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    productEditor->idle();
    // The host callback raises this flag on a display update request; updateParameters clears it
    // after the rebuild.
    if (wrapper->displayUpdateRequested.load()) {
        wrapper->updateParameters();
    }
    return AAX_SUCCESS;
}

void KxAAXWrapperParameters::KxAAXWrapperCustomView::CreateViewContainer() {
    wrapper = lookUpWrapper();
    KxUniClientEditor* productEditor = editor();
    if (productEditor == nullptr) {
        return;
    }
    // Published before open(), so that a size request made while the editor opens already finds
    // this view.
    wrapper->customView.store(this);
    productEditor->open(GetViewContainerPtr(), nullptr);
}

void KxAAXWrapperParameters::KxAAXWrapperCustomView::DeleteViewContainer() {
    [[maybe_unused]] AAX_CAutoreleasePool pool;
    wrapper = lookUpWrapper();
    KxUniClientEditor* productEditor = editor();
    if (productEditor == nullptr) {
        return;
    }
    productEditor->close();
    // From here on ViewSizeChanged finds no view and answers false.
    wrapper->customView.store(nullptr);
}
