/*
 * Runs one plug-in object behind the AAX parameter interface. The constructor builds the object
 * and registers it; EffectInit then registers the packets, mirrors the object's parameters as AAX
 * ones, passes the sample rate and finally marks the instance ready for renders. After that,
 * automation enters through UpdateParameterNormalizedValue and audio through render, both working
 * on the same effect record. Shutdown goes through releasePlugin, from Uninitialize or else from
 * the destructor.
 */
#include "KxAAXWrapperParameters.h"

#include "AAX_CBinaryDisplayDelegate.h"
#include "AAX_CBinaryTaperDelegate.h"
#include "AAX_CLinearTaperDelegate.h"
#include "AAX_CNumberDisplayDelegate.h"
#include "AAX_CParameter.h"
#include "AAX_CPercentDisplayDelegateDecorator.h"
#include "AAX_IController.h"
#include "AAX_ITransport.h"
#include "KxAAXInstanceRegistry.h"
#include "KxAAXWrapper.h"
#include "KxAAXWrapper_Alg_Context.h"
#include "KxLIB.h"
#include "KxUniClient.h"
#include "VstParameterProperties.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr const char* kWrapperPacket = "effc";
constexpr std::size_t kNameCapacity = 128;

} // namespace

AAX_CEffectParameters* KxAAXWrapperParameters::Create() {
    // The library's process-wide tables exist before the first instance,
    // however the host reached this bundle.
    KxAAXLibraryStart();
    return new KxAAXWrapperParameters();
}

KxAAXWrapperParameters::KxAAXWrapperParameters() {
    KxAppData appData{"1.0.0.000", 9, "Zelvatrem"};
    KxLIB::init(appData, 1, true);
    // Until the record is registered, every host query of the construction
    // answers 0.
    plugin = new KxUniClient(&KxAAXWrapperParameters::UniClientCallback, false);
    effect = plugin->getAeffect();
    // When registration fails the plug-in object is deleted by hand, because the destructor does
    // not run for a constructor that throws.
    if (!KxAAXInstanceRegistry::add(this, effect)) {
        delete plugin;
        throw std::bad_alloc();
    }
    // Keeps the size last announced to the plug-in object; render compares each block with it.
    maxBlockSize = kStartBlockSize;
    plugin->setBlockSize(kStartBlockSize);
    plugin->resume();
}

KxAAXWrapperParameters::~KxAAXWrapperParameters() {
    // A host that releases without uninitialising still must not leave a
    // registered record behind, nor the plug-in object.
    if (plugin != nullptr) {
        releasePlugin();
    }
}

// Leaving the registry comes first, so that host queries made during close() find no wrapper and
// answer 0. The effect record comes from the plug-in object, so both pointers are cleared
// together; the null keeps the destructor from deleting again after Uninitialize.
void KxAAXWrapperParameters::releasePlugin() {
    KxAAXInstanceRegistry::remove(this);
    if (plugin != nullptr) {
        plugin->close();
        delete plugin;
        plugin = nullptr;
        effect = nullptr;
    }
}

AAX_Result KxAAXWrapperParameters::EffectInit() {
    mPacketDispatcher.RegisterPacket(kWrapperPacket, AAX_FIELD_INDEX(KxAAXWrapper_Alg_Context, wrapper), this,
                                     &KxAAXWrapperParameters::SetWrapperPointer);
    AAX_CString bypassID;
    GetMasterBypassParameter(&bypassID);
    auto* bypass = new AAX_CParameter<bool>(bypassID.Get(), "Master Bypass", false, AAX_CBinaryTaperDelegate<bool>(),
                                            AAX_CBinaryDisplayDelegate<bool>("bypass", "on"), true);
    bypass->SetNumberOfSteps(2);
    bypass->SetType(AAX_eParameterType_Discrete);
    // Set before updateParameters runs, which spares the parameter with this identifier and
    // removes the others.
    bypassParameter = bypass;
    mParameterManager.AddParameter(bypass);
    mPacketDispatcher.RegisterPacket(bypassID.Get(), AAX_FIELD_INDEX(KxAAXWrapper_Alg_Context, bypass));

    // Must come before inEffectInit is set below, since updateParameters returns at once while
    // that flag is on.
    updateParameters();

    AAX_CSampleRate sampleRate = 0.0f;
    if (Controller() != nullptr && Controller()->GetSampleRate(&sampleRate) == AAX_SUCCESS) {
        timeInfo.sampleRate = sampleRate;
    } else {
        // Without a controller, or when its call fails, 44100 stands in; the tempo below falls
        // back to 120 in the same way.
        timeInfo.sampleRate = 44100.0;
    }
    double tempo = 0.0;
    if (Transport() != nullptr && Transport()->GetCurrentTempo(&tempo) == AAX_SUCCESS) {
        timeInfo.tempo = tempo;
    } else {
        timeInfo.tempo = 120.0;
    }
    timeInfo.barStartPos = 0.0;

    inEffectInit = true;
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, static_cast<float>(timeInfo.sampleRate));
    inEffectInit = false;
    // Renders reach the instance only from here on, when all of the above is
    // visible to them.
    if (!KxAAXInstanceRegistry::setReady(this, true)) {
        return AAX_ERROR_OUT_OF_MEMORY;
    }
    return AAX_SUCCESS;
}

// Builds one AAX parameter from the plug-in object's flags, name and present value. The identifier
// is the index as decimal text, 12 becoming "12", which pluginIndexOf turns back into the index
// when automation arrives.
void KxAAXWrapperParameters::addPluginParameter(int index) {
    VstParameterProperties properties{};
    plugin->getParameterProperties(index, &properties);
    char name[kNameCapacity] = {};
    plugin->getParameterName(index, name);
    name[kNameCapacity - 1] = '\0';
    char id[32];
    identifierOf(index, id);
    const float current = plugin->getParameter(index);
    AAX_IParameter* parameter = nullptr;
    if ((properties.flags & kVstParameterIsSwitch) == 0) {
        parameter = new AAX_CParameter<float>(
            id, name, 0.0f, AAX_CLinearTaperDelegate<float, 2147483647>(0.0f, 1.0f),
            AAX_CPercentDisplayDelegateDecorator<float>(AAX_CNumberDisplayDelegate<float, 2u, 0u>()), true);
        parameter->SetNumberOfSteps(2147483647u);
        // The present value becomes the default, so a reset in the host returns to what the
        // plug-in object held at this rebuild.
        parameter->SetNormalizedDefaultValue(current);
    } else {
        parameter = new AAX_CParameter<bool>(id, name, false, AAX_CBinaryTaperDelegate<bool>(),
                                             AAX_CBinaryDisplayDelegate<bool>("Off", "On"), true);
        parameter->SetNumberOfSteps(2);
        // A switch is split at the middle: 0.5 gives on, 0.49 gives off.
        parameter->SetNormalizedDefaultValue(current >= 0.5f ? 1.0 : 0.0);
    }
    // The host shows what the plug-in object holds, not 0.
    parameter->SetToDefaultValue();
    mParameterManager.AddParameter(parameter);
}

void KxAAXWrapperParameters::updateParameters() {
    if (inEffectInit || plugin == nullptr) {
        return;
    }
    const std::string bypassID = bypassParameter != nullptr ? bypassParameter->Identifier() : std::string();
    // Identifiers are copied out first, because removing parameters inside the counting loop would
    // shift the later ones down and skip some.
    std::vector<std::string> stale;
    for (std::int32_t i = 0; i < mParameterManager.NumParameters(); ++i) {
        const AAX_IParameter* parameter = mParameterManager.GetParameter(i);
        if (parameter != nullptr && bypassID != parameter->Identifier()) {
            stale.emplace_back(parameter->Identifier());
        }
    }
    for (const std::string& id : stale) {
        mParameterManager.RemoveParameterByID(id.c_str());
    }
    for (int i = 0; i < effect->numParams; ++i) {
        addPluginParameter(i);
    }
    displayUpdateRequested.store(false);
}

namespace {

// The plug-in index an identifier names: only the whole decimal texts of
// 0..count-1; -1 for anything else.
int pluginIndexOf(AAX_CParamID id, int count) {
    if (id == nullptr || *id < '0' || *id > '9') {
        return -1;
    }
    long index = 0;
    for (const char* c = id; *c != '\0'; ++c) {
        // Testing index before it grows keeps it from overflowing on long texts. With count 117,
        // "116" runs 1, 11, 116 and is accepted; "1170" reaches 117 and is refused at its last
        // digit, while "117" is refused by the final test.
        if (*c < '0' || *c > '9' || index >= count) {
            return -1;
        }
        index = index * 10 + (*c - '0');
    }
    // No leading zeros: "007" is not the identifier of 7.
    if (id[0] == '0' && id[1] != '\0') {
        return -1;
    }
    return index < count ? static_cast<int>(index) : -1;
}

} // namespace

AAX_Result KxAAXWrapperParameters::UpdateParameterNormalizedValue(AAX_CParamID id, double value,
                                                                  AAX_EUpdateSource source) {
    if (plugin != nullptr && id != nullptr) {
        if (bypassParameter != nullptr && std::strcmp(id, bypassParameter->Identifier()) == 0) {
            // A bypass value above 0 switches on, so 0.2 does as much as 1.
            plugin->setBypass(value > 0.0);
        } else {
            const int index = pluginIndexOf(id, effect->numParams);
            // The plug-in object's values are 0..1; a value that is no number never reaches it.
            if (index >= 0 && !std::isnan(value)) {
                // Values outside the range are clamped, 1.2 becoming 1.0; the base call below
                // still gets the value as it came.
                effect->setParameter(effect, index, static_cast<float>(std::clamp(value, 0.0, 1.0)));
            }
        }
    }
    return AAX_CEffectParameters::UpdateParameterNormalizedValue(id, value, source);
}

AAX_Result KxAAXWrapperParameters::Uninitialize() {
    releasePlugin();
    // Comes after the plug-in object is gone, mirroring the constructor, which calls init before
    // building it.
    KxLIB::deinit();
    return AAX_SUCCESS;
}

AAX_Result KxAAXWrapperParameters::SetWrapperPointer(AAX_CPacket& packet) {
    // The packet holds one pointer, 8 bytes on a 64-bit platform; the context's wrapper field
    // points at it.
    packet.SetSize(8);
    *packet.GetPtr<KxAAXWrapperParameters*>() = this;
    return AAX_SUCCESS;
}

void KxAAXWrapperParameters::render(AAX_IMIDINode* midiNode, float** inputs, float** outputs, std::int32_t frames) {
    // MIDI goes in before the audio call, so that the events are there when this block is
    // processed. An empty buffer causes no dispatcher call.
    if (midiNode != nullptr && midiInBuffer.takePackets(midiNode->GetNodeBuffer()) &&
        midiInBuffer.events->numEvents > 0) {
        effect->dispatcher(effect, effProcessEvents, 0, 0, midiInBuffer.events, 0.0f);
    }
    // The announced size only grows: after 1024, a block of 2048 is announced and resumes the
    // plug-in object, and a following block of 512 changes nothing.
    if (frames > maxBlockSize) {
        maxBlockSize = frames;
        plugin->setBlockSize(frames);
        plugin->resume();
    }
    // A call with no frames still delivers its MIDI above but skips the processing.
    if (frames > 0) {
        effect->processReplacing(effect, inputs, outputs, frames);
    }
}
