// The host side of parameter automation: a parameter asks the host to set its
// value (the host answers later through the effect's parameter update) and
// reports the start and end of a user's gesture. Implemented by the host.
#pragma once

#include "AAX.h"

class AAX_IAutomationDelegate {
public:
    // [main thread]
    virtual AAX_Result PostSetValueRequest(AAX_CParamID id, double normalizedValue) = 0;
    virtual AAX_Result PostTouchRequest(AAX_CParamID id) = 0;
    virtual AAX_Result PostReleaseRequest(AAX_CParamID id) = 0;

protected:
    ~AAX_IAutomationDelegate() = default;
};
