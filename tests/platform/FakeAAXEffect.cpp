/*
 * Implements a gain effect whose state lives in atomics shared between the parameter side and the
 * render procedure. GetEffectDescriptions hands the host the components and the two factories.
 * EffectInit then registers the parameters and packets, and UpdateParameterNormalizedValue copies
 * each change into the atomics. Rendering finds the effect through the pointer delivered by the
 * "self" packet, so a context does nothing until that packet has arrived. The view keeps an Editor
 * and counts the calls made to it.
 */
#include "FakeAAXEffect.h"

#include "FakeAAXEditor.h"

#include "AAX_CBinaryDisplayDelegate.h"
#include "AAX_CBinaryTaperDelegate.h"
#include "AAX_CHostServices.h"
#include "AAX_CLinearTaperDelegate.h"
#include "AAX_CNumberDisplayDelegate.h"
#include "AAX_CParameter.h"
#include "AAX_CPercentDisplayDelegateDecorator.h"
#include "AAX_Exports.h"
#include "AAX_ICollection.h"
#include "AAX_IComponentDescriptor.h"
#include "AAX_IController.h"
#include "AAX_IEffectDescriptor.h"
#include "AAX_IPropertyMap.h"
#include "AAX_ITransport.h"
#include "AAX_IViewContainer.h"
#include "AAX_SLoadStatus.h"
#include "AAX_SPlugInChunk.h"
#include "CFPreferences.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace fakeaax {

namespace {

// Describes one component with the same stem format in and out. The field indices come from
// Context, so its layout and these ports must change together.
void describeComponent(AAX_IEffectDescriptor& effect, std::int32_t stem, AAX_CTypeID code,
                       void (*proc)(Context* const[], const void*)) {
    AAX_IComponentDescriptor* component = effect.NewComponentDescriptor();
    AAX_IPropertyMap* properties = component->NewPropertyMap();
    component->AddAudioIn(AAX_FIELD_INDEX(Context, inputs));
    component->AddAudioOut(AAX_FIELD_INDEX(Context, outputs));
    component->AddAudioBufferLength(AAX_FIELD_INDEX(Context, bufferLength));
    // The sizes are those of the packets' contents: 4 bytes for an int32 mute, 8 for the effect's
    // address.
    component->AddDataInPort(AAX_FIELD_INDEX(Context, mute), 4, AAX_eDataInPortType_Buffered);
    component->AddDataInPort(AAX_FIELD_INDEX(Context, self), 8, AAX_eDataInPortType_Buffered);
    component->AddMIDINode(AAX_FIELD_INDEX(Context, midi), AAX_eMIDINodeType_LocalInput, "FakeGain", 1);
    properties->AddProperty(AAX_eProperty_CanBypass, 1);
    properties->AddProperty(AAX_eProperty_InputStemFormat, stem);
    properties->AddProperty(AAX_eProperty_OutputStemFormat, stem);
    properties->AddProperty(AAX_eProperty_PlugInID_Native, static_cast<AAX_CPropertyValue>(code));
    // The property map, with the stem formats and the identifier, is handed over only along with a
    // procedure.
    if (proc != nullptr) {
        component->AddProcessProc_Native(proc, properties);
    }
    const AAX_Result err = effect.AddComponent(component);
    // A refusal is reported but not returned, so the caller carries on with its next component.
    if (err != 0) {
        AAX_CHostServices::HandleAssertFailure("tests/platform/FakeAAXEffect", kLineOfRefusedComponent, "err == 0", 1);
    }
}

} // namespace

AAX_Result Parameters::EffectInit() {
    // This packet has a handler of its own, SetSelfPointer, because its content is an address and
    // not a parameter value.
    mPacketDispatcher.RegisterPacket("self", AAX_FIELD_INDEX(Context, self), this, &Parameters::SetSelfPointer);
    AAX_CString bypass;
    GetMasterBypassParameter(&bypass);
    auto* bypassParameter = new AAX_CParameter<bool>(bypass.Get(), "Master Bypass", false,
                                                     AAX_CBinaryTaperDelegate<bool>(),
                                                     AAX_CBinaryDisplayDelegate<bool>("bypass", "on"), true);
    bypassParameter->SetNumberOfSteps(2);
    bypassParameter->SetType(AAX_eParameterType_Discrete);
    mParameterManager.AddParameter(bypassParameter);
    auto* gainParameter = new AAX_CParameter<float>(
        kGainID, "Gain", 1.0f, AAX_CLinearTaperDelegate<float, 2147483647>(0.0f, 1.0f),
        AAX_CPercentDisplayDelegateDecorator<float>(AAX_CNumberDisplayDelegate<float, 2u, 0u>()), true);
    gainParameter->SetNumberOfSteps(2147483647u);
    mParameterManager.AddParameter(gainParameter);
    mParameterManager.AddParameter(new AAX_CParameter<bool>(kMuteID, "Mute", false, AAX_CBinaryTaperDelegate<bool>(),
                                                            AAX_CBinaryDisplayDelegate<bool>("Off", "On"), true));
    mPacketDispatcher.RegisterPacket(kMuteID, AAX_FIELD_INDEX(Context, mute));

    // This rate stands when there is no controller or the query fails.
    initSampleRate = 44100.0f;
    if (Controller() != nullptr) {
        AAX_CSampleRate rate = 0.0f;
        if (Controller()->GetSampleRate(&rate) == AAX_SUCCESS) {
            initSampleRate = rate;
        }
    }
    // Preset because the result of the tempo query is not checked: if the call writes nothing, 120
    // remains.
    initTempo = 120.0;
    if (Transport() != nullptr) {
        Transport()->GetCurrentTempo(&initTempo);
    }
    return AAX_SUCCESS;
}

// Copies the value into the atomic that Process reads, then passes the update on to the library.
// An identifier without a branch here goes straight to the library.
AAX_Result Parameters::UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource source) {
    if (std::strcmp(id, kExplodeID) == 0) {
        throw std::runtime_error("no such parameter");
    }
    if (std::strcmp(id, kGainID) == 0) {
        gain.store(static_cast<float>(value));
    } else if (std::strcmp(id, kMuteID) == 0) {
        // Mute switches at the midpoint, while bypass below switches on for anything above zero:
        // 0.25 leaves mute off but turns bypass on.
        muted.store(value >= 0.5);
    } else if (std::strcmp(id, kMasterBypassID) == 0) {
        bypassed.store(value > 0.0);
    } else if (std::strcmp(id, kRememberID) == 0) {
        // The gain is kept as text with six decimals, so 0.5 becomes "0.500000". The value passed
        // with this identifier is not looked at.
        const macos::PrefValue remembered = macos::PrefValue::text(std::to_string(gain.load()));
        CFPreferencesSetAppValue("gain", &remembered, kEffectID);
        // A failed write returns here, before the library hears of the update.
        if (!CFPreferencesAppSynchronize(kEffectID)) return AAX_ERROR_UNIMPLEMENTED;
    }
    return AAX_CEffectParameters::UpdateParameterNormalizedValue(id, value, source);
}

// The packet holds the address itself, so the context field points at a pointer and the render
// code dereferences it twice.
AAX_Result Parameters::SetSelfPointer(AAX_CPacket& packet) {
    packet.SetSize(8);
    *packet.GetPtr<Parameters*>() = this;
    return AAX_SUCCESS;
}

// Touch and release bracket the change, so that it forms one complete gesture.
void Parameters::UserSetsGain(double value) {
    TouchParameter(kGainID);
    SetParameterNormalizedValue(kGainID, value);
    ReleaseParameter(kGainID);
}

// Chunk 'fake': "FAKE", the gain (float) and the mute switch (int32).
AAX_Result Parameters::GetNumberOfChunks(std::int32_t* count) const {
    *count = 2;
    return AAX_SUCCESS;
}

// Puts the effect's own chunk at index 0 and shifts the library's down by one: index 1 here is
// index 0 there.
AAX_Result Parameters::GetChunkIDFromIndex(std::int32_t index, AAX_CTypeID* id) const {
    if (index == 0) {
        *id = kChunkID;
        return AAX_SUCCESS;
    }
    return AAX_CEffectParameters::GetChunkIDFromIndex(index - 1, id);
}

AAX_Result Parameters::GetChunkSize(AAX_CTypeID id, std::uint32_t* size) const {
    if (id != kChunkID) {
        return AAX_CEffectParameters::GetChunkSize(id, size);
    }
    *size = 12;
    return AAX_SUCCESS;
}

AAX_Result Parameters::GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) const {
    if (id != kChunkID) {
        return AAX_CEffectParameters::GetChunk(id, chunk);
    }
    // On entry fSize is the room the caller offers; on success it is set to the 12 bytes used.
    if (chunk->fSize < 12) {
        return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    }
    const float g = gain.load();
    const std::int32_t m = muted.load() ? 1 : 0;
    std::memcpy(chunk->fData, "FAKE", 4);
    std::memcpy(chunk->fData + 4, &g, 4);
    std::memcpy(chunk->fData + 8, &m, 4);
    chunk->fSize = 12;
    return AAX_SUCCESS;
}

AAX_Result Parameters::SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk) {
    if (id != kChunkID) {
        return AAX_CEffectParameters::SetChunk(id, chunk);
    }
    // Reading wants exactly 12 bytes, whereas GetChunk accepts a larger buffer.
    if (chunk->fSize != 12 || std::memcmp(chunk->fData, "FAKE", 4) != 0) {
        return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    }
    float g = 0.0f;
    std::int32_t m = 0;
    std::memcpy(&g, chunk->fData + 4, 4);
    std::memcpy(&m, chunk->fData + 8, 4);
    // The range test is written as a negation so that a NaN, which fails both comparisons, is
    // rejected too.
    if (!(g >= 0.0f && g <= 1.0f) || (m != 0 && m != 1)) {
        return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    }
    // Reached only after every check, so a rejected chunk leaves gain and mute as they were. Going
    // through the update keeps the atomics and the library in step.
    UpdateParameterNormalizedValue(kGainID, g, AAX_eUpdateSource_Chunk);
    UpdateParameterNormalizedValue(kMuteID, m, AAX_eUpdateSource_Chunk);
    return AAX_SUCCESS;
}

AAX_Result Parameters::GetCustomData(AAX_CTypeID type, std::uint32_t size, void* data,
                                     std::uint32_t* written) const {
    // A query of another type, or one without room for the whole status, is left to the library.
    if (type != kAAX_LoadStatusType || data == nullptr || written == nullptr || size < sizeof(AAX_SLoadStatus)) {
        return AAX_CEffectParameters::GetCustomData(type, size, data, written);
    }
    AAX_SLoadStatus status;
    status.loading = stuckLoading.load() ? 1 : 0;
    status.programCount = kPrograms;
    // Filled locally and copied as bytes, so data needs no particular alignment.
    std::memcpy(data, &status, sizeof status);
    *written = sizeof status;
    return AAX_SUCCESS;
}

// Handles one context: MIDI first, then the tempo, then the audio, so a program change in this
// buffer is noted before its samples are rendered.
template <int Channels>
void Parameters::Process(const Context& context) {
    if (AAX_CMidiStream* stream = context.midi->GetNodeBuffer(); stream != nullptr && stream->mBuffer != nullptr) {
        for (std::uint32_t i = 0; i < stream->mBufferSize; ++i) {
            const AAX_CMidiPacket& packet = stream->mBuffer[i];
            // The mask drops the channel: 0xC5 becomes 0xC0, a program change on any channel. A
            // change to another program clears the flag again.
            if ((packet.mData[0] & 0xF0) == 0xC0) {
                stuckLoading.store(packet.mData[1] == kStuckProgram);
            }
            // A note-on with velocity 0 means note-off in MIDI, so it is not counted.
            if ((packet.mData[0] & 0xF0) == 0x90 && packet.mData[2] != 0) {
                const int n = notes.fetch_add(1);
                // Counting goes on past the array: the ninth note gets n = 8, raises the count to
                // 9 and stores no timestamp.
                if (n < 8) {
                    noteTimestamps[n] = packet.mTimestamp;
                }
            }
        }
    }
    if (AAX_ITransport* transport = Transport()) {
        double bpm = 0.0;
        if (transport->GetCurrentTempo(&bpm) == AAX_SUCCESS) {
            renderTempo.store(bpm);
        }
        sawTransport.store(true);
    }
    // Either source silences the output: the atomic set by a parameter update or the value
    // delivered in the context's packet. The gain is read once, so it stays constant over the
    // buffer.
    const float g = (muted.load() || *context.mute != 0) ? 0.0f : gain.load();
    const std::int32_t frames = *context.bufferLength;
    for (int c = 0; c < Channels; ++c) {
        for (std::int32_t i = 0; i < frames; ++i) {
            // Bypass wins over both gain and mute. It is read for each sample, so a switch can
            // take effect in the middle of a buffer.
            context.outputs[c][i] = bypassed.load() ? context.inputs[c][i] : context.inputs[c][i] * g;
        }
    }
}

// The host passes an array of context pointers, with end just past the last one; an empty range
// does nothing.
template <int Channels>
void Process(Context* const begin[], const void* end) {
    for (Context* const* at = begin; at != end; ++at) {
        // Like the product: a context whose effect address has not arrived
        // ends the call.
        if ((*at)->self == nullptr || *(*at)->self == nullptr) {
            return;
        }
        static_cast<Parameters*>(*(*at)->self)->Process<Channels>(**at);
    }
}

// The header only declares the template, so these instantiations let other files link against the
// mono and stereo versions.
template void Process<1>(Context* const[], const void*);
template void Process<2>(Context* const[], const void*);

GUI::GUI() : editor(std::make_unique<Editor>()) {}

// Defined here, where Editor is a complete type, because the unique_ptr needs that to delete it.
GUI::~GUI() = default;

void GUI::CreateViewContainer() {
    ++created;
    nativeSeen = GetViewContainerPtr();
    // The vertical size comes first: 300 high and 400 wide, matching the Editor's constants.
    AAX_Point size(300.0f, 400.0f);
    sizeAnswer = GetViewContainer()->SetViewSize(size);
    // With a null parent the editor refuses to open, and the rest of the view still works.
    editor->open(nativeSeen, nullptr);
}

void GUI::DeleteViewContainer() {
    ++deleted;
    // Noted before the editor closes, to record whether the container was still there when this
    // call arrived.
    containerPresentAtDelete = GetViewContainer() != nullptr;
    editor->close();
}

// Without effect parameters it answers an error and leaves size untouched.
AAX_Result GUI::GetViewSize(AAX_Point* size) const {
    if (GetEffectParameters() == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    *size = AAX_Point(300.0f, 400.0f);
    return AAX_SUCCESS;
}

AAX_Result GUI::TimerWakeup() {
    ++wakeups;
    editor->idle();
    return AAX_SUCCESS;
}

} // namespace fakeaax

// Fills one descriptor with its components, properties and factories, and adds it to the
// collection once complete.
AAX_Result GetEffectDescriptions(AAX_ICollection* collection) {
    using namespace fakeaax;
    AAX_IEffectDescriptor* effect = collection->NewDescriptor();
    if (effect == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    describeComponent(*effect, AAX_eStemFormat_Mono, AAX_FourCC('F', 'G', 'M', 'N'), &Process<1>);
    describeComponent(*effect, AAX_eStemFormat_Stereo, AAX_FourCC('F', 'G', 'S', 'T'), &Process<2>);
    // A component without a render procedure: refused, reported, and the
    // description goes on.
    describeComponent(*effect, AAX_eStemFormat_Stereo, AAX_FourCC('F', 'G', 'X', 'X'), nullptr);
    AAX_IPropertyMap* properties = effect->NewPropertyMap();
    properties->AddProperty(AAX_eProperty_ManufacturerID, static_cast<AAX_CPropertyValue>(AAX_FourCC('E', 'x', 'm', 'p')));
    properties->AddProperty(AAX_eProperty_ProductID, static_cast<AAX_CPropertyValue>(AAX_FourCC('f', 'a', 'k', 'e')));
    effect->AddProcPtr(&Parameters::Create, kAAX_ProcPtrID_Create_EffectParameters);
    effect->AddProcPtr(&GUI::Create, kAAX_ProcPtrID_Create_EffectGUI);
    effect->AddCategory(0x2000);
    effect->AddName("FakeGain");
    effect->SetProperties(properties);
    // kEffectID also names the preference domain the remembered gain is written to, so changing it
    // moves that setting.
    collection->AddEffect(kEffectID, effect);
    collection->SetManufacturerName("Example Maker");
    collection->AddPackageName("FakeGain");
    return AAX_SUCCESS;
}
