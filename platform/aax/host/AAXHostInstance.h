// One effect instance as the host drives it: made through the plug-in's
// class factory, initialised with its host services, then automated, rendered
// (with MIDI packets and the scripted transport), saved and restored, shown in
// a view container, and destroyed. The context record of the chosen component
// is built from the component's declared fields.
//
//   auto plugin = AAXHostPlugin::Load("Zelvatrem.aaxplugin", &error);
//   auto instance = AAXHostInstance::Create(*plugin, 0, 1, {}, &error);
//   instance->Transport().playing = true;
//   instance->Render(in, out, 512, midi);
#pragma once

#include "AAX_CMidiPacket.h"
#include "AAX_IACFEffectGUI.h"
#include "AAX_IACFEffectParameters.h"
#include "AAX_SDescriptionData.h"
#include "host/AAXHostController.h"
#include "host/AAXHostMIDINode.h"
#include "host/AAXHostState.h"
#include "host/AAXHostViewContainer.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class AAXHostPlugin;

struct AAXHostParameterInfo {
    std::string id;
    std::string name;
    std::int32_t steps = 0;
    std::int32_t type = 0;
    bool automatable = false;
    double defaultValue = 0.0;
};

class AAXHostInstance {
public:
    // Most instances one RenderBound call takes.
    static constexpr std::size_t kMaxBatch = 64;

    // [main thread] null, with the reason in `error`, when the effect or
    // component does not exist, cannot be made, or its initialisation fails.
    static std::unique_ptr<AAXHostInstance> Create(AAXHostPlugin& plugin, std::size_t effect, std::size_t component,
                                                   const AAXHostSettings& settings, std::string* error);
    // [main thread] removes and releases the view, uninitialises and releases
    // the data side.
    ~AAXHostInstance();
    AAXHostInstance(const AAXHostInstance&) = delete;
    AAXHostInstance& operator=(const AAXHostInstance&) = delete;

    AAX_IACFEffectParameters& Effect() { return *mEffect; }
    AAXHostController& Controller() { return *mController; }
    AAXHostTransport& Transport() { return mController->Transport(); }
    const AAX_SEffectData& EffectDescription() const { return *mEffectData; }
    const AAX_SComponentData& Component() const { return *mComponent; }
    std::int32_t InputChannels() const { return mInputChannels; }
    std::int32_t OutputChannels() const { return mOutputChannels; }

    // [main thread] parameters, in the effect's order.
    std::vector<AAXHostParameterInfo> Parameters();
    std::string BypassID();
    // A change by the host (automation, the user).
    AAX_Result SetParameter(const std::string& id, double normalizedValue);
    std::optional<double> ParameterValue(const std::string& id);
    std::string ParameterText(const std::string& id, double normalizedValue, std::int32_t maxChars = 31);
    // [main thread] delivers the effect's pending set requests as parameter
    // updates, then wakes the view's timer while the view is shown (unless a
    // host that paces the view's timer itself switched that off).
    void Idle();
    void SetIdleWakesView(bool wakes) { mIdleWakesView = wakes; }

    // [audio thread] one render call of this instance alone: packets, then the
    // component's render procedure, then the transport moves on. The buffers
    // hold one pointer per channel; the packets must live until the call
    // returns. Must not allocate.
    AAX_Result Render(float* const* inputs, float* const* outputs, std::int32_t frames,
                      std::span<const AAX_CMidiPacket> midi = {});
    // [audio thread] prepares this instance's context for a RenderBound call.
    void Bind(float* const* inputs, float* const* outputs, std::int32_t frames,
              std::span<const AAX_CMidiPacket> midi = {});
    // [audio thread] one render call for several bound instances of one
    // component (at most kMaxBatch), in the given order; without packet
    // delivery the data ports keep what they hold.
    static AAX_Result RenderBound(std::span<AAXHostInstance* const> instances, bool deliverPackets = true);
    // The context record (one pointer per declared field index).
    void* const* Context() const { return mFields.data(); }

    // [main thread, or a thread that saves] state chunks.
    AAX_Result ChunkBytes(AAX_CTypeID id, std::vector<unsigned char>& bytes);
    AAX_Result SetChunkBytes(AAX_CTypeID id, const unsigned char* data, std::size_t size);
    AAX_Result SaveState(AAXHostState& state);
    // Refuses (AAX_ERROR_INVALID_ARGUMENT) a state of another effect.
    AAX_Result RestoreState(const AAXHostState& state);

    // [main thread] the view: made and connected (CreateView), shown in the
    // host's container on a native parent view (OpenView: a KxHostParentView
    // record of HostParentView.h, or null; a record of another version is
    // refused with AAX_ERROR_INVALID_ARGUMENT), removed from it (CloseView),
    // released (DestroyView). The view draws into the record and takes its
    // queued events when its timer wakes (Idle, TimerWakeup).
    AAX_Result CreateView();
    AAX_Result OpenView(void* nativeView);
    AAX_Result CloseView();
    void DestroyView();
    AAX_Result ViewSize(AAX_Point* size);
    AAX_Result TimerWakeup();
    AAX_IACFEffectGUI* View() { return mView; }
    bool ViewOpen() const { return mViewOpen; }
    AAXHostViewContainer& ViewContainer() { return mContainer; }

private:
    AAXHostInstance(AAXHostPlugin& plugin, std::size_t effect, const AAXHostSettings& settings);
    bool BuildContext(std::string* error);

    AAXHostPlugin& mPlugin;
    std::size_t mEffectIndex;
    const AAX_SEffectData* mEffectData = nullptr;
    const AAX_SComponentData* mComponent = nullptr;
    std::unique_ptr<AAXHostController> mController;
    AAX_IACFEffectParameters* mEffect = nullptr;
    bool mInitialized = false;
    AAX_IACFEffectGUI* mView = nullptr;
    bool mViewOpen = false;
    bool mIdleWakesView = true;
    AAXHostViewContainer mContainer;

    std::vector<void*> mFields;
    std::int32_t mInputChannels = 0;
    std::int32_t mOutputChannels = 0;
    std::vector<float*> mInputs;
    std::vector<float*> mOutputs;
    std::int32_t mBufferLength = 0;
    std::vector<std::unique_ptr<AAXHostMIDINode>> mMIDINodes;
};
