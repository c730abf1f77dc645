#include "HsPluginSide.h"

#include "HsDemo.h"
#include "HsLaneHeard.h"
#include "HsOwnSwitches.h"
#include "HsNotices.h"
#include "HsPresetMaker.h"
#include "HsSequenceTimeline.h"
#include "HsSession.h"
#include "KxChunk.h"
#include "KxMidiQueue.h"
#include "KxParameterTable.h"
#include "KxRegistry.h"
#include "KxUniClient.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <memory>

namespace hostsim {
namespace {

constexpr int kPatterns = kSequencePatternCount;

struct LaneName {
    KxLane lane;
    const char* name;
    const char* pageName; // the editor's page, where it differs
};

constexpr std::array<LaneName, KxLaneTable::kLaneCount> kLaneNames = {{
    {KxLane::XLoop, "X-Loop", nullptr},     {KxLane::Loop, "Loop", nullptr},
    {KxLane::Scratch, "Scratch", "ScratchLoop"}, {KxLane::Reverse, "Reverse", nullptr},
    {KxLane::Stretch, "Stretch", nullptr},  {KxLane::Vinyl, "Vinyl", nullptr},
    {KxLane::Tonal, "Tonal-Delay", nullptr}, {KxLane::Stutter, "Stutter", nullptr},
    {KxLane::Crush, "Crush", nullptr},      {KxLane::Filter, "Filter", nullptr},
    {KxLane::Phaser, "Phaser", nullptr},    {KxLane::Chorus, "Chorus", nullptr},
    {KxLane::Delay, "Delay", nullptr},      {KxLane::Reverb, "Reverb", nullptr},
}};

constexpr int kTempoArea = 501;

void setError(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
}

// Loads `preset` into `client`; false, with the reason, when it refuses it.
bool load(KxUniClient& client, const std::vector<unsigned char>& preset, std::string* error) {
    if (preset.empty()) {
        setError(error, "an empty preset");
        return false;
    }
    std::vector<unsigned char> bytes = preset;
    HsNoticeCatcher notices;
    // The object answers 0 when it took the bytes.
    const bool taken = client.setChunk(bytes.data(), static_cast<VstInt32>(bytes.size()), false) == 0;
    const std::string said = notices.finish(taken);
    if (!taken) {
        setError(error, said.empty() ? std::string("the plug-in refused it") : said);
    }
    return taken;
}

// A plug-in object of this process, at `rate` when one is given, holding `preset`;
// null when it refuses it.
std::unique_ptr<KxUniClient> objectWith(const std::vector<unsigned char>& preset, std::string* error,
                                        double rate = 0.0) {
    auto client = pluginObject(rate);
    return load(*client, preset, error) ? std::move(client) : nullptr;
}

// A plug-in object holding `state` as a plug-in that has played takes it. A load aims each
// modulation slot at the destination its list names and hands it the slot's output, which
// the destination takes only where it differs from what that slot gave it last. A fresh
// object's slots have given nothing yet, so each destination they aim at (a Mix) ends at the
// slot's start value whatever the state holds; a plug-in that has played hands on outputs
// that stand still (a table at rest) unchanged, and its destinations keep the state's own
// values. A second load of the state into the object stands for that.
std::unique_ptr<KxUniClient> objectAsPlayed(const std::vector<unsigned char>& state, std::string* error) {
    auto client = objectWith(state, error);
    return client && load(*client, state, error) ? std::move(client) : nullptr;
}

// Steps 0..31 that the zones of `pattern` cover.
std::array<bool, kSequenceStepCount> stepsOf(KxLaneZones& zones, unsigned long pattern) {
    std::array<bool, kSequenceStepCount> on{};
    const unsigned long previous = zones.current.load();
    zones.current.store(pattern);
    for (unsigned long i = 0; i < zones.getNumZones(); ++i) {
        if (const KxZone* zone = zones.IndexToZone(i)) {
            for (int s = std::max(zone->lo, 0); s <= std::min(zone->hi, kSequenceStepCount - 1); ++s) {
                on[static_cast<std::size_t>(s)] = true;
            }
        }
    }
    zones.current.store(previous);
    return on;
}

void readLoopBar(KxUniClient& client, int& first, int& last) {
    first = 0;
    last = kSequenceStepCount - 1;
    KxLaneZones& bar = *client.loopBarZones;
    const unsigned long previous = bar.current.load();
    bar.current.store(bar.engineCurrent.load());
    if (const KxZone* zone = bar.IndexToZone(0)) {
        first = std::clamp(zone->lo, 0, kSequenceStepCount - 1);
        last = std::clamp(zone->hi, first, kSequenceStepCount - 1);
    }
    bar.current.store(previous);
}

std::string grid(const std::array<bool, kSequenceStepCount>& on, int loopFirst, int loopLast) {
    std::string text;
    for (int s = 0; s < kSequenceStepCount; ++s) {
        if (s > 0 && s % 4 == 0) {
            text += ' ';
        }
        const bool inLoop = s >= loopFirst && s <= loopLast;
        text += on[static_cast<std::size_t>(s)] ? '#' : inLoop ? '.' : ' ';
    }
    return text;
}

std::string trimmed(const char* text) {
    std::string s(text);
    while (!s.empty() && s.back() == ' ') {
        s.pop_back();
    }
    return s;
}

const KxParameterRow* parameterRow(int paramId) {
    for (const KxParameterRow& row : KxParameterTable::rows) {
        if (row.paramId == paramId) {
            return &row;
        }
    }
    return nullptr;
}

std::string parameterName(int paramId) {
    const KxParameterRow* row = parameterRow(paramId);
    return row != nullptr ? trimmed(row->name) : std::to_string(paramId);
}

bool anyStep(const std::array<bool, kSequenceStepCount>& on) {
    return std::any_of(on.begin(), on.end(), [](bool b) { return b; });
}

// Every step of the table's row for `pattern` at 0.
bool allZero(KxTableXY& table, unsigned long pattern) {
    for (unsigned long step = 0; step < static_cast<unsigned long>(kSequenceStepCount); ++step) {
        if (table.getValue(step, pattern) != 0.0f) {
            return false;
        }
    }
    return true;
}

// A modulation slot of a lane that drives its Mix from a table whose steps are all 0 in
// `pattern`: it writes the Mix from its output, which glides to 0 over its smoothing.
struct MixTable {
    KxModSlot KxLaneState::*slot = nullptr;
    const char* table = "";
    int list = 0;
};

std::optional<MixTable> mixTable(KxUniClient& client, const LaneName& entry, unsigned long pattern) {
    const KxLaneRow& row = KxLaneTable::of(entry.lane);
    KxLaneState& lane = client.lanes[static_cast<std::size_t>(entry.lane)];
    for (const MixTable& t : {MixTable{&KxLaneState::slotA, "A", row.listA}, MixTable{&KxLaneState::slotB, "B", row.listB}}) {
        const KxModSlot& slot = lane.*t.slot;
        if (slot.destIndex == 1 && slot.table != nullptr && allZero(*slot.table, pattern)) {
            return t;
        }
    }
    return std::nullopt;
}

// The frame from which a lane reads the Mix its table `slot` glides to 0 from the plug-in's
// first tick on: its output starts at the slot's own start value and moves, at every tick
// after the lanes have read the Mix, by an equal share of the way over its smoothing's
// ticks, and lands on 0 at the last. Where the output is 0 before the first tick's lanes
// read it (no smoothing), 0.
double mixGlideEnd(const KxModSlot& slot, double pluginRate) {
    const float ticks = slot.glideMs * pluginTicksPerMs(pluginRate);
    if (!(ticks > 0.0f)) {
        return 0.0;
    }
    float output = KxModSlot{}.output;
    float left = ticks;
    const float step = output / ticks;
    // Each tick lowers the output; the lanes of the tick after read it. A smoothing beyond
    // any the knob gives is followed no further than the ticks of a day at 196 kHz.
    constexpr long long kLongest = 1LL << 28;
    long long tick = 0;
    while (output > 0.0f && tick < kLongest) {
        output -= step;
        left -= 1.0f;
        if (left <= 0.0f) {
            output = 0.0f;
        }
        ++tick;
    }
    return static_cast<double>(tick) * HsSequenceTimeline::kTickFrames;
}

// Where a lane's modulation table that holds its Mix at 0 stands. It writes the Mix only
// while its output moves: while it glides there the lane is heard; once it has written the 0
// the Mix stays there until the host or a state sets it again, and from then the lane plays
// the Mix so set.
enum class MixHold { Gliding, Zeroed, Resting };

// Why a lane whose zones play is not heard, with the way out; empty when it is. A lane whose
// table is still gliding its Mix down to 0 is heard, and one that let the Mix be set again
// after it plays that Mix.
std::string unheard(KxUniClient& client, const LaneName& entry, unsigned long pattern,
                    MixHold hold = MixHold::Zeroed) {
    const KxLaneRow& row = KxLaneTable::of(entry.lane);
    KxLaneState& lane = client.lanes[static_cast<std::size_t>(entry.lane)];
    const std::string page = std::string("the ") + entry.name + " page";
    if (lane.enable.state == 0) {
        return "it is switched off; its switch beside its row in the window, or --param \"" +
               parameterName(row.enableId) + "=1\", switches it on";
    }
    const int mixId = row.destinationIds[0];
    const std::string mixName = parameterName(mixId);
    if (const auto held = mixTable(client, entry, pattern); held && hold != MixHold::Resting) {
        if (hold == MixHold::Gliding) {
            return {};
        }
        const KxParameterRow* list = parameterRow(held->list);
        const bool fromStart = list != nullptr && (lane.*held->slot).listValue == list->startValue;
        return std::string("its modulation table ") + held->table + " (MOD TABLE " + held->table + ", TARGET Mix on " +
               page + ", its steps all 0) holds its " + mixName + " at 0" + (fromStart ? ", as the plug-in starts" : "") +
               "; setting that TARGET to Off before the render (--param " + std::to_string(held->list) +
               "=0, or in the window before the first block) leaves the Mix where it stood";
    }
    if (client.getParameter(mixId) == 0.0f) {
        return "its " + mixName + " is 0; the Mix knob on " + page + ", or --param " + mixName + "=1, raises it";
    }
    return {};
}

// How a run plays `pattern` (from 0): a note whose pitch class it is, or the pattern keys.
std::string howToPick(KxUniClient& client, int pattern) {
    char keys[48];
    std::snprintf(keys, sizeof keys, "%.4g", (pattern + 0.5) / 12.0);
    const std::string pick = "a MIDI note picks it (--note 0," + std::to_string(60 + pattern) + ": key " +
                             std::to_string(60 + pattern) + " is pattern " + std::to_string(pattern + 1) +
                             "), as does --param PatternKeys=" + keys;
    // The pattern in use is the one picked times the pattern keys' switch.
    const KxSwitchBlock* octave = client.switchBlockFor(480);
    if (octave != nullptr && octave->indexValue == 0.0f) {
        return "with PATTERNS switched on (--param PatternOctave=1) " + pick;
    }
    return pick;
}

// A parameter's value as the host shows it: a switch is On from 0.5 and Off below,
// anything else the object's own display.
std::string shownValue(KxUniClient& client, VstInt32 index) {
    VstParameterProperties properties{};
    client.getParameterProperties(index, &properties);
    if ((properties.flags & kVstParameterIsSwitch) != 0) {
        return client.getParameter(index) >= 0.5f ? "On" : "Off";
    }
    char text[64] = {};
    client.getParameterDisplay(index, text);
    return trimmed(text);
}

// The host parameter whose automation picks a pattern, as the object takes it.
constexpr int kPatternKeysId = 0;

// The patterns the notes and the automation of the pattern keys play, from the one the
// state starts in, each from the frame of what picked it (a note's the frame the plug-in
// counts it from, after a load it waited for); at one frame the automation comes first, as
// the host sets it before the block that carries the note. A pattern replaced at the frame
// it started never played.
std::vector<HsSequence::PatternStart> patternsPlayedBy(KxUniClient& client, const HsPatternPicks& picks) {
    const std::vector<HsTimedMidi>& midi = picks.midi;
    const HsAutomation& automation = picks.automation;
    const double end = picks.end;
    KxLaneZones& first = *client.laneZones[0];
    auto current = [&]() { return static_cast<int>(std::min<unsigned long>(first.engineCurrent.load(), kPatterns - 1)); };
    std::vector<HsSequence::PatternStart> starts{{0.0, current(), -1}};
    auto follow = [&](double frame, int key, const std::string& parameter, double sent = -1.0) {
        const int now = current();
        if (now == starts.back().pattern) {
            return;
        }
        if (starts.back().frame >= frame) {
            starts.pop_back();
        }
        if (starts.empty() || starts.back().pattern != now) {
            starts.push_back({frame, now, key, parameter, sent});
        }
    };
    const std::string keysId = std::to_string(kPatternKeysId);
    const std::string keysName = parameterName(kPatternKeysId);
    HsAutomation::Cursor next(automation);
    std::size_t nextLoad = 0;
    // The loads and the points up to `frame`, in order: at one frame the load first, as it
    // goes out in a call of no frames before the block.
    auto setUpTo = [&](double frame) {
        constexpr double kNone = std::numeric_limits<double>::infinity();
        for (;;) {
            const double loadAt = nextLoad < picks.loads.size() ? picks.loads[nextLoad].frame : kNone;
            const double pointAt = !next.done() && static_cast<double>(next.point().frame) < end
                                       ? static_cast<double>(next.point().frame)
                                       : kNone;
            if (std::min(loadAt, pointAt) > frame || std::min(loadAt, pointAt) == kNone) {
                return;
            }
            if (loadAt <= pointAt) {
                std::vector<unsigned char> bytes = picks.loads[nextLoad++].state;
                HsNoticeCatcher notices;
                client.setChunk(bytes.data(), static_cast<VstInt32>(bytes.size()), false);
                notices.finish(true);
                follow(loadAt, -1, std::string());
                continue;
            }
            const HsScheduledValue point = next.point();
            next.next();
            if (point.id != keysId || std::isnan(point.value)) {
                continue;
            }
            client.setParameter(kPatternKeysId, static_cast<float>(std::clamp(point.value, 0.0, 1.0)));
            follow(point.frame, -1, keysName);
        }
    };
    for (const HsTimedMidi& timed : midi) {
        setUpTo(timed.frame);
        const HsMidiMessage& message = timed.message;
        const std::int32_t type = KxMidiQueue::engineType(message[0], message[1], message[2], false, true);
        if (type != kKxNoteOn && type != kKxNoteOff && type != kKxAllNotesOff) {
            continue;
        }
        KxUserEvent event = KxMidiQueue::makeEvent(0, type, message[0], message[1], message[2]);
        client.processEvent(&event);
        follow(timed.frame, static_cast<int>(message[1]), std::string(), timed.sent);
    }
    setUpTo(std::numeric_limits<double>::infinity());
    return starts;
}

} // namespace

std::optional<KxLane> laneNamed(const std::string& name) {
    for (const LaneName& entry : kLaneNames) {
        if (sameTextIgnoringCase(name, entry.name) ||
            (entry.pageName != nullptr && sameTextIgnoringCase(name, entry.pageName))) {
            return entry.lane;
        }
    }
    return std::nullopt;
}

const char* laneName(KxLane lane) {
    for (const LaneName& entry : kLaneNames) {
        if (entry.lane == lane) {
            return entry.name;
        }
    }
    return "?";
}

std::vector<unsigned char> makeZonePreset(const HsOptions& options, double rate, std::string* error) {
    HsPresetPlan plan;
    plan.sampleRate = rate;
    if (options.loopBar) {
        plan.loopLo = options.loopBar->first - 1;
        plan.loopHi = options.loopBar->second - 1;
    }
    if (options.stepsPerBeat) {
        plan.values.push_back({kTempoArea, stepRateValue(*options.stepsPerBeat)});
    }
    for (const HsZoneRequest& request : options.zones) {
        const auto lane = laneNamed(request.lane);
        if (!lane) {
            setError(error, "--zone: no lane is called '" + request.lane +
                                "' (X-Loop, Loop, Scratch, Reverse, Stretch, Vinyl, Tonal-Delay, Stutter, Crush, "
                                "Filter, Phaser, Chorus, Delay, Reverb)");
            return {};
        }
        plan.zones.push_back({*lane, request.first - 1, request.last - 1, request.pattern - 1});
    }
    return makePreset(plan, error);
}

std::optional<int> ownParameterId(const std::string& name) {
    // Several of the plug-in's own parameters share a name (every lane has its "List"): its
    // number tells each apart.
    const auto number = parseInteger(name);
    for (const KxParameterRow& row : KxParameterTable::rows) {
        if (row.paramId >= KxParameterTable::kHostParameterCount && row.boundToFloat() &&
            (number ? row.paramId == *number : sameTextIgnoringCase(trimmed(row.name), name))) {
            return row.paramId;
        }
    }
    return std::nullopt;
}

std::vector<unsigned char> shapeState(const std::vector<unsigned char>& state, const HsStateChanges& changes,
                                      double rate, std::string* error) {
    auto client = objectWith(state, error, rate);
    if (!client) {
        return {};
    }
    if (changes.stepsPerBeat) {
        client->setParameter(kTempoArea, stepRateValue(*changes.stepsPerBeat));
    }
    if (changes.loopBar && !setLoopBar(*client, changes.loopBar->first - 1, changes.loopBar->second - 1)) {
        setError(error, "the plug-in refused the loop bar " + std::to_string(changes.loopBar->first) + "-" +
                            std::to_string(changes.loopBar->second));
        return {};
    }
    for (const HsParameterValue& value : changes.values) {
        const auto id = ownParameterId(value.parameter);
        if (!id) {
            setError(error, "--param: the effect has no parameter '" + value.parameter + "'");
            return {};
        }
        client->setParameter(*id, static_cast<float>(value.value));
    }
    return stateOf(*client, error);
}

namespace {

// A lane the sequence holds, and the pattern whose zones tell whether it is heard.
struct HeardLane {
    const LaneName* entry;
    unsigned long pattern;
};

// The sequence `client` plays with the patterns `picker` plays under `picks`, and for each
// lane it holds, what tells whether it is heard.
HsSequence sequenceOf(KxUniClient& client, KxUniClient& picker, const HsPatternPicks& picks,
                      std::vector<HeardLane>& heard) {
    HsSequence read;
    read.stepsPerBeat = client.stepsPerBeat > 0.0f ? static_cast<double>(client.stepsPerBeat) : 4.0;
    // The object keeps 4/3 as a float.
    if (std::fabs(read.stepsPerBeat - 4.0 / 3.0) < 1e-3) {
        read.stepsPerBeat = 4.0 / 3.0;
        read.stepsPerBeatHeld = client.stepsPerBeat;
    }
    readLoopBar(client, read.loopFirst, read.loopLast);
    read.freeRunning = client.rstMidi.state != 0;
    read.patterns = patternsPlayedBy(picker, picks);
    std::array<bool, kPatterns> played{};
    for (const HsSequence::PatternStart& start : read.patterns) {
        played[static_cast<std::size_t>(start.pattern)] = true;
    }
    heard.clear();
    for (const LaneName& entry : kLaneNames) {
        KxLaneZones& zones = *client.laneZones[static_cast<std::size_t>(entry.lane)];
        HsSequence::Lane lane;
        lane.name = entry.name;
        int heardIn = -1;
        int firstElsewhere = -1;
        for (int p = 0; p < kPatterns; ++p) {
            lane.zones[static_cast<std::size_t>(p)] = stepsOf(zones, static_cast<unsigned long>(p));
            if (!anyStep(lane.zones[static_cast<std::size_t>(p)])) {
                continue;
            }
            if (played[static_cast<std::size_t>(p)]) {
                heardIn = p;
            } else if (firstElsewhere < 0) {
                firstElsewhere = p;
            }
        }
        if (heardIn >= 0) {
            read.lanes.push_back(lane);
            heard.push_back({&entry, static_cast<unsigned long>(heardIn)});
        } else if (firstElsewhere >= 0) {
            read.elsewhere.push_back({entry.name, firstElsewhere, howToPick(client, firstElsewhere)});
        }
    }
    return read;
}

// What a lane whose Mix is 0 still does while its zones play: the level its dry level sets.
// Told after "the LANE lane's".
std::string levelOnly(int mixId, int dryLevelId) {
    const std::string dry = parameterName(dryLevelId), mix = parameterName(mixId);
    return "effect adds nothing, as its " + mix +
           " is 0, but its zones still change the level of the signal while they play, as its " + dry +
           " is not at its top; --param " + dry + "=1 leaves the level alone, and --param " + mix +
           "=1 brings the effect in";
}

// Whether each lane of `sequence` is switched on and why it is not heard, as `client` stands
// with each lane's table that holds its Mix at 0 standing as `holds` says. A lane whose Mix
// is 0 is heard where its dry level changes the level; the master keeps them all from it.
void hearLanes(KxUniClient& client, const std::vector<HeardLane>& heard, HsSequence& sequence,
               const std::vector<MixHold>& holds) {
    const HsMasterSilence silence = masterSilenceOf(client);
    sequence.silenced = masterSilenceText(silence);
    sequence.silencedByLevel = silence == HsMasterSilence::NoLevel;
    for (std::size_t i = 0; i < heard.size(); ++i) {
        HsSequence::Lane& lane = sequence.lanes[i];
        const KxLane which = heard[i].entry->lane;
        lane.running = client.lanes[static_cast<std::size_t>(which)].enable.state != 0;
        lane.unheard = unheard(client, *heard[i].entry, heard[i].pattern, holds[i]);
        lane.levelOnly.clear();
        if (!lane.unheard.empty() && lane.running) {
            if (const auto dry = laneDryLevelThatActs(client, which)) {
                lane.levelOnly = levelOnly(KxLaneTable::of(which).destinationIds[0], *dry);
                lane.unheard.clear();
            }
        }
        if (!sequence.silenced.empty()) {
            lane.heardButForMaster = lane.running && lane.unheard.empty();
            lane.unheard = sequence.silenced;
            lane.levelOnly.clear();
        }
    }
}

// Where the table of each lane of `heard` that holds its Mix at 0 in `client` has glided it
// there: the plug-in's slots glide from its first tick on, over the smoothing each held in
// `started`, the state at that tick, whichever state plays later. 0 for the other lanes.
std::vector<double> mixGlideEnds(KxUniClient& client, KxUniClient& started, const std::vector<HeardLane>& heard,
                                 double pluginRate) {
    std::vector<double> ends;
    for (const HeardLane& lane : heard) {
        const auto held = mixTable(client, *lane.entry, lane.pattern);
        if (!held) {
            ends.push_back(0.0);
            continue;
        }
        ends.push_back(mixGlideEnd(started.lanes[static_cast<std::size_t>(lane.entry->lane)].*held->slot, pluginRate));
    }
    return ends;
}

// How the table of each lane of `heard` that holds its Mix at 0 in `client` stands as a state
// takes effect at the plug-in's tick `from`: gliding where the glide it began at the plug-in's
// first tick lands later (`glideEnds`). One that landed earlier has written its 0 where the
// render starts (`renderStart` null); a state that took effect later (a program load, a
// restored state, the window) sets the Mix itself, and where the render's first state had the
// same table hold the Mix at 0, that table is at rest and leaves the Mix as the state holds it.
std::vector<MixHold> mixHolds(KxUniClient& client, KxUniClient* renderStart, const std::vector<HeardLane>& heard,
                              const std::vector<double>& glideEnds, double from) {
    std::vector<MixHold> holds;
    for (std::size_t i = 0; i < heard.size(); ++i) {
        const HeardLane& lane = heard[i];
        if (glideEnds[i] > from) {
            holds.push_back(MixHold::Gliding);
            continue;
        }
        const auto held = mixTable(client, *lane.entry, lane.pattern);
        if (renderStart == nullptr || !held) {
            holds.push_back(held ? MixHold::Zeroed : MixHold::Resting);
            continue;
        }
        const auto before = mixTable(*renderStart, *lane.entry, lane.pattern);
        const bool atRest = before && before->slot == held->slot;
        const bool mixZero = client.getParameter(KxLaneTable::of(lane.entry->lane).destinationIds[0]) == 0.0f;
        holds.push_back(atRest && mixZero ? MixHold::Zeroed : MixHold::Resting);
    }
    return holds;
}

// What of `unheard` a host's parameter can change: what of the master keeps the lanes
// from being heard, each lane's switch, whether its Mix is 0 and whether its dry level acts
// (its modulation tables and their targets are no host parameters). Cheap enough to take at
// every point of a ramp.
std::vector<int> hostHeard(KxUniClient& client, const std::vector<HeardLane>& heard) {
    std::vector<int> key{static_cast<int>(masterSilenceOf(client))};
    for (const HeardLane& lane : heard) {
        key.push_back(client.lanes[static_cast<std::size_t>(lane.entry->lane)].enable.state != 0);
        key.push_back(client.getParameter(KxLaneTable::of(lane.entry->lane).destinationIds[0]) == 0.0f);
        key.push_back(laneDryLevelThatActs(client, lane.entry->lane).has_value());
    }
    return key;
}

// The object's index of the host parameter `id`, as the plug-in's host binding finds it:
// an index of its host parameters written in plain digits. The host's bypass is none.
std::optional<int> hostIndex(KxUniClient& client, const std::string& id) {
    const bool digits = !id.empty() && id.size() < 10 && std::all_of(id.begin(), id.end(), [](char c) {
        return c >= '0' && c <= '9';
    });
    if (!digits || (id.size() > 1 && id[0] == '0')) {
        return std::nullopt;
    }
    const int index = std::stoi(id);
    return index < client.getAeffect()->numParams ? std::optional<int>(index) : std::nullopt;
}

// A host's value as the host binding hands it on: held within 0 to 1, and one that is no
// number never reaches the object. The index of the parameter it set, if any.
std::optional<int> takeHostValue(KxUniClient& client, const HsScheduledValue& value) {
    const auto index = hostIndex(client, value.id);
    if (!index || std::isnan(value.value)) {
        return std::nullopt;
    }
    client.setParameter(*index, static_cast<float>(std::clamp(value.value, 0.0, 1.0)));
    return index;
}

} // namespace

bool readSequence(const std::vector<unsigned char>& preset, HsSequence& sequence, std::string* error,
                  const HsPatternPicks& picks) {
    HsStateSpans played;
    if (!readSequences(preset, picks, HsStateAutomation{}, played, error)) {
        return false;
    }
    sequence = std::move(played.front().sequence);
    return true;
}

bool readSequences(const std::vector<unsigned char>& preset, const HsPatternPicks& picks,
                   const HsStateAutomation& automated, HsStateSpans& played, std::string* error) {
    // A state that takes effect after the render's first (a program, a restored state, the
    // window) meets slots that have played: the Mixes their tables have written to 0 read as
    // the state holds them, not as a fresh object's slots would set them.
    const bool later = !automated.renderStart.empty();
    const auto take = [&](const std::vector<unsigned char>& state) {
        return later ? objectAsPlayed(state, error) : objectWith(state, error);
    };
    auto client = take(preset);
    if (!client) {
        return false;
    }
    auto started = picks.startState.empty() ? nullptr : objectWith(picks.startState, error);
    if (!picks.startState.empty() && !started) {
        return false;
    }
    // The state holds the automated parameters as the render left them: they are taken
    // back to where they stood as it took effect, and then through each point it played.
    if (const std::vector<std::string> ids = picks.automation.ids();
        !ids.empty() && !automated.tookEffect.empty()) {
        const auto took = take(automated.tookEffect);
        if (!took) {
            return false;
        }
        for (const std::string& id : ids) {
            if (const auto index = hostIndex(*client, id)) {
                client->setParameter(*index, took->getParameter(*index));
            }
        }
    }
    std::vector<HeardLane> heard;
    HsSequence sequence = sequenceOf(*client, started ? *started : *client, picks, heard);
    // A lane answers from the first tick at or after the frame that changed it.
    const auto tickOf = [](double frame) { return HsSequenceTimeline::tickAtOrAfter(frame); };
    const auto renderStart =
        automated.renderStart.empty() ? nullptr : objectWith(automated.renderStart, error);
    if (!automated.renderStart.empty() && !renderStart) {
        return false;
    }
    const std::vector<double> glideEnds =
        mixGlideEnds(*client, renderStart ? *renderStart : *client, heard, automated.pluginRate);
    std::vector<MixHold> holds = mixHolds(*client, renderStart.get(), heard, glideEnds, tickOf(automated.from));
    hearLanes(*client, heard, sequence, holds);
    played.assign(1, HsStateSpan{automated.from, sequence, false});
    // The Swing as the state took effect, and wherever a point moved it.
    HsSwing swing{{automated.from, client->swingAmount}};
    // Where a table's glide brings a lane's Mix to 0 while the state plays.
    std::vector<double> landings;
    std::copy_if(glideEnds.begin(), glideEnds.end(), std::back_inserter(landings),
                 [&](double end) { return end > tickOf(automated.from) && end < automated.to; });
    std::sort(landings.begin(), landings.end());
    auto landing = landings.begin();
    auto hearFrom = [&](double frame) {
        hearLanes(*client, heard, sequence, holds);
        if (played.back().from >= frame) {
            // A state replaced where it began never played.
            played.back().sequence = sequence;
        } else if (played.back().sequence != sequence) {
            played.push_back(HsStateSpan{frame, sequence, false});
        }
    };
    // Only the lanes' switches and levels answer to a host's parameters: the rest of the
    // sequence stays as read. A point that leaves what the lanes say as it was (a level's
    // ramp short of 0) begins nothing.
    HsAutomation::Cursor point(picks.automation);
    for (; !point.done() && static_cast<double>(point.point().frame) < automated.pointsFrom; point.next()) {
    }
    std::vector<int> key = hostHeard(*client, heard);
    for (;;) {
        const bool pointComes = !point.done() && static_cast<double>(point.point().frame) < automated.to;
        // The table writes its last step at the tick before the lanes read 0: a point the lanes
        // read from that tick on came after it.
        if (landing != landings.end() &&
            (!pointComes || *landing <= tickOf(static_cast<double>(point.point().frame)))) {
            for (std::size_t i = 0; i < heard.size(); ++i) {
                if (glideEnds[i] == *landing) {
                    holds[i] = MixHold::Zeroed;
                }
            }
            hearFrom(*landing++);
            continue;
        }
        if (!pointComes) {
            break;
        }
        const double frame = static_cast<double>(point.point().frame);
        bool released = false;
        for (; !point.done() && static_cast<double>(point.point().frame) == frame; point.next()) {
            const auto index = takeHostValue(*client, point.point());
            // A Mix the host sets after the table wrote its 0 stands until the table moves again.
            for (std::size_t i = 0; i < heard.size(); ++i) {
                if (holds[i] == MixHold::Zeroed && index == KxLaneTable::of(heard[i].entry->lane).destinationIds[0]) {
                    holds[i] = MixHold::Resting;
                    released = true;
                }
            }
        }
        if (client->swingAmount != swing.back().amount) {
            swing.push_back({frame, client->swingAmount});
        }
        if (std::vector<int> now = hostHeard(*client, heard); now != key || released) {
            key = std::move(now);
            hearFrom(frame);
        }
    }
    for (HsStateSpan& span : played) {
        span.swing = swing;
    }
    return true;
}

int showPreset(const HsOptions& options, std::ostream& out, std::ostream& err) {
    std::vector<unsigned char> bytes;
    std::string error;
    if (!readFileBytes(options.showPresetFile, HsSession::kMaxStateBytes, bytes, &error)) {
        err << "hostsim: --show-preset: " << error << "\n";
        return kExitFailed;
    }
    if (const std::string refusal = hostStateGivenAsPreset(options.showPresetFile, bytes); !refusal.empty()) {
        err << "hostsim: " << refusal << "\n";
        return kExitFailed;
    }
    auto client = objectWith(bytes, &error);
    if (!client) {
        err << "hostsim: " << damaged("--show-preset", options.showPresetFile, "preset", error) << "\n";
        return kExitFailed;
    }
    HsSequence sequence;
    readSequence(bytes, sequence, &error);
    char header[160];
    std::snprintf(header, sizeof header, "%s: %g steps per beat, the sequence runs over steps %d-%d\n",
                  options.showPresetFile.c_str(), sequence.stepsPerBeat, sequence.loopFirst + 1,
                  sequence.loopLast + 1);
    out << header;
    auto fresh = pluginObject();
    printOwnSwitches(*client, *fresh, out);
    out << "# a zone, . a step without, blank outside the loop bar\n";
    out << "                    1   5    9    13   17   21   25   29\n";
    for (const LaneName& entry : kLaneNames) {
        KxLaneZones& zones = *client->laneZones[static_cast<std::size_t>(entry.lane)];
        for (int pattern = 0; pattern < kPatterns; ++pattern) {
            const auto on = stepsOf(zones, static_cast<unsigned long>(pattern));
            const bool any = std::any_of(on.begin(), on.end(), [](bool b) { return b; });
            if (pattern > 0 && !any) {
                continue;
            }
            char line[128];
            std::snprintf(line, sizeof line, "%-12s p%-3d  %s\n", entry.name, pattern + 1,
                          grid(on, sequence.loopFirst, sequence.loopLast).c_str());
            out << line;
        }
    }
    // Every host parameter that shows another value than a fresh object's: two raw
    // values that mean the same (a switch at 0.5 and at 1) are no change.
    out << "values that differ from the plug-in's start values:\n";
    int shown = 0;
    const VstInt32 count = client->getAeffect()->numParams;
    for (VstInt32 i = 0; i < count; ++i) {
        const std::string now = shownValue(*client, i), start = shownValue(*fresh, i);
        if (now == start) {
            continue;
        }
        char name[64] = {}, label[64] = {};
        client->getParameterName(i, name);
        client->getParameterLabel(i, label);
        char line[256];
        std::snprintf(line, sizeof line, "  %-20s %s%s%s   (start %s)\n", trimmed(name).c_str(), now.c_str(),
                      label[0] != '\0' ? " " : "", trimmed(label).c_str(), start.c_str());
        out << line;
        ++shown;
    }
    if (shown == 0) {
        out << "  none\n";
    }
    return kExitOk;
}

std::optional<double> bypassFadeFrames(double rate) {
    // Measured on an object of this process: a steady input, bypassed from the first frame,
    // is heard through the plug-in's own output up to the last frame at which the output is
    // not yet the input. The plug-in's output of a steady input falls away (its DC blocker),
    // so it differs from the input wherever it still counts.
    auto client = pluginObject(rate);
    constexpr int kBlock = 64;
    std::array<float, kBlock> input{}, left{}, right{};
    input.fill(0.5f);
    float* inputs[2] = {input.data(), input.data()};
    float* outputs[2] = {left.data(), right.data()};
    client->setBypass(true);
    std::optional<double> last;
    // A second of the host's audio bounds the search.
    for (double done = 0.0; done < std::max(rate, 1.0); done += kBlock) {
        client->processReplacing(inputs, outputs, kBlock);
        for (int i = 0; i < kBlock; ++i) {
            if (left[static_cast<std::size_t>(i)] != input[static_cast<std::size_t>(i)]) {
                last = done + i;
            }
        }
        if (client->bypassState && !client->bypassFading) {
            return last ? *last + 1.0 : 0.0;
        }
    }
    return std::nullopt;
}

HsPluginSide pluginSide() {
    HsPluginSide side;
    side.demo = &runDemo;
    side.makePreset = &makeZonePreset;
    side.readSequence = &readSequences;
    side.showPreset = &showPreset;
    side.shapeState = &shapeState;
    side.ownsParameter = [](const std::string& name) { return ownParameterId(name).has_value(); };
    side.freeRunSwitch = "rstMidi";
    side.freeRunSwitchLabel = "MIDI RESTART";
    // The plug-in's bank manager reads "Midi Programs" under the preset folder its
    // preferences name, which its first start writes.
    side.programBank = []() {
        char folder[1024] = {};
        if (KxRegistry(KxUniClient::kProductName).getkeyvalue("presetpath0", folder, sizeof folder - 1) != 1) {
            return std::string();
        }
        std::string bank = folder;
        if (!bank.empty() && bank.back() != '/') {
            bank += '/';
        }
        return bank + "Midi Programs/";
    };
    // Every state the plug-in saves carries the tempo it holds in its header.
    side.tempoHeld = [](const std::vector<unsigned char>& state) -> std::optional<double> {
        KxChunk chunk;
        chunk.setBytes(state.data(), state.size());
        if (state.empty() || !chunk.readHeader(true)) {
            return std::nullopt;
        }
        return static_cast<double>(chunk.tempo);
    };
    side.bypassFade = &bypassFadeFrames;
    return side;
}

} // namespace hostsim
