// The library's class factory of one registered effect: calls the effect's
// create procedures and wraps what they make into the host's handles.
#pragma once

#include "AAX_IACFClassFactory.h"
#include "AAX_IEffectDescriptor.h"

class AAX_CACFClassFactory final : public AAX_IACFClassFactory {
public:
    AAX_CACFClassFactory(AAX_CCreateEffectParametersProc createParameters, AAX_CCreateEffectGUIProc createGUI)
        : mCreateParameters(createParameters), mCreateGUI(createGUI) {}

    AAX_Result CreateEffectParameters(AAX_IACFEffectParameters** out) override;
    AAX_Result CreateEffectGUI(AAX_IACFEffectGUI** out) override;

private:
    AAX_CCreateEffectParametersProc mCreateParameters;
    AAX_CCreateEffectGUIProc mCreateGUI;
};
