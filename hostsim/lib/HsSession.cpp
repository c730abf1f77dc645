/*
 * Loads a plug-in bundle, makes one instance of its first effect and drives it through state,
 * preset and parameter changes and an offline or live render. `open` comes first and hands out a
 * session only once plug-in, component and instance all exist, so the other methods use
 * `mInstance` without a null check. Both `render` overloads share one loop: the buffered one wraps
 * its audio in a source and a sink and calls the streamed one. That loop cuts the timeline into
 * blocks at timed events and, offline, lets `loadPrograms`, `takeLoadAfterCall` and `waitForLoad`
 * hold back the next block while the plug-in reports a load. `mQueuedChanges` carries program
 * changes not yet taken from one block to the next, and each render starts by clearing it.
 */
#include "HsSession.h"

#include "HsNotices.h"
#include "HsOutputCheck.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace hostsim {
namespace {

// The library's own control chunk, which every effect offers beside its own.
constexpr AAX_CTypeID kControlChunk = AAX_FourCC('e', 'l', 'c', 'k');

// Callers may pass a null `error` when they only want the outcome; the text is then dropped.
void setError(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
}

// The upper four bits of a MIDI status byte give the message kind, the lower four the channel.
constexpr unsigned char kProgramChange = 0xC0;

// Masking off the channel lets a change on any channel match: 0xC5 & 0xF0 gives 0xC0, while a
// note-on, 0x95, gives 0x90.
bool isProgramChange(const HsScheduledMidi& message) { return (message.data[0] & 0xF0) == kProgramChange; }

// Rounds to the nearest tick, because a beat count such as 1/3 has no exact double and truncation
// could land one tick early.
std::int64_t ticksOf(double beats) {
    return static_cast<std::int64_t>(std::llround(beats * double(AAXHostTransport::kTicksPerQuarter)));
}

// What the plug-in's notices said, after the refusal they explain.
std::string saying(const std::string& notices) { return notices.empty() ? std::string() : ": " + notices; }

constexpr const char* kTakesNoPresets = "the effect takes no presets";

} // namespace

std::string damaged(const char* option, const std::string& path, const char* kind, const std::string& reason) {
    return std::string(option) + ": " + path + " is a damaged " + kind + ": " + reason;
}

// Each early return destroys the half-built session with its `unique_ptr`, so a failure at any
// step also releases what was loaded before it.
std::unique_ptr<HsSession> HsSession::open(const std::string& bundle, double sampleRate, int channels,
                                           std::string* error) {
    if (channels != 1 && channels != 2) {
        setError(error, "hostsim renders mono or stereo audio, not " + std::to_string(channels) + " channels");
        return nullptr;
    }
    // The constructor is private, which `std::make_unique` cannot reach, hence the plain `new`.
    std::unique_ptr<HsSession> session(new HsSession());
    session->mSampleRate = sampleRate;
    session->mChannels = channels;
    if (const std::string fault = bundleFault(bundle); !fault.empty()) {
        setError(error, fault);
        return nullptr;
    }
    // `code` is set when no absolute path can be made; the loader then gets the name as written,
    // and the replacement of paths in its message is skipped.
    std::error_code code;
    std::string reason;
    // A name without a folder is this folder's file, not one the loader searches for.
    const std::string path = std::filesystem::absolute(bundle, code).string();
    session->mPlugin = AAXHostPlugin::Load(pluginLibrary(code ? bundle : path), &reason);
    if (!session->mPlugin) {
        // The loader names the path it was handed: give the bundle back as written.
        for (std::size_t at = code ? std::string::npos : reason.find(path); at != std::string::npos;
             at = reason.find(path, at + bundle.size())) {
            // The search goes on behind the inserted name. When the bundle was already given as an
            // absolute path, `path` and `bundle` can be equal, and a search from the same spot
            // would find the same text forever.
            reason.replace(at, path.size(), bundle);
        }
        // Each fault names the bundle, also one the library's own words leave out.
        setError(error, "--plugin: " + (reason.find(bundle) == std::string::npos ? bundle + ": " : "") + reason);
        return nullptr;
    }
    // Effect index 0 is used for the component and the instance below, so at least one effect has
    // to be described.
    if (session->mPlugin->Description().effects.empty()) {
        setError(error, "--plugin: " + bundle + " describes no effect");
        return nullptr;
    }
    const auto component =
        session->mPlugin->FindComponent(0, channels == 1 ? AAX_eStemFormat_Mono : AAX_eStemFormat_Stereo);
    if (!component) {
        setError(error, "the effect has no " + std::string(channels == 1 ? "mono" : "stereo") + " component");
        return nullptr;
    }
    AAXHostSettings settings;
    settings.sampleRate = sampleRate;
    session->mInstance = AAXHostInstance::Create(*session->mPlugin, 0, *component, settings, &reason);
    if (!session->mInstance) {
        setError(error, reason);
        return nullptr;
    }
    // Parameter descriptions are read once here; `setParameter` and `shownValue` look names up in
    // this copy, not in the instance.
    session->mParameters = session->mInstance->Parameters();
    return session;
}

// The instance has to end while its plug-in is still held. Declaration order would already see to
// that between the two members; the explicit reset keeps it so if they are ever reordered.
HsSession::~HsSession() { mInstance.reset(); }

// Takes the first chunk that is not the library's control chunk. An index whose ID cannot be read
// is passed over, and 0 means the effect has no chunk of its own, which callers must test before
// using the ID.
AAX_CTypeID HsSession::ownChunkID() {
    std::int32_t count = 0;
    if (mInstance->Effect().GetNumberOfChunks(&count) != AAX_SUCCESS) {
        return 0;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        AAX_CTypeID id = 0;
        if (mInstance->Effect().GetChunkIDFromIndex(i, &id) == AAX_SUCCESS && id != kControlChunk) {
            return id;
        }
    }
    return 0;
}

bool HsSession::restoreState(const std::string& path, std::string* error) {
    std::vector<unsigned char> bytes;
    std::string unread;
    if (!readFileBytes(path, kMaxStateBytes, bytes, &unread)) {
        setError(error, "--state: " + unread);
        return false;
    }
    AAXHostState state;
    std::string reason;
    if (!AAXHostState::Decode(bytes.data(), bytes.size(), state, &reason)) {
        // A file of another kind gets the way to load it; a host state that is damaged gets what is wrong.
        setError(error, reason == "not a host state"
                            ? path + " is not a saved host state; a preset loads through --preset"
                            : damaged("--state", path, "host state", reason));
        return false;
    }
    // The catcher is made before the call and finished right after it, so that the refusal below
    // can quote what the plug-in said meanwhile.
    HsNoticeCatcher notices;
    const AAX_Result result = mInstance->RestoreState(state);
    const std::string said = notices.finish(result == AAX_SUCCESS);
    // An invalid argument can have other causes, so the IDs are compared too; with equal IDs the
    // general refusal below reports the result.
    if (result == AAX_ERROR_INVALID_ARGUMENT && state.effectID != mInstance->EffectDescription().id) {
        setError(error, path + " is the state of another effect (" + state.effectID + ")");
        return false;
    }
    if (result != AAX_SUCCESS) {
        setError(error, "the plug-in refused the state in " + path + saying(said) + " (result " +
                            std::to_string(result) + ")");
        return false;
    }
    return true;
}

bool HsSession::loadPreset(const std::string& path, std::string* error) {
    std::vector<unsigned char> bytes;
    std::string unread;
    if (!readFileBytes(path, kMaxStateBytes, bytes, &unread)) {
        setError(error, "--preset: " + unread);
        return false;
    }
    // The plug-in would refuse it in words of its own format.
    if (const std::string refusal = hostStateGivenAsPreset(path, bytes); !refusal.empty()) {
        setError(error, refusal);
        return false;
    }
    std::string said;
    // `said` is filled by `setPreset` and read only when the effect has a chunk: `kNoPresetChunk`
    // comes back before anything was handed to the plug-in.
    if (const AAX_Result result = setPreset(bytes, said); result != AAX_SUCCESS) {
        // The plug-in's own words say what is wrong; without them, its result.
        setError(error, result == kNoPresetChunk ? kTakesNoPresets
                                                 : damaged("--preset", path, "preset",
                                                           said.empty() ? "the plug-in refused it (result " +
                                                                              std::to_string(result) + ")"
                                                                        : said));
        return false;
    }
    return true;
}

std::vector<unsigned char> HsSession::presetBytes() {
    std::vector<unsigned char> bytes;
    const AAX_CTypeID id = ownChunkID();
    if (id == 0 || mInstance->ChunkBytes(id, bytes) != AAX_SUCCESS) {
        // A failed read may have left bytes behind; clearing them keeps an empty vector the one
        // sign of no preset.
        bytes.clear();
    }
    return bytes;
}

// The answer counts only if the plug-in filled the whole structure. A shorter one would leave
// fields unset, so it is treated like no answer, and the offline waits then do not wait.
std::optional<AAX_SLoadStatus> HsSession::loadStatus() {
    AAX_SLoadStatus status;
    std::uint32_t written = 0;
    if (mInstance->Effect().GetCustomData(kAAX_LoadStatusType, sizeof status, &status, &written) != AAX_SUCCESS ||
        written != sizeof status) {
        return std::nullopt;
    }
    return status;
}

AAX_Result HsSession::setPreset(const std::vector<unsigned char>& bytes, std::string& said) {
    const AAX_CTypeID id = ownChunkID();
    if (id == 0) {
        // This value is 1 and so differs from `AAX_SUCCESS`: a caller that tests only for success
        // still sees a failure, and `said` is left as it was.
        return kNoPresetChunk;
    }
    HsNoticeCatcher notices;
    const AAX_Result result = mInstance->SetChunkBytes(id, bytes.data(), bytes.size());
    said = notices.finish(result == AAX_SUCCESS);
    return result;
}

// The bytes go straight to `setPreset`; the size limit and the check for a host state belong to
// `loadPreset`, which starts from a file.
bool HsSession::loadPresetBytes(const std::vector<unsigned char>& bytes, const std::string& what,
                                std::string* error) {
    std::string said;
    const AAX_Result result = setPreset(bytes, said);
    if (result == kNoPresetChunk) {
        setError(error, kTakesNoPresets);
        return false;
    }
    if (result != AAX_SUCCESS) {
        setError(error, "the plug-in refused the preset " + what + saying(said) + " (result " +
                            std::to_string(result) + ")");
        return false;
    }
    return true;
}

// The pending file is filled only once the plug-in has given its state, so a refusal writes
// nothing to it.
bool HsSession::saveState(HsPendingFile& file, std::string* error) {
    AAXHostState state;
    const AAX_Result result = mInstance->SaveState(state);
    if (result != AAX_SUCCESS) {
        setError(error, "the plug-in did not give its state (result " + std::to_string(result) + ")");
        return false;
    }
    const std::vector<unsigned char> bytes = state.Encode();
    return file.fill(bytesWriter(bytes), error);
}

bool HsSession::setParameter(const std::string& parameter, double value, std::string* error) {
    std::string reason;
    const auto id = resolveParameter(parameter, mParameters, &reason);
    if (!id) {
        setError(error, "--param: " + reason);
        return false;
    }
    // `value` is passed on as given, without a range check here; a result other than success
    // becomes the refusal.
    const AAX_Result result = mInstance->SetParameter(*id, value);
    if (result != AAX_SUCCESS) {
        setError(error, "--param: the plug-in refused " + parameter + " (result " + std::to_string(result) + ")");
        return false;
    }
    return true;
}

std::vector<std::string> HsSession::stepTexts(const AAXHostParameterInfo& info) {
    constexpr std::int32_t kListedSteps = 12;
    std::vector<std::string> texts;
    // At least two steps are needed, as the division below is by `steps - 1`. Three steps are
    // asked for at 0, 0.5 and 1; above twelve the list stays empty, and `rangeText` falls back to
    // the two ends.
    if (info.steps >= 2 && info.steps <= kListedSteps) {
        for (std::int32_t i = 0; i < info.steps; ++i) {
            texts.push_back(trimmed(mInstance->ParameterText(info.id, double(i) / (info.steps - 1))));
        }
    }
    return texts;
}

std::string HsSession::rangeText(const AAXHostParameterInfo& info) {
    if (const std::vector<std::string> texts = stepTexts(info); !texts.empty()) {
        std::string text;
        for (const std::string& step : texts) {
            text += (text.empty() ? "" : "/") + step;
        }
        return text;
    }
    return trimmed(mInstance->ParameterText(info.id, 0.0)) + " .. " + trimmed(mInstance->ParameterText(info.id, 1.0));
}

std::optional<double> HsSession::shownValue(const std::string& id, const std::string& text, std::string* why) {
    // The ID must match exactly here, whereas `setParameter` leaves the matching to
    // `resolveParameter`.
    const auto info = std::find_if(mParameters.begin(), mParameters.end(),
                                   [&](const AAXHostParameterInfo& p) { return p.id == id; });
    if (info == mParameters.end()) {
        setError(why, "the effect has no parameter '" + id + "'");
        return std::nullopt;
    }
    // Both readings are offered to the parser: the step texts, empty for a parameter of many
    // steps, and the texts at the two ends of the range.
    const auto value = valueOfShownText(text, stepTexts(*info), trimmed(mInstance->ParameterText(id, 0.0)),
                                        trimmed(mInstance->ParameterText(id, 1.0)));
    if (!value) {
        setError(why, "'" + text + "' is not a number nor a value " + trimmed(info->name) + " shows (" +
                          rangeText(*info) + ")");
    }
    return value;
}

bool HsSession::render(const HsAudio& input, std::int64_t frames, int blockSize,
                       const HsTransportSettings& settings, const HsSchedule& schedule, HsAudio& output,
                       const Progress& progress, std::string* error) {
    // Input is fitted to what the effect asks for: a channel beyond the last repeats the last, so
    // mono input feeds both sides of a stereo effect (`min(1, 0)` is 0). Frames past the end, or
    // input without channels, read as silence.
    auto source = [&input](float* const* channels, std::size_t count, std::int64_t position, std::int64_t n,
                           std::string*) {
        for (std::size_t c = 0; c < count; ++c) {
            const std::vector<float>* from =
                input.channels.empty() ? nullptr : &input.channels[std::min(c, input.channels.size() - 1)];
            for (std::int64_t i = 0; i < n; ++i) {
                const auto at = static_cast<std::size_t>(position + i);
                channels[c][i] = from != nullptr && at < from->size() ? (*from)[at] : 0.0f;
            }
        }
        return true;
    };
    HsAudio rendered;
    rendered.sampleRate = mSampleRate;
    auto sink = [&rendered, frames](const float* const* channels, std::size_t count, std::int64_t position,
                                    std::int64_t n, std::string*) {
        // The channel count is known only at the first call. Each channel gets its full length at
        // once, so later blocks are copied to their position without growing it.
        if (rendered.channels.empty()) {
            rendered.channels.assign(count, std::vector<float>(static_cast<std::size_t>(frames), 0.0f));
        }
        for (std::size_t c = 0; c < count; ++c) {
            std::copy(channels[c], channels[c] + n, rendered.channels[c].begin() + position);
        }
        return true;
    };
    // `output` is assigned only after success; a failed render leaves the caller's audio as it
    // was.
    if (!render(source, frames, blockSize, settings, schedule, sink, progress, error)) {
        return false;
    }
    // With `frames` at 0 the sink is never called, so the result gets its channels here, each of
    // them empty.
    if (rendered.channels.empty()) {
        rendered.channels.assign(static_cast<std::size_t>(std::max(mInstance->OutputChannels(), 1)), {});
    }
    output = std::move(rendered);
    return true;
}

bool HsSession::render(const Source& source, std::int64_t frames, int blockSize, const HsTransportSettings& settings,
                       const HsSchedule& schedule, const Sink& sink, const Progress& progress, std::string* error) {
    // A block size of 0 would make each block 0 frames long, and the loop would never advance.
    // Zero frames are allowed: no block is rendered, but automation points at frame 0 are still
    // set at the end.
    if (blockSize < 1 || frames < 0) {
        setError(error, "nothing to render");
        return false;
    }
    AAXHostTransport& transport = mInstance->Transport();
    transport.tempo = settings.tempo;
    transport.numerator = settings.meterNumerator;
    transport.denominator = settings.meterDenominator;
    transport.SetPositionInQuarters(settings.startBeats);
    transport.playing = settings.playing;
    // Looping needs both ends; this test also guards the two dereferences below, which would be
    // undefined on an empty optional.
    transport.looping = settings.loopStartBeats.has_value() && settings.loopEndBeats.has_value();
    transport.loopStart = transport.looping ? ticksOf(*settings.loopStartBeats) : 0;
    transport.loopEnd = transport.looping ? ticksOf(*settings.loopEndBeats) : 0;

    // An effect that reports no inputs or outputs still gets one buffer, so the pointer arrays are
    // never empty.
    const std::size_t inChannels = static_cast<std::size_t>(std::max(mInstance->InputChannels(), 1));
    const std::size_t outChannels = static_cast<std::size_t>(std::max(mInstance->OutputChannels(), 1));
    const std::size_t block = static_cast<std::size_t>(blockSize);
    std::vector<std::vector<float>> in(inChannels, std::vector<float>(block, 0.0f));
    std::vector<std::vector<float>> out(outChannels, std::vector<float>(block, 0.0f));
    // These pointers stay valid for the whole render because the buffers are never resized; a
    // block may be shorter than `blockSize` but not longer.
    std::vector<float*> inPointers, outPointers;
    for (auto& c : in) {
        inPointers.push_back(c.data());
    }
    for (auto& c : out) {
        outPointers.push_back(c.data());
    }
    std::vector<AAX_CMidiPacket> packets;
    packets.reserve(schedule.midi.size());

    HsAutomation::Cursor point(schedule.automation);
    std::size_t nextMidi = 0;
    std::vector<HsScheduledMidi> changes;
    changes.reserve(schedule.midi.size());
    // Points into `schedule.midi`, which must therefore stay unchanged while the render runs.
    const HsScheduledMidi* lastChange = nullptr; // the last program change sent
    // Results of an earlier render are dropped here, so the accessors for loads, holds and queued
    // changes speak of this one.
    mLoadedAfterCall = false;
    mQueuedChanges.clear();
    mHeldBehindLoads.clear();
    const auto started = std::chrono::steady_clock::now();
    for (std::int64_t position = 0; position < frames;) {
        // Parameters are set before the program changes of the same frame go out. Taking points at
        // or before `position` also means the next one lies ahead, so the cut below cannot give an
        // empty block.
        for (; !point.done() && point.point().frame <= position; point.next()) {
            mInstance->SetParameter(point.point().id, point.point().value);
        }
        if (!mRealtime) {
            changes.clear();
            // `nextMidi` is only read here. The packet loop below passes these messages again,
            // skips the program changes and moves the index on, which relies on the MIDI being in
            // frame order.
            for (std::size_t m = nextMidi; m < schedule.midi.size() && schedule.midi[m].frame == position; ++m) {
                if (isProgramChange(schedule.midi[m])) {
                    changes.push_back(schedule.midi[m]);
                }
            }
            if (!changes.empty() && !loadPrograms(changes, error)) {
                return false;
            }
        }
        // Starts from the largest block and shortens it to the nearest event. With 512-frame
        // blocks, a point at frame 700 leaves the block from 512 with 188 frames, and the next
        // starts at 700.
        std::int64_t n = std::min<std::int64_t>(blockSize, frames - position);
        if (!point.done()) {
            n = std::min(n, point.point().frame - position);
        }
        // An editor event runs between blocks at its frame.
        for (const HsScheduledEditorEvent& event : schedule.editorEvents) {
            // The first event past `position` settles it, so the events must be in frame order.
            // The loop only ends the block there; it does not run the event.
            if (event.frame > position) {
                n = std::min(n, event.frame - position);
                break;
            }
        }
        if (!mRealtime) {
            // A program change starts the block at its frame.
            for (std::size_t m = nextMidi; m < schedule.midi.size(); ++m) {
                // Changes at `position` itself have just gone out through `loadPrograms`; counting
                // them again would give a block of 0 frames.
                if (schedule.midi[m].frame > position && isProgramChange(schedule.midi[m])) {
                    n = std::min(n, schedule.midi[m].frame - position);
                    break;
                }
            }
        }
        if (!source(inPointers.data(), inChannels, position, n, error)) {
            return false;
        }
        packets.clear();
        // The block's end is exclusive: a message exactly at `position + n` belongs to the next
        // block, where its offset is 0.
        while (nextMidi < schedule.midi.size() && schedule.midi[nextMidi].frame < position + n) {
            const auto& message = schedule.midi[nextMidi++];
            if (isProgramChange(message)) {
                // Noted also for a change skipped below, since `takeLoadAfterCall` needs it to
                // name a load that begins during a block.
                lastChange = &message;
            }
            if (!mRealtime && isProgramChange(message)) {
                continue; // went out ahead of the block
            }
            AAX_CMidiPacket packet{};
            // Time stamps count from the block's start: a message at frame 700 in a block from 512
            // gets 188.
            packet.mTimestamp = static_cast<std::uint32_t>(message.frame - position);
            packet.mLength = message.length;
            std::copy(message.data, message.data + 3, packet.mData);
            packets.push_back(packet);
        }
        // The wake-up time is counted from the render's start, not from the last call, so small
        // delays do not add up. Frame 44100 at 44100 Hz is due one second in; a call already late
        // starts at once.
        if (mRealtime) {
            // Each call starts when a live host's would: when the audio before it has played.
            std::this_thread::sleep_until(started + std::chrono::duration<double>(static_cast<double>(position) /
                                                                                   mSampleRate));
        }
        const AAX_Result result =
            mInstance->Render(inPointers.data(), outPointers.data(), static_cast<std::int32_t>(n), packets);
        if (result != AAX_SUCCESS) {
            setError(error, "the render call failed (result " + std::to_string(result) + ")");
            return false;
        }
        // The same output buffers are used for the next call, so a sink that keeps audio has to
        // copy it before returning.
        if (!sink(outPointers.data(), outChannels, position, n, error)) {
            return false;
        }
        // A program change the plug-in took at a tick of this block loads before the next.
        mLoadedAfterCall = false;
        // Runs before `position` moves on, as it needs the block's bounds. Until a program change
        // has been sent there is no load to look for, and the status is not queried.
        if (!mRealtime && lastChange && !takeLoadAfterCall(*lastChange, position, position + n, error)) {
            return false;
        }
        position += n;
        mInstance->Idle();
        if (progress) {
            progress(position, frames);
        }
    }
    // A point at the render's end is set after its last call, where a picture there shows it.
    for (; !point.done() && point.point().frame <= frames; point.next()) {
        // Points beyond `frames` are left unset.
        mInstance->SetParameter(point.point().id, point.point().value);
    }
    return true;
}

} // namespace hostsim

namespace hostsim {

bool HsSession::loadPrograms(const std::vector<HsScheduledMidi>& changes, std::string* error) {
    std::vector<AAX_CMidiPacket> packets;
    for (const HsScheduledMidi& change : changes) {
        // The time stamp stays 0 from the initializer, the only offset that makes sense in a call
        // of no frames.
        AAX_CMidiPacket packet{};
        packet.mLength = change.length;
        std::copy(change.data, change.data + 3, packet.mData);
        packets.push_back(packet);
    }
    // Every channel pointer refers to this one float. That is enough because the call has 0
    // frames, so there are no samples to read or write, yet the pointers are not null.
    std::vector<float> none(1, 0.0f);
    std::vector<float*> in(static_cast<std::size_t>(std::max(mInstance->InputChannels(), 1)), none.data());
    std::vector<float*> out(static_cast<std::size_t>(std::max(mInstance->OutputChannels(), 1)), none.data());
    const AAX_Result result = mInstance->Render(in.data(), out.data(), 0, packets);
    if (result != AAX_SUCCESS) {
        setError(error, "the render call failed (result " + std::to_string(result) + ")");
        return false;
    }
    // No load begun: the plug-in queued the changes behind MIDI sent before them. A program
    // the bank lacks loads nothing, so no load tells when it is taken: it is not kept.
    const auto status = loadStatus();
    if (status && status->loading == 0) {
        for (const HsScheduledMidi& change : changes) {
            // Program numbers start at 0: with a count of 10, program 9 is kept and 10 is not. A
            // negative count rules nothing out, so each change is kept.
            if (status->programCount < 0 || change.data[1] < status->programCount) {
                mQueuedChanges.push_back(change);
            }
        }
    }
    // Needs at least one change, which `render` checks. The last one names the load in a timeout
    // message; if no load is under way, the wait returns at once.
    const HsScheduledMidi& last = changes.back();
    return waitForLoad(last.data[1], static_cast<double>(last.frame) / mSampleRate, error);
}

bool HsSession::takeLoadAfterCall(const HsScheduledMidi& lastChange, std::int64_t from, std::int64_t to,
                                  std::string* error) {
    const auto status = loadStatus();
    if (!status || status->loading == 0) {
        // The plug-in takes a change it queued at its first tick free to take it: after a call
        // that holds a tick of it (every 64 frames from the render's start) and began no
        // load, none queued before the call still waits (one the plug-in ignored, say).
        if ((from + kTickFrames - 1) / kTickFrames * kTickFrames < to) {
            // The test rounds `from` up to the next multiple of 64. For a block from 100 to 120
            // that is 128, outside it, so the queue stays; for 100 to 164 it lies inside, and the
            // queue is emptied. A block starting at 128 holds its own first frame as a tick.
            mQueuedChanges.clear();
        }
        return true;
    }
    mLoadedAfterCall = true;
    // It takes the changes it queued in the order sent: the MIDI sent from the one it took
    // on waited for its load.
    HsScheduledMidi change = lastChange;
    // The oldest queued change is matched to this load, and one is removed per block that began a
    // load. With nothing queued, the last change sent stands in for it.
    if (!mQueuedChanges.empty()) {
        change = mQueuedChanges.front();
        mQueuedChanges.pop_front();
    }
    // The hold runs from the change's own frame to the end of the block just rendered: a change at
    // 1000 taken in the block from 1000 to 1512 gives 1000 to 1512.
    mHeldBehindLoads.push_back({static_cast<double>(change.frame), static_cast<double>(to)});
    return waitForLoad(change.data[1], static_cast<double>(change.frame) / mSampleRate, error);
}

bool HsSession::waitForLoad(int program, double atSeconds, std::string* error) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(mLoadWaitSeconds);
    for (;;) {
        // The status is read before the clock, so even a wait of 0 seconds gets one look, and a
        // load that ends right at the deadline still passes.
        const auto status = loadStatus();
        if (!status || status->loading == 0) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "the plug-in was still loading program %d (sent at %.3f s) after %g s; "
                          "the offline render stops here",
                          program, atSeconds, mLoadWaitSeconds);
            setError(error, text);
            return false;
        }
        // The pause between queries leaves processor time to the thread that may be loading.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::string hostStateGivenAsPreset(const std::string& path, const std::vector<unsigned char>& bytes) {
    AAXHostState state;
    // Only bytes that decode completely count as a host state. A damaged one yields an empty text,
    // and `loadPreset` then hands it to the plug-in like any other preset.
    if (!AAXHostState::Decode(bytes.data(), bytes.size(), state, nullptr)) {
        return {};
    }
    return path + " is a saved host state, not a preset; render with it through --state";
}

} // namespace hostsim
