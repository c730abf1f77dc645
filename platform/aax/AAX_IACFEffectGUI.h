// The host's handle on the view side of one effect instance, as the library
// hands it across the plug-in boundary.
#pragma once

#include "AAX.h"

class AAX_IACFEffectParameters;
class AAX_IViewContainer;

class AAX_IACFEffectGUI {
public:
    // [main thread] connects the view to the data side of the same instance,
    // made by the same plug-in; anything else is refused.
    virtual AAX_Result Initialize(AAX_IACFEffectParameters* effectParameters) = 0;
    // [main thread] shows the view in the container (non-null) or removes it
    // (null). The container must stay until it is removed.
    virtual AAX_Result SetViewContainer(AAX_IViewContainer* container) = 0;
    virtual AAX_Result GetViewSize(AAX_Point* size) = 0;
    // [main thread] the host's GUI timer.
    virtual AAX_Result TimerWakeup() = 0;
    // [main thread] deletes the view; release it before its data side.
    virtual void Release() = 0;

protected:
    ~AAX_IACFEffectGUI() = default;
};
