// The library's side of the host's handle on an instance's view: owns the
// effect's AAX_IEffectGUI and forwards every call to it, turning whatever is
// thrown into a result code.
#pragma once

#include "AAX_IACFEffectGUI.h"
#include "AAX_IEffectGUI.h"

#include <memory>

class AAX_CACFEffectGUI final : public AAX_IACFEffectGUI {
public:
    explicit AAX_CACFEffectGUI(std::unique_ptr<AAX_IEffectGUI> gui);
    ~AAX_CACFEffectGUI();
    AAX_CACFEffectGUI(const AAX_CACFEffectGUI&) = delete;
    AAX_CACFEffectGUI& operator=(const AAX_CACFEffectGUI&) = delete;

    AAX_Result Initialize(AAX_IACFEffectParameters* effectParameters) override;
    AAX_Result SetViewContainer(AAX_IViewContainer* container) override;
    AAX_Result GetViewSize(AAX_Point* size) override;
    AAX_Result TimerWakeup() override;
    void Release() override;

private:
    std::unique_ptr<AAX_IEffectGUI> mGUI;
};
