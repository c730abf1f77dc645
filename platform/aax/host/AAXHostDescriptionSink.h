// The host's receiver of a plug-in's description: rebuilds, from the items the
// plug-in hands across, the plain description data (create procedures appear
// by identifier only; their addresses stay in the plug-in).
#pragma once

#include "AAX_IACFDescriptionSink.h"
#include "AAX_SDescriptionData.h"

class AAXHostDescriptionSink final : public AAX_IACFDescriptionSink {
public:
    explicit AAXHostDescriptionSink(AAX_SCollectionData& target) : mTarget(target) {}

    void SetManufacturerName(const char* name) override;
    void AddPackageName(const char* name) override;
    void BeginEffect(const char* effectID) override;
    void AddEffectName(const char* name) override;
    void AddEffectCategory(std::uint32_t category) override;
    void AddEffectProperty(std::int32_t property, AAX_CPropertyValue value) override;
    void AddEffectProcPtr(AAX_CProcPtrID id) override;
    void BeginComponent() override;
    void AddField(AAX_CFieldIndex index, std::int32_t kind, std::uint32_t size, std::int32_t type, const char* name,
                  std::uint32_t channelMask) override;
    void AddComponentProperty(std::int32_t property, AAX_CPropertyValue value) override;
    void SetProcessProc(AAX_CProcessProc process, AAX_CInstanceInitProc instanceInit,
                        AAX_CBackgroundProc background) override;
    void EndComponent() override {}
    void EndEffect() override {}

    // False when an item came out of order or could not be kept.
    bool Good() const { return mGood; }

private:
    template <class Body>
    void keep(Body&& body) noexcept {
        try {
            body();
        } catch (...) {
            mGood = false;
        }
    }
    AAX_SEffectData* effect();
    AAX_SComponentData* component();

    AAX_SCollectionData& mTarget;
    bool mGood = true;
};
