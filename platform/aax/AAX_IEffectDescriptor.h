// Describes one effect: its names, category, properties, render components
// and the create procedures of its data side and view.
#pragma once

#include "AAX.h"

class AAX_IComponentDescriptor;
class AAX_IPropertyMap;
class AAX_CEffectParameters;
class AAX_IEffectGUI;

typedef AAX_CEffectParameters* (*AAX_CCreateEffectParametersProc)();
typedef AAX_IEffectGUI* (*AAX_CCreateEffectGUIProc)();

class AAX_IEffectDescriptor {
public:
    // [main thread] a component descriptor owned by this descriptor.
    virtual AAX_IComponentDescriptor* NewComponentDescriptor() = 0;
    // [main thread] checks the component and copies it; a component without a
    // render procedure, or with the native plug-in code of one added before,
    // is refused.
    virtual AAX_Result AddComponent(AAX_IComponentDescriptor* component) = 0;
    virtual AAX_IPropertyMap* NewPropertyMap() = 0;
    // [main thread] `procPtr` is the create procedure registered under `id`:
    // an AAX_CCreateEffectParametersProc for 0, an AAX_CCreateEffectGUIProc
    // for 1.
    virtual AAX_Result AddProcPtr(void* procPtr, AAX_CProcPtrID id) = 0;
    virtual AAX_Result AddCategory(std::uint32_t category) = 0;
    virtual AAX_Result AddName(const char* name) = 0;
    // [main thread] the properties are copied now.
    virtual AAX_Result SetProperties(AAX_IPropertyMap* properties) = 0;

    AAX_Result AddProcPtr(AAX_CCreateEffectParametersProc create, AAX_CProcPtrID id) {
        return AddProcPtr(reinterpret_cast<void*>(create), id);
    }
    AAX_Result AddProcPtr(AAX_CCreateEffectGUIProc create, AAX_CProcPtrID id) {
        return AddProcPtr(reinterpret_cast<void*>(create), id);
    }

protected:
    ~AAX_IEffectDescriptor() = default;
};
