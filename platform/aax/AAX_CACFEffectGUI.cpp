#include "AAX_CACFEffectGUI.h"

#include "AAX_CACFEffectParameters.h"
#include "AAX_CBundle.h"
#include "AAX_CException.h"
#include "AppKit.h"

AAX_CACFEffectGUI::AAX_CACFEffectGUI(std::unique_ptr<AAX_IEffectGUI> gui) : mGUI(std::move(gui)) {
    AAX_CBundle::ObjectCreated();
}

AAX_CACFEffectGUI::~AAX_CACFEffectGUI() { AAX_CBundle::ObjectDestroyed(); }

AAX_Result AAX_CACFEffectGUI::Initialize(AAX_IACFEffectParameters* effectParameters) {
    return AAX_CallGuarded([&]() -> AAX_Result {
        if (effectParameters == nullptr) {
            return AAX_ERROR_NULL_OBJECT;
        }
        // Only a data side made by this library has an effect to hand over.
        auto* ours = dynamic_cast<AAX_CACFEffectParameters*>(effectParameters);
        if (ours == nullptr) {
            return AAX_ERROR_INVALID_ARGUMENT;
        }
        return mGUI->Initialize(ours->Effect());
    });
}

AAX_Result AAX_CACFEffectGUI::SetViewContainer(AAX_IViewContainer* container) {
    return AAX_CallGuarded([&] { return mGUI->SetViewContainer(container); });
}

AAX_Result AAX_CACFEffectGUI::GetViewSize(AAX_Point* size) {
    return AAX_CallGuarded([&]() -> AAX_Result {
        if (size == nullptr) {
            return AAX_ERROR_NULL_OBJECT;
        }
        return mGUI->GetViewSize(size);
    });
}

AAX_Result AAX_CACFEffectGUI::TimerWakeup() {
    // The host's timer is one source of the platform's main loop: its turn
    // delivers the view's events, runs the main queue and the run-loop
    // timers, then the effect's wake-up, then draws what became dirty.
    return AAX_CallGuarded([&] {
        AAX_Result result = AAX_SUCCESS;
        kxmac::mainLoopTurn([&] { result = mGUI->TimerWakeup(); });
        return result;
    });
}

void AAX_CACFEffectGUI::Release() {
    AAX_CallGuarded([&] {
        delete this;
        return AAX_Result(AAX_SUCCESS);
    });
}
