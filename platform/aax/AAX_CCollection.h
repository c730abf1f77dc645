// The library's collection: records the plug-in's description for the host.
#pragma once

#include "AAX_CEffectDescriptor.h"
#include "AAX_ICollection.h"
#include "AAX_SDescriptionData.h"

#include <memory>
#include <vector>

class AAX_CCollection final : public AAX_ICollection {
public:
    AAX_IEffectDescriptor* NewDescriptor() override;
    AAX_Result AddEffect(const char* effectID, AAX_IEffectDescriptor* effect) override;
    AAX_Result SetManufacturerName(const char* name) override;
    AAX_Result AddPackageName(const char* name) override;

    // The reference lives as long as the collection and shows later additions too.
    const AAX_SCollectionData& Data() const { return mData; }

private:
    AAX_SCollectionData mData;
    // Owns the descriptors handed out by NewDescriptor, so callers must not delete them. One that
    // is never passed to AddEffect leaves no trace in mData.
    std::vector<std::unique_ptr<AAX_CEffectDescriptor>> mDescriptors;
};
