// Describes one render component of an effect: the fields of its algorithm
// context record (audio, buffer length, data ports, MIDI nodes) and its
// native render procedure with that procedure's properties.
#pragma once

#include "AAX.h"

class AAX_IPropertyMap;

class AAX_IComponentDescriptor {
public:
    // [main thread] each field index may be declared once (0..63).
    virtual AAX_Result AddAudioIn(AAX_CFieldIndex field) = 0;
    virtual AAX_Result AddAudioOut(AAX_CFieldIndex field) = 0;
    virtual AAX_Result AddAudioBufferLength(AAX_CFieldIndex field) = 0;
    virtual AAX_Result AddDataInPort(AAX_CFieldIndex field, std::uint32_t packetSize,
                                     AAX_EDataInPortType type) = 0;
    virtual AAX_Result AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeType type, const char* name,
                                   std::uint32_t channelMask) = 0;
    // [main thread] a property map owned by this descriptor.
    virtual AAX_IPropertyMap* NewPropertyMap() = 0;
    // [main thread] the render procedure; the properties are copied now.
    virtual AAX_Result AddProcessProc_Native(AAX_CProcessProc process, AAX_IPropertyMap* properties,
                                             AAX_CInstanceInitProc instanceInit,
                                             AAX_CBackgroundProc background, AAX_CSelector* selector) = 0;

    // A render procedure over the effect's own context record type.
    template <class Context>
    AAX_Result AddProcessProc_Native(void (*process)(Context* const inInstancesBegin[], const void* inInstancesEnd),
                                     AAX_IPropertyMap* properties = nullptr,
                                     AAX_CInstanceInitProc instanceInit = nullptr,
                                     AAX_CBackgroundProc background = nullptr,
                                     AAX_CSelector* selector = nullptr) {
        // The context pointers travel as untyped pointers of the same size.
        return AddProcessProc_Native(reinterpret_cast<AAX_CProcessProc>(process), properties, instanceInit,
                                     background, selector);
    }

protected:
    ~AAX_IComponentDescriptor() = default;
};
