// Makes the data side and the view of one registered effect, through the
// create procedures the effect registered.
#pragma once

#include "AAX.h"

class AAX_IACFEffectParameters;
class AAX_IACFEffectGUI;

class AAX_IACFClassFactory {
public:
    // [main thread] AAX_ERROR_NULL_OBJECT when the effect registered no such
    // procedure or the procedure made nothing.
    virtual AAX_Result CreateEffectParameters(AAX_IACFEffectParameters** out) = 0;
    virtual AAX_Result CreateEffectGUI(AAX_IACFEffectGUI** out) = 0;

protected:
    ~AAX_IACFClassFactory() = default;
};
