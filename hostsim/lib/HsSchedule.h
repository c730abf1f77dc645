// The timed part of a run, in frames of the render: parameter automation and
// MIDI messages, checked against the loaded effect's parameters and the
// render's length. Also finds a parameter by identifier, name or position.
#pragma once

#include "HsAutomation.h"
#include "HsOptions.h"
#include "host/AAXHostInstance.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace hostsim {

struct HsScheduledMidi {
    std::int64_t frame = 0;
    std::uint32_t length = 3;
    unsigned char data[3] = {0, 0, 0};
};

// An editor picture: taken once the render has passed `frame`; -1: after the render.
struct HsScheduledShot {
    std::int64_t frame = -1;
    std::string path;
};

// An editor event: run between blocks once the render has reached `frame` (blocks end
// there), then the view is woken; -1: after the render.
struct HsScheduledEditorEvent {
    std::int64_t frame = -1;
    HsEditorEvent event;
};

struct HsSchedule {
    HsAutomation automation; // by frame, then as given
    std::vector<HsScheduledMidi> midi;        // by frame: note-offs, program changes, note-ons
    std::vector<HsScheduledShot> editorShots; // by frame, the ones after the render last
    std::vector<HsScheduledEditorEvent> editorEvents; // by frame, then as given; after the render last
};

// The identifier of `parameter`: "#N" is the N-th of the list; otherwise an
// identifier, then an exact name, then a name compared without case (then
// also without trailing blanks). Null, with the reason, when nothing matches.
std::optional<std::string> resolveParameter(const std::string& parameter,
                                            const std::vector<AAXHostParameterInfo>& list, std::string* error);

// The normalized value a parameter's value stands for when written as the plug-in shows
// it: one of `steps`, the texts of its values from 0 to 1 where it has a few (a switch's
// Off and On), in any case; or, where it has many, a number in the unit that its texts at
// 0 and 1 (`lowest` and `highest`, such as "0.00%" and "100.00%", or "0 ms" and "500 ms")
// end in, read along the line between their numbers. Null for anything else, a number
// beyond those two among them.
std::optional<double> valueOfShownText(const std::string& text, const std::vector<std::string>& steps,
                                       const std::string& lowest, const std::string& highest);

// Reads a value written as the plug-in shows the values of the parameter `id`: its
// normalized value, or null with the reason.
using HsShownValue =
    std::function<std::optional<double>(const std::string& id, const std::string& text, std::string* why)>;

// MIDI that the plug-in took later than its frame, offline: each span [from, to) holds the
// MIDI sent behind a program change sent at `from` that the plug-in took at a tick of a
// render call ending at `to`, which waited for that load and was taken from `to` on. In
// order of `to`.
using HsMidiHolds = std::vector<HsFrameSpan>;

// The frame from which the plug-in counts MIDI sent at `frame`: its own, or, where it waited
// behind program loads (`held`), the end of the last of them.
double midiTakenFrom(const HsMidiHolds& held, double frame);

// Where the plug-in holds a MIDI note of the schedule within `frames` frames, in order:
// from a note pressed while it holds none until the release of the last note pressed, each
// at the frame the plug-in counts it from (midiTakenFrom).
std::vector<HsFrameSpan> notesHeldIn(const HsSchedule& schedule, std::int64_t frames, const HsMidiHolds& held = {});

// The frame of a time at this rate and tempo.
std::int64_t frameOf(const HsTime& time, double sampleRate, double tempo);

// Whether a name is a parameter of the effect's own that the host does not see
// (HsPluginSide::ownsParameter); empty when none is known.
using HsOwnParameter = std::function<bool(const std::string& name)>;

// [main thread] False, with the reason, for an unknown parameter (a switch that
// `ownParameter` knows is named as one a host does not automate), a value written as the
// plug-in shows it that `shown` does not read, or a time past `frames`, the render's end:
// a picture, a window event or an automation point there acts after the last block, and
// only a note or a program change, which would play nothing, is refused there too. A note
// that would end past the render is held to its end. A ramp becomes a point every kRampSpacing frames from its start,
// and one at its end with the end value.
bool buildSchedule(const HsOptions& options, double sampleRate, std::int64_t frames,
                   const std::vector<AAXHostParameterInfo>& list, HsSchedule& schedule, std::string* error,
                   const HsOwnParameter& ownParameter = {}, const HsShownValue& shown = {});

} // namespace hostsim
