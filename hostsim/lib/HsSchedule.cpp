/*
 * Turns the times, names and values of the options into frame-stamped lists a render can follow.
 * buildSchedule does the whole translation: resolveParameter finds the parameter meant, frameOf
 * turns a time into a frame, and each list but the automation is sorted here by frame. A first
 * error ends the work with its reason and leaves the caller's schedule as it was. notesHeldIn
 * reads the sorted MIDI back to tell when a key is down, with midiTakenFrom moving times that fall
 * while MIDI is held up.
 */
#include "HsSchedule.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace hostsim {
namespace {

// Status bytes with the channel bits at zero, so messages built from them go out on the first MIDI
// channel.
constexpr unsigned char kNoteOn = 0x90;
constexpr unsigned char kNoteOff = 0x80;
constexpr unsigned char kProgramChange = 0xC0;

// Callers that do not want the reason pass null, as prepareSession does when it only asks whether
// a name is known.
void setError(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
}

// For messages: 66150 frames at 44100 read "1.500 s".
std::string seconds(std::int64_t frames, double rate) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(frames) / rate);
    return text;
}

// Order inside one frame: a note ends before another starts on the same key.
int rank(const HsScheduledMidi& m) {
    // The low four bits are the channel and do not count. A program change falls between the two
    // kinds of note, so a note starting on its frame follows it.
    switch (m.data[0] & 0xF0) {
    case kNoteOff:
        return 0;
    case kProgramChange:
        return 1;
    default:
        return 2;
    }
}

// A number followed by a unit, blanks around either: "50.48%", "250 ms", "-3.0 dB".
bool splitNumber(const std::string& text, double& number, std::string& unit) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return false;
    }
    // A sign is stepped over before the digits are looked for, and `end > digits` then refuses a
    // sign with no digit after it. For "-3.0 dB" the digits run from 1 to 4, the number is read
    // from "-3.0" with its sign, and the unit is "dB".
    std::size_t end = first + (text[first] == '-' || text[first] == '+' ? 1 : 0);
    const std::size_t digits = end;
    end = text.find_first_not_of("0123456789.", end);
    end = end == std::string::npos ? text.size() : end;
    const auto parsed = end > digits ? parseNumber(text.substr(first, end - first)) : std::nullopt;
    if (!parsed) {
        return false;
    }
    number = *parsed;
    const std::size_t from = text.find_first_not_of(' ', end), to = text.find_last_not_of(' ');
    // A bare number is accepted here with an empty unit; valueOfShownText is what insists on one.
    unit = from == std::string::npos ? std::string() : text.substr(from, to - from + 1);
    return true;
}

} // namespace

// The way back from a text to the 0 to 1 value. A parameter with steps is matched against their
// texts alone; one without is read as a number placed between its lowest and highest text. Null
// means that the text fits neither.
std::optional<double> valueOfShownText(const std::string& text, const std::vector<std::string>& steps,
                                       const std::string& lowest, const std::string& highest) {
    const std::size_t first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
    const std::string written = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (sameTextIgnoringCase(steps[i], written)) {
            // Steps lie evenly from 0 to 1: the second of three gives 1 / 2 = 0.5. A single step
            // has no distance to divide by and gives 0. When two steps show the same text, the
            // first wins.
            return steps.size() == 1 ? 0.0 : static_cast<double>(i) / static_cast<double>(steps.size() - 1);
        }
    }
    double low = 0.0, high = 0.0, number = 0.0;
    std::string lowUnit, highUnit, unit;
    // Both ends and the text must carry the same unit, letter case aside, or the numbers could not
    // be compared. Equal ends are refused because the division below would be by zero.
    if (!steps.empty() || !splitNumber(lowest, low, lowUnit) || !splitNumber(highest, high, highUnit) ||
        !splitNumber(written, number, unit) || lowUnit.empty() || !sameTextIgnoringCase(lowUnit, highUnit) ||
        !sameTextIgnoringCase(unit, lowUnit) || low == high) {
        return std::nullopt;
    }
    // With "-60 dB" to "0 dB", "-15 dB" gives 45 / 60 = 0.75. A range that runs downwards works
    // too, as both differences change sign.
    const double value = (number - low) / (high - low);
    // Written as a negated test so that a value that is not a number is refused along with one
    // outside the range.
    if (!(value >= 0.0 && value <= 1.0)) {
        return std::nullopt;
    }
    return value;
}

// Tries the strictest reading first, each over the whole list: position, identifier, exact name,
// name in any letter case, name without outer blanks. A better match late in the list therefore
// beats a looser one before it. Among equals the first wins.
std::optional<std::string> resolveParameter(const std::string& parameter,
                                            const std::vector<AAXHostParameterInfo>& list, std::string* error) {
    // A lone '#' is not a position and is looked up as a name.
    if (parameter.size() > 1 && parameter[0] == '#') {
        const auto index = parseInteger(parameter.substr(1));
        if (!index) {
            setError(error, "'" + parameter + "' is not a parameter position (#0, #1, ...)");
            return std::nullopt;
        }
        if (*index < 0 || static_cast<std::size_t>(*index) >= list.size()) {
            setError(error, "parameter " + parameter + " is out of range: the effect has " +
                                std::to_string(list.size()) + " parameters (#0 to #" +
                                std::to_string(static_cast<long long>(list.size()) - 1) + ")");
            return std::nullopt;
        }
        return list[static_cast<std::size_t>(*index)].id;
    }
    for (const auto& info : list) {
        if (info.id == parameter) {
            return info.id;
        }
    }
    for (const auto& info : list) {
        if (info.name == parameter) {
            return info.id;
        }
    }
    for (const auto& info : list) {
        if (sameTextIgnoringCase(info.name, parameter)) {
            return info.id;
        }
    }
    // Stored names may end in blanks that nobody types.
    for (const auto& info : list) {
        if (sameTextIgnoringCase(trimmed(info.name), trimmed(parameter))) {
            return info.id;
        }
    }
    setError(error, "the effect has no parameter '" + parameter + "' (see --list-params)");
    return std::nullopt;
}

double midiTakenFrom(const HsMidiHolds& held, double frame) {
    // A load that began later ends later: the MIDI waits for the last that holds it.
    double taken = frame;
    for (const HsFrameSpan& hold : held) {
        // A hold includes its first frame but not its last: with holds 100 to 250 and 110 to 300,
        // a message at 120 is taken at 300, while one at 300 is taken at once.
        if (hold.from <= frame && frame < hold.to) {
            taken = std::max(taken, hold.to);
        }
    }
    return taken;
}

// Needs `schedule.midi` in the order buildSchedule leaves it. Without holds, key 60 pressed at 0,
// key 64 at 1000, 60 released at 2000 and 64 at 3000 make one span from 0 to 3000.
std::vector<HsFrameSpan> notesHeldIn(const HsSchedule& schedule, std::int64_t frames, const HsMidiHolds& held) {
    // The plug-in holds one note, the last pressed: a note pressed over another takes its
    // place, and the release of the note it replaced releases nothing.
    std::vector<HsFrameSpan> spans;
    int heldKey = -1;
    for (const HsScheduledMidi& message : schedule.midi) {
        const unsigned char kind = message.data[0] & 0xF0;
        const bool on = kind == kNoteOn && message.data[2] > 0;
        // In MIDI a note-on with velocity 0 is a release.
        const bool off = kind == kNoteOff || (kind == kNoteOn && message.data[2] == 0);
        if (on) {
            // A span opens only when no key was down, and it runs to the render's end until a
            // release shortens it.
            if (heldKey < 0) {
                spans.push_back({midiTakenFrom(held, static_cast<double>(message.frame)), static_cast<double>(frames)});
            }
            heldKey = message.data[1];
        } else if (off && heldKey == message.data[1]) {
            heldKey = -1;
            // There is a span to close here: `heldKey` equals a key only after a press, and the
            // first press has opened one. A press and release inside the same hold both move to
            // its end and leave a span of no length.
            spans.back().to = midiTakenFrom(held, static_cast<double>(message.frame));
        }
    }
    return spans;
}

// Rounds to the nearest frame. At 48000, 250 ms are 12000 frames, and 2 beats at tempo 120 are 2 *
// 60 / 120 * 48000 = 48000. Beats are counted at the one tempo given, from frame 0.
std::int64_t frameOf(const HsTime& time, double sampleRate, double tempo) {
    double frames = 0.0;
    switch (time.unit) {
    case HsTime::kSeconds:
        frames = time.amount * sampleRate;
        break;
    case HsTime::kMilliseconds:
        frames = time.amount * 0.001 * sampleRate;
        break;
    case HsTime::kSamples:
        frames = time.amount;
        break;
    case HsTime::kBeats:
        frames = time.amount * 60.0 / tempo * sampleRate;
        break;
    }
    // Far beyond any render; keeps the conversion defined.
    return static_cast<std::int64_t>(std::llround(std::min(frames, 9.0e15)));
}

bool buildSchedule(const HsOptions& options, double sampleRate, std::int64_t frames,
                   const std::vector<AAXHostParameterInfo>& list, HsSchedule& schedule, std::string* error,
                   const HsOwnParameter& ownParameter, const HsShownValue& shown) {
    // Everything is gathered here and moved to `schedule` only at the end, so a failure halfway
    // leaves no partial schedule behind.
    HsSchedule built;
    // What may fall at the render's end acts after its last block, where a picture there
    // shows it and the state saved holds it: a picture, a window event, an automation
    // point. A note or a program change there would play nothing.
    auto within = [&](const char* option, const HsTime& time, std::int64_t& frame, bool endToo) {
        // The comparison is made on the rounded frame, so a time a fraction of a sample past the
        // end still counts as the end itself.
        frame = frameOf(time, sampleRate, options.transport.tempo);
        if (frame > frames) {
            setError(error, std::string(option) + ": time " + time.text +
                                " lies past the end of the render, which ends at " + seconds(frames, sampleRate));
            return false;
        }
        if (frame == frames && !endToo) {
            setError(error, std::string(option) + ": time " + time.text + " is where the render ends (" +
                                seconds(frames, sampleRate) +
                                "): nothing is left to play there; give a time before it");
            return false;
        }
        return true;
    };
    for (const auto& point : options.automation) {
        HsScheduledValue value;
        std::string reason;
        const auto id = resolveParameter(point.parameter, list, &reason);
        // Asked only after the host's list has failed, to give the plug-in's own switches a
        // message that points to --param.
        if (!id && ownParameter && ownParameter(point.parameter)) {
            setError(error, "--auto: " + point.parameter +
                                " is a switch of the plug-in that a host does not automate; --param sets it "
                                "before the render");
            return false;
        }
        if (!id) {
            setError(error, "--auto: " + reason);
            return false;
        }
        if (!within("--auto", point.time, value.frame, true)) {
            return false;
        }
        value.id = *id;
        value.value = point.value;
        // A copy, since `point` is const and a ramp's target written as text is replaced by its
        // number below.
        double rampValue = point.rampValue;
        // Values written as the plug-in shows them, as --param takes them.
        for (const auto& [text, read] : {std::pair{&point.text, &value.value}, std::pair{&point.rampText, &rampValue}}) {
            if (!*text) {
                continue;
            }
            // Stands as the reason when no `shown` function was given; otherwise `shown` receives
            // the string and may replace it.
            std::string why = "'" + **text + "' is not a number";
            const auto number = shown ? shown(*id, **text, &why) : std::nullopt;
            if (!number) {
                setError(error, "--auto: " + why);
                return false;
            }
            *read = *number;
        }
        if (!point.rampTo) {
            built.automation.addPoint(value.id, value.frame, value.value);
        } else {
            std::int64_t end = 0;
            if (!within("--auto", *point.rampTo, end, true)) {
                return false;
            }
            // Compared as frames: at 48000 a ramp from 0 to 0.01 ms covers 0.48 of a frame, ends
            // on frame 0 and is refused.
            if (end <= value.frame) {
                setError(error, "--auto: the ramp of " + point.parameter + " from " + point.time.text + " to " +
                                    point.rampTo->text +
                                    (end < value.frame ? " ends before it starts" : " ends where it starts"));
                return false;
            }
            // A host sends a ramp as a point every few frames; the last lands on the end.
            built.automation.addRamp(value.id, value.frame, value.value, end, rampValue);
        }
    }
    for (const auto& note : options.notes) {
        HsScheduledMidi on;
        if (!within("--note", note.time, on.frame, false)) {
            return false;
        }
        on.data[0] = kNoteOn;
        on.data[1] = static_cast<unsigned char>(note.key);
        on.data[2] = static_cast<unsigned char>(note.velocity);
        built.midi.push_back(on);
        if (note.length) {
            // Copied from the note-on for its key; the frame, status and velocity are then set for
            // the release.
            HsScheduledMidi off = on;
            const std::int64_t length = frameOf(*note.length, sampleRate, options.transport.tempo);
            // Its end would come with its start: the plug-in would hold it to the end.
            if (length < 1) {
                setError(error, "--note: the length " + note.length->text +
                                    (note.length->amount == 0.0 ? " is no length" : " is shorter than one sample") +
                                    ": a note's length must be more than 0 (without a length the note is held "
                                    "to the end of the render)");
                return false;
            }
            off.frame = on.frame + length;
            off.data[0] = kNoteOff;
            off.data[2] = 0;
            // A release at or after the end is left out. In a render of 48000 frames, a note at
            // 47000 lasting 2000 gets no note-off, and notesHeldIn lets it run to 48000.
            if (off.frame < frames) {
                built.midi.push_back(off);
            }
        }
    }
    for (const auto& change : options.programs) {
        HsScheduledMidi message;
        if (!within("--program", change.time, message.frame, false)) {
            return false;
        }
        // A program change has one data byte after its status, where a note has two.
        message.length = 2;
        message.data[0] = kProgramChange;
        message.data[1] = static_cast<unsigned char>(change.program);
        built.midi.push_back(message);
    }
    // Notes and program changes were added in separate passes and are merged here. When one note
    // ends on the frame where the same key starts again, the release must come first or it would
    // end the new note. Messages equal in frame and rank keep the order they were added in.
    std::stable_sort(built.midi.begin(), built.midi.end(), [](const auto& a, const auto& b) {
        return a.frame != b.frame ? a.frame < b.frame : rank(a) < rank(b);
    });
    for (const auto& shot : options.editorShots) {
        HsScheduledShot taken;
        taken.path = shot.path;
        // A picture without a time skips the check and keeps the frame HsScheduledShot starts
        // with.
        if (shot.time && !within("--editor", *shot.time, taken.frame, true)) {
            return false;
        }
        built.editorShots.push_back(taken);
    }
    std::stable_sort(built.editorShots.begin(), built.editorShots.end(), [](const auto& a, const auto& b) {
        // A negative frame stands for no time and sorts as the largest one, after the timed
        // pictures. Those at the same frame keep their command line order.
        return (a.frame < 0 ? INT64_MAX : a.frame) < (b.frame < 0 ? INT64_MAX : b.frame);
    });
    for (const auto& timed : options.editorEvents) {
        HsScheduledEditorEvent scheduled;
        scheduled.event = timed.event;
        // optionOf names the option this kind of event came from, so the message points at what
        // was typed.
        if (timed.time && !within(optionOf(timed.event.kind), *timed.time, scheduled.frame, true)) {
            return false;
        }
        built.editorEvents.push_back(scheduled);
    }
    // Same order as the pictures: events without a time come last, and the stable sort keeps
    // events at one frame in the order given, so a press stays ahead of a release written after
    // it.
    std::stable_sort(built.editorEvents.begin(), built.editorEvents.end(), [](const auto& a, const auto& b) {
        return (a.frame < 0 ? INT64_MAX : a.frame) < (b.frame < 0 ? INT64_MAX : b.frame);
    });
    schedule = std::move(built);
    return true;
}

} // namespace hostsim
