// The view side of one effect instance as the library drives it for the host:
// connection to the instance's data side, the view container's arrival and
// removal, the view's size and the host's GUI timer. Effects derive from
// AAX_CEffectGUI.
#pragma once

#include "AAX.h"

class AAX_IEffectParameters;
class AAX_IViewContainer;

class AAX_IEffectGUI {
public:
    virtual ~AAX_IEffectGUI() = default;

    // [main thread] connects the view to its instance's data side.
    virtual AAX_Result Initialize(AAX_IEffectParameters* effectParameters) = 0;
    // [main thread] a container arrives (non-null) or goes away (null).
    virtual AAX_Result SetViewContainer(AAX_IViewContainer* container) = 0;
    // [main thread]
    virtual AAX_Result GetViewSize(AAX_Point* size) const = 0;
    virtual AAX_Result TimerWakeup() = 0;
};
