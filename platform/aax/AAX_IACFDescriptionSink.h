// Receives a plug-in's registered description on the host's side of the
// plug-in boundary, item by item, in registration order. Implemented by the
// host; it must not throw.
#pragma once

#include "AAX.h"

class AAX_IACFDescriptionSink {
public:
    // Plug-in level (ACFRegisterPlugin).
    virtual void SetManufacturerName(const char* name) = 0;
    virtual void AddPackageName(const char* name) = 0;

    // One effect (ACFRegisterComponent): BeginEffect, its items, then each
    // component between BeginComponent and EndComponent, then EndEffect.
    virtual void BeginEffect(const char* effectID) = 0;
    virtual void AddEffectName(const char* name) = 0;
    virtual void AddEffectCategory(std::uint32_t category) = 0;
    virtual void AddEffectProperty(std::int32_t property, AAX_CPropertyValue value) = 0;
    virtual void AddEffectProcPtr(AAX_CProcPtrID id) = 0;
    virtual void BeginComponent() = 0;
    // `kind` is an AAX_EFieldKind value.
    virtual void AddField(AAX_CFieldIndex index, std::int32_t kind, std::uint32_t size, std::int32_t type,
                          const char* name, std::uint32_t channelMask) = 0;
    virtual void AddComponentProperty(std::int32_t property, AAX_CPropertyValue value) = 0;
    virtual void SetProcessProc(AAX_CProcessProc process, AAX_CInstanceInitProc instanceInit,
                                AAX_CBackgroundProc background) = 0;
    virtual void EndComponent() = 0;
    virtual void EndEffect() = 0;

protected:
    ~AAX_IACFDescriptionSink() = default;
};
