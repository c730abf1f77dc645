// The base class of an effect's view: keeps the instance's data side and the
// host's view container, and calls the effect's view operations when the
// container arrives and goes away.
#pragma once

#include "AAX_IEffectGUI.h"

class AAX_CEffectGUI : public AAX_IEffectGUI {
public:
    AAX_CEffectGUI() = default;
    ~AAX_CEffectGUI() override = default;
    AAX_CEffectGUI(const AAX_CEffectGUI&) = delete;
    AAX_CEffectGUI& operator=(const AAX_CEffectGUI&) = delete;

    // [main thread] keeps the data side, then CreateViewContents.
    AAX_Result Initialize(AAX_IEffectParameters* effectParameters) override;
    // [main thread] a new container is kept and CreateViewContainer runs;
    // removing it runs DeleteViewContainer while the container is still
    // there, then forgets it. Setting the container held already does nothing.
    AAX_Result SetViewContainer(AAX_IViewContainer* container) override;
    // [main thread] answers AAX_ERROR_UNIMPLEMENTED here.
    AAX_Result GetViewSize(AAX_Point* size) const override;
    // [main thread] does nothing here.
    AAX_Result TimerWakeup() override { return AAX_SUCCESS; }

    // [main thread] the effect's view operations.
    virtual void CreateViewContents() = 0;
    virtual void CreateViewContainer() = 0;
    virtual void DeleteViewContainer() = 0;

    // [main thread] null until Initialize.
    AAX_IEffectParameters* GetEffectParameters() const { return mEffectParameters; }
    // [main thread] null while the host shows no view.
    AAX_IViewContainer* GetViewContainer() const { return mViewContainer; }
    // [main thread] the container's native view, or null.
    void* GetViewContainerPtr() const;

private:
    AAX_IEffectParameters* mEffectParameters = nullptr;
    AAX_IViewContainer* mViewContainer = nullptr;
};
