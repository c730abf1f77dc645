// The description of a whole plug-in: its effects, maker and package names.
// The library hands one to the effect's GetEffectDescriptions.
#pragma once

#include "AAX.h"

class AAX_IEffectDescriptor;

class AAX_ICollection {
public:
    // [main thread] an effect descriptor owned by the collection; null when
    // none can be made.
    virtual AAX_IEffectDescriptor* NewDescriptor() = 0;
    // [main thread] registers the effect under a unique, non-empty identifier;
    // the description is copied now.
    virtual AAX_Result AddEffect(const char* effectID, AAX_IEffectDescriptor* effect) = 0;
    virtual AAX_Result SetManufacturerName(const char* name) = 0;
    virtual AAX_Result AddPackageName(const char* name) = 0;

protected:
    ~AAX_ICollection() = default;
};
