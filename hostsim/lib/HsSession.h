// The stand-in host's hold on one plug-in: the bundle loaded through its entry
// functions, one instance of its first effect made for a mono or stereo
// signal, and the operations a run performs on it: state, preset and
// parameters before the render, the render itself with its timed events and
// transport, and the state after it.
//
// Offline or live. A plug-in may load programs on a thread of its own and stay
// silent meanwhile; live, the host plays on regardless. Offline (the default),
// the session renders as a host's bounce should: each program change goes out
// in a call of no frames just before the block that starts at its frame, and
// the next block waits until the plug-in says (AAX_SLoadStatus, through the
// instance's custom data) that the load is over; a change the plug-in takes at a tick
// of a block instead (queued behind MIDI sent before it) is waited for after that block,
// and the MIDI sent after the change waited for that load. The wait happens here, on the
// host's side, between render calls: the plug-in's audio path never blocks,
// and a plug-in that does not answer the query renders as it would live. Live
// (setRealtime), the MIDI goes with its block and the blocks are paced to the
// clock.
#pragma once

#include "AAX_SLoadStatus.h"
#include "HsAudioFile.h"
#include "HsSchedule.h"
#include "host/AAXHostInstance.h"
#include "host/AAXHostPlugin.h"

#include <cstdint>
#include <deque>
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
    // the effect has no component for `channels` (1 or 2). `bundle` is a bundle folder
    // by any name that leads to it, or its library (pluginLibrary).
    static std::unique_ptr<HsSession> open(const std::string& bundle, double sampleRate, int channels,
                                           std::string* error);
    ~HsSession();
    HsSession(const HsSession&) = delete;
    HsSession& operator=(const HsSession&) = delete;

    AAXHostInstance& instance() { return *mInstance; }
    // The plug-in as loaded: its entry functions lie in the library the system opened.
    const AAXHostPlugin& plugin() const { return *mPlugin; }
    double sampleRate() const { return mSampleRate; }
    int channels() const { return mChannels; }
    const std::vector<AAXHostParameterInfo>& parameters() const { return mParameters; }

    // [main thread] Each false, with the reason, on a bad file or a refusal.
    bool restoreState(const std::string& path, std::string* error);
    bool loadPreset(const std::string& path, std::string* error);
    bool saveState(HsPendingFile& file, std::string* error);
    bool setParameter(const std::string& parameter, double value, std::string* error);

    // [main thread] The texts of the values of a parameter of a few steps (a switch: Off,
    // On), as the plug-in shows them, from 0 to 1; none for a parameter of many steps.
    std::vector<std::string> stepTexts(const AAXHostParameterInfo& info);
    // [main thread] The values a parameter takes, as the plug-in shows them: every step of
    // a parameter of a few ("Off/On"), else the two ends ("0.00% .. 100.00%").
    std::string rangeText(const AAXHostParameterInfo& info);
    // [main thread] The normalized value of `text` written as the plug-in shows the values
    // of the parameter `id` (valueOfShownText); null, with the reason, when it is none.
    std::optional<double> shownValue(const std::string& id, const std::string& text, std::string* why);

    // [main thread] sets a preset held in memory (as --preset does a file).
    bool loadPresetBytes(const std::vector<unsigned char>& bytes, const std::string& what, std::string* error);
    // [main thread] the effect's own state chunk as it stands; empty when it
    // gives none.
    std::vector<unsigned char> presetBytes();
    // [main thread] the plug-in's program-load status, when it offers one.
    std::optional<AAX_SLoadStatus> loadStatus();

    // Live renders: the MIDI goes with its block, blocks are paced to the clock.
    void setRealtime(bool realtime) { mRealtime = realtime; }
    // [main thread] Offline: whether the plug-in was loading a program when the last render
    // call came back (it took the change at a tick of that call, behind MIDI sent before it)
    // and the session waited for the load, so that the program plays from the next call on.
    bool loadedAfterLastCall() const { return mLoadedAfterCall; }
    // [main thread] Offline: the MIDI of the last render that the plug-in took later than
    // its frame, behind the program changes it took at a tick of a call: the MIDI sent from
    // such a change on waited for its load, which the session waited for after that call.
    const HsMidiHolds& midiHeldBehindLoads() const { return mHeldBehindLoads; }
    // [main thread] Offline: whether a program change the plug-in queued behind MIDI sent
    // before it still waits to be taken, at a tick of a later call.
    bool changesQueued() const { return !mQueuedChanges.empty(); }
    // How long an offline render waits for one program load.
    void setLoadWait(double seconds) { mLoadWaitSeconds = seconds; }
    static constexpr double kLoadWaitSeconds = 30.0;

    // Called after each render call with the frames done and the total.
    using Progress = std::function<void(std::int64_t done, std::int64_t total)>;

    // [main thread, as the host's audio thread] Renders `frames` frames of
    // `input` (silence after its end) in calls of at most `blockSize` frames;
    // a call ends where an automation point lies, so each point applies from
    // its own frame (one at `frames` after the last call), and offline also
    // where a program change lies. MIDI goes
    // with the call that holds its frame (offline, program changes go ahead
    // of theirs, see above). The host's idle runs between calls. False, with
    // the reason, when a render call fails or, offline, a program load does
    // not end within the load wait.
    bool render(const HsAudio& input, std::int64_t frames, int blockSize, const HsTransportSettings& transport,
                const HsSchedule& schedule, HsAudio& output, const Progress& progress, std::string* error);

    // Where a streamed render's input comes from and its output goes, a call at a
    // time: `count` channels of `n` frames from frame `position`. False, with the
    // reason, stops the render.
    using Source = std::function<bool(float* const* channels, std::size_t count, std::int64_t position,
                                      std::int64_t n, std::string* error)>;
    using Sink = std::function<bool(const float* const* channels, std::size_t count, std::int64_t position,
                                    std::int64_t n, std::string* error)>;
    // [main thread, as the host's audio thread] The render above, streamed: the
    // input is asked for as each call needs it and the output handed on as each
    // call gives it, so that nothing grows with the render's length. False, with
    // the reason, as above or when the source or the sink fails.
    bool render(const Source& source, std::int64_t frames, int blockSize, const HsTransportSettings& transport,
                const HsSchedule& schedule, const Sink& sink, const Progress& progress, std::string* error);

private:
    HsSession() = default;
    AAX_CTypeID ownChunkID();
    // Hands `bytes` to the effect as its own chunk: its result, with what the plug-in
    // said meanwhile, or kNoPresetChunk when the effect has none.
    static constexpr AAX_Result kNoPresetChunk = 1;
    AAX_Result setPreset(const std::vector<unsigned char>& bytes, std::string& said);
    // Offline: hands `changes` (of one frame) to the plug-in in a call of no frames and
    // waits for the load they start; those it starts none for are kept as queued.
    bool loadPrograms(const std::vector<HsScheduledMidi>& changes, std::string* error);
    // Offline, after the call of the frames [from, to): where the plug-in is loading, it took
    // a change it had queued at a tick of the call; its hold is kept and its load waited for.
    bool takeLoadAfterCall(const HsScheduledMidi& lastChange, std::int64_t from, std::int64_t to,
                           std::string* error);
    // Offline: waits until the plug-in says its load of `program` (sent at `atSeconds`) is
    // over; false, with the reason, when it is not within the load wait.
    bool waitForLoad(int program, double atSeconds, std::string* error);

    std::unique_ptr<AAXHostPlugin> mPlugin;
    std::unique_ptr<AAXHostInstance> mInstance; // goes before the plug-in
    std::vector<AAXHostParameterInfo> mParameters;
    double mSampleRate = 44100.0;
    int mChannels = 2;
    bool mRealtime = false;
    bool mLoadedAfterCall = false;
    // The plug-in's control ticks, of this many frames from a render's first.
    static constexpr std::int64_t kTickFrames = 64;
    // Offline: the program changes the plug-in queued behind MIDI sent before them (it began
    // no load in their call of no frames), oldest first, and the holds of the MIDI behind
    // those it has taken.
    std::deque<HsScheduledMidi> mQueuedChanges;
    HsMidiHolds mHeldBehindLoads;
    double mLoadWaitSeconds = kLoadWaitSeconds;
};

// A file of the right kind that cannot be read whole, as `option` names it, with what
// is wrong with it: "--preset: PATH is a damaged preset: REASON".
std::string damaged(const char* option, const std::string& path, const char* kind, const std::string& reason);

// The refusal of a saved host state given where a preset belongs; empty for
// anything else.
std::string hostStateGivenAsPreset(const std::string& path, const std::vector<unsigned char>& bytes);

} // namespace hostsim
