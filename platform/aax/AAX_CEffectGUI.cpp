/*
 * Holds the data side and the view container as plain pointers it does not own, and turns
 * container changes into calls of the effect's view operations.
 */
#include "AAX_CEffectGUI.h"

#include "AAX_IViewContainer.h"

AAX_Result AAX_CEffectGUI::Initialize(AAX_IEffectParameters* effectParameters) {
    if (effectParameters == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    // Kept first, so that CreateViewContents can already use GetEffectParameters.
    mEffectParameters = effectParameters;
    CreateViewContents();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::SetViewContainer(AAX_IViewContainer* container) {
    if (container == mViewContainer) {
        return AAX_SUCCESS;
    }
    // Going straight from one container to another runs both steps, the old view's deletion and
    // then the new one's creation.
    if (mViewContainer != nullptr) {
        DeleteViewContainer();
        mViewContainer = nullptr;
    }
    if (container != nullptr) {
        mViewContainer = container;
        CreateViewContainer();
    }
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::GetViewSize(AAX_Point* /*size*/) const { return AAX_ERROR_UNIMPLEMENTED; }

void* AAX_CEffectGUI::GetViewContainerPtr() const {
    return mViewContainer != nullptr ? mViewContainer->GetPtr() : nullptr;
}
