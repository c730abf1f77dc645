/*
 * Builds the plug-in's description by calling the host's descriptor interfaces. describeEffects
 * obtains an effect descriptor and hands it to describePlugIn, which registers a mono and a stereo
 * component through describeComponent and then the effect-wide properties, create procedures,
 * category and name. describeAlgComponent instead fills a component that its caller already has.
 * Both component paths go through declareFields and addProcedure, so the context layout and the
 * stem properties are stated in one place. No state is kept between calls.
 */
#include "KxAAXDescription.h"

#include "AAX_CHostServices.h"
#include "AAX_ICollection.h"
#include "AAX_IComponentDescriptor.h"
#include "AAX_IPropertyMap.h"

namespace KxAAXDescription {

namespace {

// Each index is taken from the member's place in KxAAXWrapper_Alg_Context, so reordering the
// structure needs no change here, but a new member the host should fill has to be declared here
// too.
void declareFields(AAX_IComponentDescriptor& component) {
    component.AddAudioIn(AAX_FIELD_INDEX(KxAAXWrapper_Alg_Context, inputs));
    component.AddAudioOut(AAX_FIELD_INDEX(KxAAXWrapper_Alg_Context, outputs));
    component.AddAudioBufferLength(AAX_FIELD_INDEX(KxAAXWrapper_Alg_Context, bufferLength));
    component.AddDataInPort(AAX_FIELD_INDEX(KxAAXWrapper_Alg_Context, bypass), kBypassPortSize,
                            AAX_eDataInPortType_Buffered);
    // The render reads a wrapper pointer through this port, so the port size of 8 bytes has to
    // match a 64-bit pointer.
    component.AddDataInPort(AAX_FIELD_INDEX(KxAAXWrapper_Alg_Context, wrapper), kWrapperPortSize,
                            AAX_eDataInPortType_Buffered);
    component.AddMIDINode(AAX_FIELD_INDEX(KxAAXWrapper_Alg_Context, midiNode), AAX_eMIDINodeType_LocalInput,
                          kProductName, 1);
}

// The stem properties, native code and render procedure of one stem format.
void addProcedure(AAX_IComponentDescriptor& component, AAX_IPropertyMap* properties, std::int32_t stem,
                  AAX_CTypeID plugInID, RenderProc render) {
    // Input and output get the same format, so a component never changes the channel count.
    properties->AddProperty(AAX_eProperty_InputStemFormat, stem);
    properties->AddProperty(AAX_eProperty_OutputStemFormat, stem);
    properties->AddProperty(AAX_eProperty_PlugInID_Native, static_cast<AAX_CPropertyValue>(plugInID));
    // The map must already hold the stem formats and native code, because it is what describes
    // this procedure to the host.
    component.AddProcessProc_Native(render, properties, nullptr, nullptr, nullptr);
}

void describeComponent(AAX_IEffectDescriptor& effect, std::int32_t stem, AAX_CTypeID plugInID, RenderProc render,
                       std::int32_t refusedLine) {
    AAX_IComponentDescriptor* component = effect.NewComponentDescriptor();
    // A component that cannot be created is reported in the same way as a refused one, and the
    // effect goes on with its other stem format.
    if (component == nullptr) {
        AAX_CHostServices::HandleAssertFailure(kSourcePath, refusedLine, "err == 0", 1);
        return;
    }
    AAX_IPropertyMap* properties = component->NewPropertyMap();
    declareFields(*component);
    // Without a property map the component is still added, with its fields but no render
    // procedure.
    if (properties != nullptr) {
        properties->AddProperty(AAX_eProperty_CanBypass, 1);
        addProcedure(*component, properties, stem, plugInID, render);
    }
    const AAX_Result err = effect.AddComponent(component);
    if (err != 0) {
        AAX_CHostServices::HandleAssertFailure(kSourcePath, refusedLine, "err == 0", 1);
    }
}

} // namespace

AAX_Result describeEffects(AAX_ICollection* collection, const Procedures& procedures) {
    // A null collection also ends as a null effect, so the one test below covers both cases.
    AAX_IEffectDescriptor* effect = collection != nullptr ? collection->NewDescriptor() : nullptr;
    if (effect == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    // The descriptor is filled completely before it is added to the collection. The result is not
    // needed, since describePlugIn returns only AAX_SUCCESS.
    describePlugIn(*effect, procedures);
    collection->AddEffect(kEffectID, effect);
    collection->SetManufacturerName(kManufacturerName);
    collection->AddPackageName(kProductName);
    return AAX_SUCCESS;
}

AAX_Result describePlugIn(AAX_IEffectDescriptor& effect, const Procedures& procedures) {
    describeComponent(effect, AAX_eStemFormat_Mono, kMonoPlugInID, procedures.mono, kMonoRefusedLine);
    describeComponent(effect, AAX_eStemFormat_Stereo, kStereoPlugInID, procedures.stereo, kStereoRefusedLine);
    AAX_IPropertyMap* properties = effect.NewPropertyMap();
    if (properties != nullptr) {
        properties->AddProperty(AAX_eProperty_ManufacturerID, static_cast<AAX_CPropertyValue>(kManufacturerID));
        properties->AddProperty(AAX_eProperty_ProductID, static_cast<AAX_CPropertyValue>(kProductID));
        properties->AddProperty(AAX_eProperty_CanBypass, 1);
        properties->AddProperty(AAX_eProperty_UsesClientGUI, 0);
    }
    effect.AddProcPtr(procedures.createParameters, kAAX_ProcPtrID_Create_EffectParameters);
    effect.AddProcPtr(procedures.createView, kAAX_ProcPtrID_Create_EffectGUI);
    effect.AddCategory(kCategory);
    effect.AddName(kProductName);
    // A missing map costs only the effect-wide properties; the procedures, category and name above
    // are set regardless.
    if (properties != nullptr) {
        effect.SetProperties(properties);
    }
    return AAX_SUCCESS;
}

void describeAlgComponent(AAX_EStemFormat stem, AAX_IComponentDescriptor& component, const Procedures& procedures) {
    declareFields(component);
    AAX_IPropertyMap* properties = component.NewPropertyMap();
    if (properties == nullptr) {
        return;
    }
    properties->AddProperty(AAX_eProperty_CanBypass, 1);
    // The native code and the procedure must be chosen together: mono pairs kMonoPlugInID with
    // procedures.mono, stereo likewise.
    if (stem == AAX_eStemFormat_Mono) {
        addProcedure(component, properties, stem, kMonoPlugInID, procedures.mono);
    } else if (stem == AAX_eStemFormat_Stereo) {
        addProcedure(component, properties, stem, kStereoPlugInID, procedures.stereo);
    }
}

} // namespace KxAAXDescription
