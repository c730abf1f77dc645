// The stand-in host's hold on one plug-in: the bundle loaded through its entry
// functions, one instance of its first effect made for a mono or stereo
// signal, and the operations a run performs on it: state, preset and
// parameters before the render, the render itself with its timed events and
// transport, and the state after it.
#pragma once

#include "HsAudioFile.h"
#include "HsSchedule.h"
#include "host/AAXHostInstance.h"
#include "host/AAXHostPlugin.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace hostsim {

class HsSession {
public:
    // Largest preset or state file taken.
    static constexpr std::size_t kMaxStateBytes = 64u << 20;

    // [main thread] null, with the reason, when the bundle cannot be loaded or
    // the effect has no component for `channels` (1 or 2).
    static std::unique_ptr<HsSession> open(const std::string& bundle, double sampleRate, int channels,
                                           std::string* error);
    ~HsSession();
    HsSession(const HsSession&) = delete;
    HsSession& operator=(const HsSession&) = delete;

    AAXHostInstance& instance() { return *mInstance; }
    double sampleRate() const { return mSampleRate; }
    int channels() const { return mChannels; }
    const std::vector<AAXHostParameterInfo>& parameters() const { return mParameters; }

    // [main thread] Each false, with the reason, on a bad file or a refusal.
    bool restoreState(const std::string& path, std::string* error);
    bool loadPreset(const std::string& path, std::string* error);
    bool saveState(const std::string& path, std::string* error);
    bool setParameter(const std::string& parameter, double value, std::string* error);

    // Called after each render call with the frames done and the total.
    using Progress = std::function<void(std::int64_t done, std::int64_t total)>;

    // [main thread, as the host's audio thread] Renders `frames` frames of
    // `input` (silence after its end) in calls of at most `blockSize` frames;
    // a call ends where an automation point lies, so each point applies from
    // its own frame. MIDI goes with the call that holds its frame. The host's
    // idle runs between calls.
    bool render(const HsAudio& input, std::int64_t frames, int blockSize, const HsTransportSettings& transport,
                const HsSchedule& schedule, HsAudio& output, const Progress& progress, std::string* error);

private:
    HsSession() = default;
    AAX_CTypeID ownChunkID();

    std::unique_ptr<AAXHostPlugin> mPlugin;
    std::unique_ptr<AAXHostInstance> mInstance; // goes before the plug-in
    std::vector<AAXHostParameterInfo> mParameters;
    double mSampleRate = 44100.0;
    int mChannels = 2;
};

} // namespace hostsim
