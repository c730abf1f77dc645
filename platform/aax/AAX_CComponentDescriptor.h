// The library's component descriptor: records the fields and the render
// procedure for registration.
#pragma once

#include "AAX_CPropertyMap.h"
#include "AAX_IComponentDescriptor.h"
#include "AAX_SDescriptionData.h"

#include <memory>
#include <vector>

// The describe code fills this object through the interface; the effect descriptor then copies
// Data(), so it has to be complete before AddComponent.
class AAX_CComponentDescriptor final : public AAX_IComponentDescriptor {
public:
    // Limits the index, not just the number of fields: the highest usable index is 63, and gaps
    // between indices are accepted.
    static constexpr AAX_CFieldIndex kMaxFields = 64;

    AAX_Result AddAudioIn(AAX_CFieldIndex field) override;
    AAX_Result AddAudioOut(AAX_CFieldIndex field) override;
    AAX_Result AddAudioBufferLength(AAX_CFieldIndex field) override;
    AAX_Result AddDataInPort(AAX_CFieldIndex field, std::uint32_t packetSize, AAX_EDataInPortType type) override;
    AAX_Result AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeType type, const char* name,
                           std::uint32_t channelMask) override;
    AAX_IPropertyMap* NewPropertyMap() override;
    // A second procedure is refused (AAX_ERROR_DUPLICATE_ID), a null one too.
    AAX_Result AddProcessProc_Native(AAX_CProcessProc process, AAX_IPropertyMap* properties,
                                     AAX_CInstanceInitProc instanceInit, AAX_CBackgroundProc background,
                                     AAX_CSelector* selector) override;
    using AAX_IComponentDescriptor::AddProcessProc_Native;

    const AAX_SComponentData& Data() const { return mData; }

private:
    // Shared last step of the field methods; a refused field leaves the earlier ones unchanged.
    AAX_Result AddField(AAX_SFieldData field);

    AAX_SComponentData mData;
    // Owns the maps handed out by NewPropertyMap for the descriptor's lifetime. Only the map given
    // to AddProcessProc_Native has its properties copied into mData.
    std::vector<std::unique_ptr<AAX_CPropertyMap>> mPropertyMaps;
};
