/*
 * Records one component's fields and its render procedure with properties. The field methods build
 * an AAX_SFieldData and hand it to AddField, which keeps indices in range and unique.
 * AddProcessProc_Native completes the component, and AAX_CEffectDescriptor::AddComponent accepts
 * it only after that.
 */
#include "AAX_CComponentDescriptor.h"

#include "AAX_CException.h"
#include "AAX_CPacket.h"

AAX_Result AAX_CComponentDescriptor::AddField(AAX_SFieldData field) {
    // Valid indices run from 0 to 63; 64 is refused.
    if (field.index < 0 || field.index >= kMaxFields) {
        return AAX_ERROR_INVALID_ARGUMENT;
    }
    for (const auto& declared : mData.fields) {
        if (declared.index == field.index) {
            return AAX_ERROR_DUPLICATE_ID;
        }
    }
    return AAX_CallGuarded([&] {
        mData.fields.push_back(std::move(field));
        return AAX_Result(AAX_SUCCESS);
    });
}

AAX_Result AAX_CComponentDescriptor::AddAudioIn(AAX_CFieldIndex field) {
    // The braces fill index, kind, packet size, type, name and channel mask in that order; audio
    // fields need only the first two.
    return AddField({field, AAX_EFieldKind::AudioIn, 0, 0, {}, 0});
}

AAX_Result AAX_CComponentDescriptor::AddAudioOut(AAX_CFieldIndex field) {
    return AddField({field, AAX_EFieldKind::AudioOut, 0, 0, {}, 0});
}

AAX_Result AAX_CComponentDescriptor::AddAudioBufferLength(AAX_CFieldIndex field) {
    return AddField({field, AAX_EFieldKind::AudioBufferLength, 0, 0, {}, 0});
}

AAX_Result AAX_CComponentDescriptor::AddDataInPort(AAX_CFieldIndex field, std::uint32_t packetSize,
                                                   AAX_EDataInPortType type) {
    // A packet holds at least one byte and at most the capacity of an AAX_CPacket.
    if (packetSize == 0 || packetSize > AAX_CPacket::kCapacity) {
        return AAX_ERROR_INVALID_ARGUMENT;
    }
    return AddField({field, AAX_EFieldKind::DataInPort, packetSize, type, {}, 0});
}

AAX_Result AAX_CComponentDescriptor::AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeType type,
                                                 const char* name, std::uint32_t channelMask) {
    if (name == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    // The outer guard is needed because turning the name into a string can throw before AddField
    // reaches its own guard.
    return AAX_CallGuarded([&] { return AddField({field, AAX_EFieldKind::MIDINode, 0, type, name, channelMask}); });
}

AAX_IPropertyMap* AAX_CComponentDescriptor::NewPropertyMap() { return AAX_NewOwned(mPropertyMaps); }

AAX_Result AAX_CComponentDescriptor::AddProcessProc_Native(AAX_CProcessProc process, AAX_IPropertyMap* properties,
                                                           AAX_CInstanceInitProc instanceInit,
                                                           AAX_CBackgroundProc background,
                                                           AAX_CSelector* selector) {
    if (process == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    // A non-null process doubles as the mark that a procedure was already added.
    if (mData.process != nullptr) {
        return AAX_ERROR_DUPLICATE_ID;
    }
    return AAX_CallGuarded([&]() -> AAX_Result {
        if (properties != nullptr) {
            const auto* map = dynamic_cast<const AAX_CPropertyMap*>(properties);
            if (map == nullptr) {
                return AAX_ERROR_INVALID_ARGUMENT;
            }
            // Copied before the process pointer is set: if the copy throws, process is still null
            // and the call can be repeated. The caller's map may change afterwards without effect.
            mData.properties = map->Properties();
        }
        mData.process = process;
        mData.instanceInit = instanceInit;
        mData.background = background;
        // The selector is optional and comes out as 0, since a component holds just one procedure.
        if (selector != nullptr) {
            *selector = 0;
        }
        return AAX_SUCCESS;
    });
}
