// A small effect written against the AAX stand-in, shaped like the product's
// host binding: a gain and a mute parameter with the master bypass, a packet
// carrying the effect's own address into context field 6, a single-value
// packet on field 0, a local MIDI input on field 4, mono and stereo render
// components, its own state chunk 'fake' beside the library's 'elck', a
// program loader that answers the load-status query (program kStuckProgram
// never finishes loading), a setting it writes on request, and a view. Built into the platform tests and, as a
// bundle, loaded through dlopen.
#pragma once

#include "AAX_CEffectGUI.h"
#include "AAX_CEffectParameters.h"
#include "AAX_CMidiPacket.h"

#include <atomic>
#include <memory>
#include <cstdint>

namespace fakeaax {

constexpr const char* kEffectID = "com.example.aax.FakeGain";
constexpr AAX_CTypeID kChunkID = AAX_FourCC('f', 'a', 'k', 'e');
constexpr const char* kGainID = "gain";
constexpr const char* kMuteID = "mute";
// Updating this identifier throws inside the effect.
constexpr const char* kExplodeID = "explode";
// Updating this identifier keeps the gain in the effect's settings (key "gain" of the
// preference domain kEffectID), through the settings store the effect carries.
constexpr const char* kRememberID = "remember";
constexpr int kLineOfRefusedComponent = 60; // reported with "err == 0"
// Programs 0..kPrograms-1 load at once; a change to kStuckProgram never ends loading.
constexpr std::int32_t kPrograms = 2;
constexpr int kStuckProgram = 127;

struct Context {
    std::int32_t* mute; // 0: single-value packet of "mute"
    float** inputs; // 1
    float** outputs; // 2
    std::int32_t* bufferLength; // 3
    AAX_IMIDINode* midi; // 4
    void* unused; // 5, declared nowhere
    void** self; // 6: the packet "self", the effect's address
};

class Parameters : public AAX_CEffectParameters {
public:
    static AAX_CEffectParameters* Create() { return new Parameters(); }
    Parameters() { ++live; }
    ~Parameters() override { --live; }

    AAX_Result EffectInit() override;
    AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource source) override;
    AAX_Result GetNumberOfChunks(std::int32_t* count) const override;
    AAX_Result GetChunkIDFromIndex(std::int32_t index, AAX_CTypeID* id) const override;
    AAX_Result GetChunkSize(AAX_CTypeID id, std::uint32_t* size) const override;
    AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) const override;
    AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk) override;
    AAX_Result GetCustomData(AAX_CTypeID type, std::uint32_t size, void* data,
                             std::uint32_t* written) const override;

    AAX_Result SetSelfPointer(AAX_CPacket& packet);
    // The gesture of a user turning the gain knob in the view.
    void UserSetsGain(double value);

    // [audio thread] one context of the render procedure.
    template <int Channels>
    void Process(const Context& context);

    std::atomic<float> gain{1.0f};
    std::atomic<bool> muted{false};
    std::atomic<bool> bypassed{false};
    float initSampleRate = 0.0f;
    double initTempo = 0.0;
    std::atomic<double> renderTempo{0.0};
    std::atomic<bool> sawTransport{false};
    std::atomic<int> notes{0};
    std::atomic<bool> stuckLoading{false};
    std::uint32_t noteTimestamps[8] = {};
    static inline std::atomic<int> live{0};
};

class Editor;

// With a host parent record, the view opens the small editor on it
// (FakeAAXEditor.h) and idles it at each timer wake-up.
class GUI : public AAX_CEffectGUI {
public:
    static AAX_IEffectGUI* Create() { return new GUI(); }
    GUI();
    ~GUI() override;
    void CreateViewContents() override { ++contents; }
    void CreateViewContainer() override;
    void DeleteViewContainer() override;
    AAX_Result GetViewSize(AAX_Point* size) const override;
    AAX_Result TimerWakeup() override;

    int contents = 0;
    int created = 0;
    int deleted = 0;
    int wakeups = 0;
    void* nativeSeen = nullptr;
    bool containerPresentAtDelete = false;
    AAX_Result sizeAnswer = AAX_SUCCESS;
    std::unique_ptr<Editor> editor;
};

template <int Channels>
void Process(Context* const begin[], const void* end);

} // namespace fakeaax
