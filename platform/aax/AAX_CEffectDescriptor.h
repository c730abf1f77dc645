// The library's effect descriptor: records the effect for registration.
#pragma once

#include "AAX_CComponentDescriptor.h"
#include "AAX_CPropertyMap.h"
#include "AAX_IEffectDescriptor.h"
#include "AAX_SDescriptionData.h"

#include <memory>
#include <vector>

// The describe code gets its component descriptors and property maps from here, fills them and
// passes them back to be recorded.
class AAX_CEffectDescriptor final : public AAX_IEffectDescriptor {
public:
    AAX_IComponentDescriptor* NewComponentDescriptor() override;
    AAX_Result AddComponent(AAX_IComponentDescriptor* component) override;
    AAX_IPropertyMap* NewPropertyMap() override;
    AAX_Result AddProcPtr(void* procPtr, AAX_CProcPtrID id) override;
    using AAX_IEffectDescriptor::AddProcPtr;
    AAX_Result AddCategory(std::uint32_t category) override;
    AAX_Result AddName(const char* name) override;
    AAX_Result SetProperties(AAX_IPropertyMap* properties) override;

    const AAX_SEffectData& Data() const { return mData; }

private:
    // The id in this record is not set here; AddEffect writes it into the collection's copy.
    AAX_SEffectData mData;
    // Keeps the handed-out components alive, whether or not they were added.
    std::vector<std::unique_ptr<AAX_CComponentDescriptor>> mComponents;
    // Owns the maps made here; SetProperties copies from them.
    std::vector<std::unique_ptr<AAX_CPropertyMap>> mPropertyMaps;
};
