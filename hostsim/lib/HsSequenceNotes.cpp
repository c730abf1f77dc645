/*
 * Turns what the sequencer played over a render into lines for the user: why zones did not sound,
 * and which options would change that. sequenceNotes takes the render state by state from
 * HsSequencePlayed, has stateNotes judge each one over its Window, then joins equal neighbours and
 * puts times in front. stateNotes tests causes in a fixed order and returns early once one
 * explains the silence, so moving a test changes which reason is told. Patterns and steps count
 * from 0 in the code and from 1 in the text, and frames become seconds only when written out.
 */
#include "HsSequenceNotes.h"

#include "HsSequencePlayed.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace hostsim {
namespace {

// The steps that are on, counted from 1, as spans: "5-8, 13".
std::string spans(const HsSteps& on) {
    std::string text;
    for (int s = 0; s < kSequenceStepCount; ++s) {
        // Passes over steps that are off and steps inside a span already written, so the rest of
        // the body runs once a span.
        if (!on[static_cast<std::size_t>(s)] || (s > 0 && on[static_cast<std::size_t>(s - 1)])) {
            continue;
        }
        // With indexes 4 to 7 on, s is 4 and last stops at 7, written as 5-8; index 12 alone
        // leaves last equal to s and is written as 13.
        int last = s;
        while (last + 1 < kSequenceStepCount && on[static_cast<std::size_t>(last + 1)]) {
            ++last;
        }
        if (!text.empty()) {
            text += ", ";
        }
        text += std::to_string(s + 1);
        if (last > s) {
            text += '-';
            text += std::to_string(last + 1);
        }
    }
    return text;
}

// "step 16" or "steps 5-8, 13".
std::string stepsText(const HsSteps& on) {
    const std::string text = spans(on);
    // A dash or a comma in the text means more than one step, so this needs no second count of the
    // array.
    const bool one = text.find_first_of("-,") == std::string::npos;
    return (one ? "step " : "steps ") + text;
}

// Only these act on the sound where no zone plays.
constexpr const char* kOnlyMix = "only the plug-in's mix, master level and DC blocker act on the sound";

// Both ends of the loop bar are inclusive and are cut to the array's range; where the first lies
// past the last, the loop does not run and the answer is false.
bool inLoopBar(const HsSteps& steps, const HsSequence& sequence) {
    for (int s = std::max(sequence.loopFirst, 0); s <= std::min(sequence.loopLast, kSequenceStepCount - 1); ++s) {
        if (steps[static_cast<std::size_t>(s)]) {
            return true;
        }
    }
    return false;
}

bool any(const HsSteps& steps) {
    return std::any_of(steps.begin(), steps.end(), [](bool on) { return on; });
}

// Rounds to a millisecond before printing: 44123 frames at 44100 Hz read 1.001. As %g keeps six
// significant digits, times from 1000 s on lose their last decimals. The same text goes into the
// options suggested to the user.
std::string secondsText(double frame, double rate) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", std::round(frame / rate * 1000.0) / 1000.0);
    return text;
}

// "from 2 s to 4 s", or "from 6 s on" for a stretch that reaches the render's end.
std::string stretchText(double from, double to, double frames, double rate) {
    return "from " + secondsText(from, rate) + " s" + (to < frames ? " to " + secondsText(to, rate) + " s" : " on");
}

// "pattern 2" or "patterns 1 and 3": the patterns that played in the frames [from, to),
// each once.
std::string patternsPlayed(const HsSequence& sequence, double from, double to) {
    std::vector<int> seen;
    for (std::size_t i = 0; i < sequence.patterns.size(); ++i) {
        const HsSequence::PatternStart& start = sequence.patterns[i];
        // The last pattern has no successor, so it is taken to play up to `to`.
        const double end = i + 1 < sequence.patterns.size() ? sequence.patterns[i + 1].frame : to;
        // Both spans are half-open: a pattern that starts at `to` or was replaced at `from` does
        // not count as played.
        const bool played = start.frame < to && end > from;
        if (played && std::find(seen.begin(), seen.end(), start.pattern) == seen.end()) {
            seen.push_back(start.pattern);
        }
    }
    std::string text = seen.size() == 1 ? "pattern " : "patterns ";
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // The indexes 0, 2 and 5 are joined as "1, 3 and 6".
        text += (i == 0 ? "" : i + 1 == seen.size() ? " and " : ", ") + std::to_string(seen[i] + 1);
    }
    return text + (seen.size() == 1 ? ", the pattern that played" : ", the patterns that played");
}

// What picked a pattern, and how the same thing picks `other` instead.
struct Picker {
    std::string what;
    std::string pickOther;
};

Picker pickerOf(const HsSequence::PatternStart& start, const std::string& from, int other) {
    if (start.key >= 0) {
        // A key picks by its place in the octave, so the octave is kept and the place replaced:
        // key 62 with `other` 4 gives 62 - 2 + 4 = 64, told as "--note 2,64: key 64 is pattern 5"
        // for a note at 2 s.
        const int key = start.key - start.key % 12 + other;
        return {"the note at " + from + " s (key " + std::to_string(start.key) + ")",
                "--note " + from + "," + std::to_string(key) + ": key " + std::to_string(key) + " is pattern " +
                    std::to_string(other + 1)};
    }
    // The middle of the pattern's twelfth of the keys' range.
    char value[32];
    // For `other` 0 this is 0.5 / 12, written 0.04167, and for 11 it is 11.5 / 12, written 0.9583.
    // Being half a pattern away from either border, the value still falls in the same pattern
    // after rounding to four digits.
    std::snprintf(value, sizeof value, "%.4g", (other + 0.5) / kSequencePatternCount);
    return {start.parameter + " at " + from + " s", "--auto " + start.parameter + "@" + from + "s=" + value + ": " +
                                                        value + " is pattern " + std::to_string(other + 1)};
}

// The frames a state of the render played, the render's, and the frame its end is named
// by: where the next state took effect.
struct Window {
    // sequenceNotes fills these fields by position, so their order must not change. `from` and
    // `to` are what the timeline is asked about; `named` and `namedFrom` give the times the user
    // reads.
    double from = 0.0;
    double to = 0.0;
    // An end that reaches this is written as "on" instead of as a time.
    double frames = 0.0;
    double named = 0.0;
    // The frame its start is named by: where the state took effect.
    double namedFrom = 0.0;
};

// A note or automation picked a pattern without zones: from when (to the pattern's end or
// the state's), and the ways out.
std::string pickedEmpty(const HsSequence& sequence, std::size_t index, const HsPlotTiming& timing,
                        const HsRenderFacts& facts, const Window& window) {
    // The callers pass only a start that was picked, so pickerOf has a key or a parameter name to
    // write about.
    const HsSequence::PatternStart& start = sequence.patterns[index];
    const std::string from = secondsText(start.frame, timing.sampleRate);
    // Two times are kept apart: the user finds the note again by when it was sent, and a suggested
    // option must repeat that time, while the silence begins at the frame the plug-in counted the
    // note from.
    const std::string sent = secondsText(start.sentAt(), timing.sampleRate);
    const std::string pattern = std::to_string(start.pattern + 1);
    // Picked before the state took effect, it plays in it from there.
    const bool pickedBefore = start.frame < window.namedFrom;
    // Only `what` is read here, and it does not depend on the pattern passed, so 0 merely fills
    // the place.
    const std::string picker = pickerOf(start, sent, 0).what;
    std::string text = "note: " +
                       (pickedBefore ? "pattern " + pattern + ", which " + picker + " picked, holds no zone"
                                     : picker + " picked pattern " + pattern + ", which holds no zone") +
                       ", so no zone plays from " +
                       (pickedBefore ? secondsText(window.namedFrom, timing.sampleRate) : from) + " s";
    // The silence ends at whichever comes first, the next pattern or the next state; without
    // either it runs to the render's end.
    const double end = std::min(index + 1 < sequence.patterns.size() ? sequence.patterns[index + 1].frame
                                                                      : window.frames,
                                window.named);
    if (end < window.frames) {
        text += " to " + secondsText(end, timing.sampleRate) + " s";
    } else {
        text += " on";
    }
    // The first pattern with zones among the lanes is preferred, then that of the first lane
    // listed elsewhere. It stays -1 when neither list has one, and then picking another pattern is
    // not suggested.
    int other = -1;
    for (int p = 0; p < kSequencePatternCount && other < 0; ++p) {
        other = sequence.holdsZones(p) ? p : -1;
    }
    if (other < 0 && !sequence.elsewhere.empty()) {
        other = sequence.elsewhere.front().pattern;
    }
    std::vector<std::string> ways;
    if (other >= 0) {
        ways.push_back("pick a pattern that holds zones (" + pickerOf(start, sent, other).pickOther + ")");
    }
    // --zone writes the state the render starts in, not a program loaded later.
    if ((facts.zonesWritten && window.namedFrom == 0.0) || other < 0) {
        ways.push_back("give pattern " + pattern + " zones (--zone LANE:FIRST-LAST:" + pattern + ")");
    }
    // There is at least one way here: when no other pattern could be named, `other` is below 0 and
    // the condition above has added the advice to give this pattern zones.
    text += "; " + ways.front();
    if (ways.size() > 1) {
        text += ", or " + ways.back();
    }
    return text;
}

// The steps a lane's zones cover in the first pattern that played and holds them.
const HsSteps& zonesPlayed(const HsSequence::Lane& lane, const HsSequence& sequence) {
    for (const auto& start : sequence.patterns) {
        if (any(lane.zones[static_cast<std::size_t>(start.pattern)])) {
            return lane.zones[static_cast<std::size_t>(start.pattern)];
        }
    }
    // Reached only for a lane without zones in the listed patterns. Like the return above, it
    // refers into the lane, so the result must not outlive it.
    return lane.zones.front();
}

// Asks only where the zones lie, not when the patterns played: a zone inside the loop bar that the
// sequence never got to still counts here, and zonesNotReached deals with that case.
bool zoneInLoopBar(const HsSequence::Lane& lane, const HsSequence& sequence) {
    return std::any_of(sequence.patterns.begin(), sequence.patterns.end(), [&](const HsSequence::PatternStart& start) {
        return inLoopBar(lane.zones[static_cast<std::size_t>(start.pattern)], sequence);
    });
}

// "Filter's on steps 5-8, Crush's on step 3": the zones of `pattern`, lane by lane.
std::string zonesIn(const HsSequence& sequence, int pattern) {
    std::string text;
    for (const HsSequence::Lane& lane : sequence.lanes) {
        const HsSteps& zones = lane.zones[static_cast<std::size_t>(std::clamp(pattern, 0, kSequencePatternCount - 1))];
        if (any(zones)) {
            text += (text.empty() ? "" : ", ") + lane.name + "'s on " + stepsText(zones);
        }
    }
    return text;
}

// A note or automation picked a pattern with zones within the window, but the steps the
// sequence played in each pattern held none of that pattern's zones: each pattern, where it
// played and on which steps, and the ways out. Empty where no pick within the window
// explains it (a render that ends before the first zone's step, say). Where zones of other
// patterns played (`onlyLate`), only the patterns picked within the window that did not
// reach theirs.
std::string zonesNotReached(const HsSequence& sequence, const HsSequenceTimeline& timeline,
                            const HsPlotTiming& timing, const HsRenderFacts& facts, const Window& window,
                            bool onlyLate = false) {
    std::string text = onlyLate ? "note: a pattern was picked too late to reach its zones: "
                                : "note: no zone played, as the sequence did not reach one in the pattern playing: ";
    std::string told;
    std::vector<std::string> ways;
    bool pickedLate = false;
    for (std::size_t i = 0; i < sequence.patterns.size(); ++i) {
        const HsSequence::PatternStart& start = sequence.patterns[i];
        // Cuts the pattern's time to the state's window; a pattern wholly outside it ends with
        // `to` at or before `from` and is passed over.
        const double from = std::max(start.frame, window.from);
        const double to = std::min(i + 1 < sequence.patterns.size() ? sequence.patterns[i + 1].frame : window.frames,
                                   window.to);
        if (to <= from) {
            continue;
        }
        // A pattern that the render started in, that an earlier state brought along, that holds no
        // zone or that did reach one is no late pick.
        if (onlyLate && !(start.picked() && start.frame >= window.from && sequence.holdsZones(start.pattern) &&
                          !timeline.reachesZone(from, to))) {
            continue;
        }
        const std::string pattern = std::to_string(start.pattern + 1);
        const HsSteps played = timeline.stepsPlayed(from, to);
        std::string part = "pattern " + pattern;
        if (start.picked()) {
            part += ", which " + pickerOf(start, secondsText(start.sentAt(), timing.sampleRate), start.pattern).what +
                    " picked,";
        }
        // The end is capped at the frame the state's end is named by, so that the time told here
        // does not run past the stretch sequenceNotes puts in front of the line.
        part += " played " + stretchText(from, std::min(to, window.named), window.frames, timing.sampleRate) +
                (any(played) ? ", on " + stepsText(played) : ", where the sequence stood still");
        if (!sequence.holdsZones(start.pattern)) {
            part += ", and holds no zone";
        } else {
            part += ", without reaching its zones (" + zonesIn(sequence, start.pattern) + ")" +
                    (to < window.frames ? "" : " before the render's end");
            // Only a pick inside this window can be called late. A pattern picked before it is
            // still described, but on its own it does not make this the explanation.
            if (start.picked() && start.frame >= window.from) {
                pickedLate = true;
                // Passing the pattern itself as the other one repeats the pick at time 0, for
                // example "--note 0,62: key 62 is pattern 3".
                ways.push_back("pick pattern " + pattern + " earlier (" +
                               pickerOf(start, "0", start.pattern).pickOther + ")");
            }
            if (facts.zonesWritten && any(played)) {
                const std::string steps = spans(played);
                // The search cannot fail, which is why the result is used without a test:
                // holdsZones was true for this pattern, so some lane has a zone in it.
                const auto lane = std::find_if(sequence.lanes.begin(), sequence.lanes.end(), [&](const auto& l) {
                    return any(l.zones[static_cast<std::size_t>(start.pattern)]);
                });
                // The option takes one span, so only the first is suggested: "5-8, 13" is cut at
                // the comma to 5-8, and a text without a comma is used whole.
                ways.push_back("give pattern " + pattern + " zones on the steps it played (--zone " + lane->name + ":" +
                               steps.substr(0, steps.find(',')) + ":" + pattern + ")");
            }
        }
        told += (told.empty() ? "" : "; ") + part;
    }
    // Without a late pick the silence has some other cause, so all that was gathered is dropped;
    // the caller takes an empty text as no explanation and goes on testing.
    if (!pickedLate) {
        return {};
    }
    // A late pick has already added a way, so the list holds at least two here and the last is
    // always joined with "or".
    ways.push_back("render longer (--tail TIME)");
    text += told + "; ";
    for (std::size_t i = 0; i < ways.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == ways.size() ? ", or " : ", ") + ways[i];
    }
    return text;
}

// The notes of one state over the frames it played.
std::vector<std::string> stateNotes(const HsSequence& sequence, const HsSequenceTimeline& timeline,
                                    const HsPlotTiming& timing, const HsRenderFacts& facts, const Window& window) {
    // `lanes` has those with zones in a pattern that played and `elsewhere` those with zones only
    // in others, so both being empty means there is no zone at all.
    if (sequence.lanes.empty() && sequence.elsewhere.empty()) {
        return {std::string("note: no lane has a zone, so ") + kOnlyMix +
                "; switch lanes on with --zone (for example --zone Filter:5-8) or give a --preset that has zones"};
    }
    if (sequence.lanes.empty()) {
        // One picked pattern can be told together with what picked it. With several, or with the
        // one the render started in, the text names the patterns that played and points to a lane
        // that has zones in another.
        if (sequence.patterns.size() == 1 && sequence.patterns.front().picked()) {
            return {pickedEmpty(sequence, 0, timing, facts, window)};
        }
        // Not empty here, since the first test has already returned for two empty lists.
        const HsSequence::Elsewhere& other = sequence.elsewhere.front();
        return {"note: no lane has a zone in " + patternsPlayed(sequence, window.from, window.to) + ", so " + kOnlyMix + "; " + other.name +
                " has its zones in pattern " + std::to_string(other.pattern + 1) + ": " + other.howToPick};
    }
    // Free-running, it moves only at the ticks where the plug-in holds a note: the plot's
    // steps and these lines read the same ticks.
    if (!timeline.runsWithin(window.from, window.to)) {
        // Tested before the transport, because a free-running sequence waits for a held note
        // whether or not the host's transport runs.
        if (sequence.freeRunning) {
            return {"note: the sequence never moved, so no zone played: with " + facts.freeRunSwitchLabel +
                    " on it runs only while a MIDI note is held; hold one with --note TIME,NOTE (for example --note "
                    "0,60), or switch " +
                    facts.freeRunSwitchLabel + " off in the window or with --param " + facts.freeRunSwitch +
                    "=0 to follow the host's transport"};
        }
        if (facts.transportStopped) {
            return {"note: the transport is stopped (--stopped) and the sequence follows it, so it never moved and "
                    "no zone played; leave out --stopped, or run the sequence free under a held note (--param " +
                    facts.freeRunSwitch + "=1 --note 0,60)"};
        }
        // Neither cause applies, so nothing is told rather than a wrong reason.
        return {};
    }
    std::vector<std::string> notes;
    for (std::size_t i = 0; i < sequence.patterns.size(); ++i) {
        const double end = i + 1 < sequence.patterns.size() ? sequence.patterns[i + 1].frame : window.frames;
        // A pattern picked during an earlier state and still playing in this one is included;
        // pickedEmpty sees it by its frame lying before namedFrom and words it differently.
        const bool inWindow = sequence.patterns[i].frame < window.to && end > window.from;
        if (inWindow && sequence.patterns[i].picked() && !sequence.holdsZones(sequence.patterns[i].pattern)) {
            notes.push_back(pickedEmpty(sequence, i, timing, facts, window));
        }
    }
    // The lists tested above leave at least one lane here; the first serves as the example in the
    // two messages below.
    const HsSequence::Lane& lane = sequence.lanes.front();
    // This comes before the host's loop and the late picks, since a zone outside the loop bar
    // would not play whatever those did. Lines about empty patterns already gathered are returned
    // along with it.
    if (std::none_of(sequence.lanes.begin(), sequence.lanes.end(),
                     [&](const HsSequence::Lane& l) { return zoneInLoopBar(l, sequence); })) {
        notes.push_back("note: no zone lies in the loop bar (steps " + std::to_string(sequence.loopFirst + 1) + "-" +
                        std::to_string(sequence.loopLast + 1) + "), the steps the sequence runs over, so none played: " +
                        lane.name + "'s zones lie on " + stepsText(zonesPlayed(lane, sequence)) +
                        "; give --loop-bar steps that hold them, or draw zones inside the loop bar");
        return notes;
    }
    // Having given a loop is not enough to blame it: loopReturns must hold for the timeline, and
    // no zone may have been reached in the window.
    if (!facts.hostLoop.empty() && timeline.loopReturns() && !timeline.reachesZone(window.from, window.to)) {
        notes.push_back("note: the host's loop (--loop " + facts.hostLoop + ") keeps the sequence on " +
                        stepsText(timeline.stepsPlayed(window.from, window.to)) +
                        ", where no zone lies, so none played: " + lane.name + "'s zones lie on " +
                        stepsText(zonesPlayed(lane, sequence)) +
                        "; give --loop a span that reaches them, or draw zones on the steps it plays");
        return notes;
    }
    // When no zone was reached and no empty pattern was told, the note covers the whole silence
    // and ends the search; if it comes back empty, the tests below still run. In the other cases,
    // including an empty pattern told while no zone was reached, only picks that came too late are
    // added.
    if (notes.empty() && !timeline.reachesZone(window.from, window.to)) {
        if (std::string note = zonesNotReached(sequence, timeline, timing, facts, window); !note.empty()) {
            notes.push_back(std::move(note));
            return notes;
        }
    } else if (std::string late = zonesNotReached(sequence, timeline, timing, facts, window, true); !late.empty()) {
        notes.push_back(std::move(late));
    }
    const bool anyInLoopBar = std::any_of(sequence.lanes.begin(), sequence.lanes.end(),
                                          [&](const HsSequence::Lane& l) { return zoneInLoopBar(l, sequence); });
    // With the master silencing everything, each lane's `unheard` gives this same reason, so one
    // line stands for all and the return keeps the loop below from repeating it.
    if (!sequence.silenced.empty() && anyInLoopBar) {
        notes.push_back("note: no lane's zones change anything: " + sequence.silenced);
        return notes;
    }
    for (const HsSequence::Lane& l : sequence.lanes) {
        // A lane with no zone in the loop bar does not play, so what its effect would do is left
        // out.
        if (!zoneInLoopBar(l, sequence)) {
            continue;
        }
        // `unheard` goes first: a lane that changes nothing has no level change to report either.
        if (!l.unheard.empty()) {
            notes.push_back("note: the " + l.name + " lane's zones change nothing: " + l.unheard);
        } else if (!l.levelOnly.empty()) {
            notes.push_back("note: the " + l.name + " lane's " + l.levelOnly);
        }
    }
    return notes;
}

// The lines that stateNotes returns begin with exactly this text, and sequenceNotes cuts off its
// length to put a time in between. A new note has to begin with it too.
constexpr const char* kNote = "note: ";

} // namespace

std::vector<std::string> sequenceNotes(const HsStateSpans& spans, const HsPlotTiming& timing, double frames,
                                       const HsRenderFacts& facts) {
    const HsSequencePlayed played(spans, timing, frames);
    const auto& parts = played.parts();
    // With one state and no bypass the window is the whole render and no times are put in front.
    // Its namedFrom of 0 also lets pickedEmpty suggest --zone, which applies to the starting state
    // only.
    if (parts.size() == 1 && !parts.front().span.bypassed) {
        return stateNotes(parts.front().span.sequence, parts.front().timeline, timing, facts,
                          {0.0, frames, frames, frames, 0.0});
    }
    // Each state's notes from when it took effect to when the next did; neighbours that
    // tell the same are told once.
    struct Told {
        double from = 0.0, to = 0.0;
        std::vector<std::string> notes;
        bool bypassed = false;
    };
    std::vector<Told> told;
    for (const auto& part : parts) {
        // A state the next took over from within the same tick never played.
        if (part.to <= part.from && !told.empty()) {
            // The entry before takes over the skipped state's time, so the stretches told stay
            // without a gap. A first part is not skipped, as there is no entry yet to lengthen.
            told.back().to = part.spanTo;
            continue;
        }
        std::vector<std::string> notes;
        if (!part.span.bypassed) {
            notes = stateNotes(part.span.sequence, part.timeline, timing, facts,
                               {part.from, part.to, frames, part.spanTo, part.spanFrom});
        }
        // Two states telling the same from 0 to 2 s and from 2 to 5 s become one entry from 0 to 5
        // s. The bypass flag is compared as well because a bypassed state has no notes, just like
        // a state with nothing to report, and the two must not merge.
        if (!told.empty() && told.back().bypassed == part.span.bypassed && told.back().notes == notes) {
            told.back().to = part.spanTo;
        } else {
            told.push_back({part.spanFrom, part.spanTo, std::move(notes), part.span.bypassed});
        }
    }
    std::vector<std::string> lines;
    std::vector<std::string> bypasses;
    std::size_t bypassLine = 0;
    for (const Told& t : told) {
        const std::string when = stretchText(t.from, t.to, frames, timing.sampleRate);
        if (t.bypassed) {
            // Keeps the place of the first bypass among the lines written so far; later ones only
            // add their times to the same line.
            bypassLine = bypasses.empty() ? lines.size() : bypassLine;
            bypasses.push_back(when);
            continue;
        }
        for (const std::string& note : t.notes) {
            // With several entries, "note: no lane has a zone" becomes "note: from 2 s to 4 s: no
            // lane has a zone"; a single entry needs no time.
            lines.push_back(told.size() == 1 ? note : kNote + when + ": " + note.substr(std::strlen(kNote)));
        }
    }
    if (!bypasses.empty()) {
        // A single entry that is bypassed covers the render from start to end, so it is named as a
        // whole instead of by its stretch.
        std::string when = told.size() == 1 ? "for the whole render" : bypasses.front();
        for (std::size_t i = 1; i < bypasses.size(); ++i) {
            when += (i + 1 == bypasses.size() ? " and " : ", ") + bypasses[i];
        }
        // The index is still valid, since lines were only appended after it was taken. Inserting
        // here puts the bypass after the notes of the states before it.
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(bypassLine),
                     std::string(kNote) + "the host bypassed the plug-in (Master Bypass) " + when +
                         ": once the plug-in had faded into the bypass (10 ms), the input passed through and no zone was heard");
    }
    return lines;
}

} // namespace hostsim
