// The draws of a random run: its rate, length, blocks, tempo and transport, the state it
// starts from, its notes, programs, window edits and automation.
#include "HsRandomRun.h"

#include "HsPluginSide.h"
#include "KxLaneTable.h"

#include <algorithm>
#include <regex>
#include <cstdio>
#include <functional>
#include <iterator>
#include <sstream>

namespace hstest {

using namespace hostsim;

std::uint32_t HsDraw::nextWord() {
    if (mData == nullptr) {
        // splitmix64
        std::uint64_t z = (mState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 32);
    }
    std::uint32_t word = 0;
    for (int i = 0; i < 2; ++i) {
        word = word << 8 | (mAt < mSize ? mData[mAt] : 0u);
        ++mAt;
    }
    return word;
}

std::uint32_t HsDraw::below(std::uint32_t n) { return n <= 1 ? 0 : nextWord() % n; }

namespace {

constexpr int kSwingId = 116;
constexpr int kStepRateId = 501;
constexpr int kRstMidiId = 417;
constexpr int kPatternOctaveId = 480;
constexpr int kPatternKeysId = 0;
constexpr int kGlobalWetId = 101;
constexpr int kMasterLevelId = 1;

// The names a command line gives a lane's switch, Mix and dry level (none for most lanes).
struct LaneNames {
    KxLane lane;
    const char* switchName;
    const char* mixName;
    const char* dryName;
    int dryId;
};
constexpr LaneNames kLanes[] = {
    {KxLane::XLoop, "Bypass X Loop", "XloopMix", nullptr, 0},
    {KxLane::Loop, "Bypass Loop", "LoopMix", nullptr, 0},
    {KxLane::Scratch, "Bypass Scratchlo", "ScratchMix", nullptr, 0},
    {KxLane::Reverse, "Bypass Reverse", "ReversMix", nullptr, 0},
    {KxLane::Stretch, "Bypass Stretch", "StretchMix", nullptr, 0},
    {KxLane::Vinyl, "Bypass Vinyl", "StopMix", nullptr, 0},
    {KxLane::Tonal, "Bypass Tonaldela", "TonalMix", "TonalLevel", 34},
    {KxLane::Stutter, "Bypass Stutter", "StutterMix", nullptr, 0},
    {KxLane::Crush, "Bypass Crush", "CrushMix", nullptr, 0},
    {KxLane::Filter, "Bypass Filter", "FilterMix", nullptr, 0},
    {KxLane::Phaser, "Bypass Phaser", "PhaserMix", nullptr, 0},
    {KxLane::Chorus, "Bypass Chorus", "ChorusMix", nullptr, 0},
    {KxLane::Delay, "Bypass Delay", "DelayMix", "DelayDryLev", 65},
    {KxLane::Reverb, "Bypass Reverb", "ReverbMix", "ReverbDryLevel", 71},
};
static_assert(std::size(kLanes) == KxLaneTable::kLaneCount);

constexpr double kStepRates[] = {1.0, 4.0 / 3.0, 2.0, 3.0, 4.0, 8.0};
constexpr const char* kStepRateTexts[] = {"1", "4/3", "2", "3", "4", "8"};

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

std::string frameText(std::int64_t frame) { return std::to_string(frame) + "smp"; }

// A value of 0 to 1 in hundredths, 0 and 1 more often than the rest.
double unitValue(HsDraw& draw) {
    const std::uint32_t kind = draw.below(6);
    return kind == 0 ? 0.0 : kind == 1 ? 1.0 : draw.within(1, 99) / 100.0;
}

// A level: mostly high, now and then 0 or low.
double levelValue(HsDraw& draw) { return draw.chance(20) ? 0.0 : draw.chance(20) ? draw.within(1, 20) / 100.0 : unitValue(draw); }

// A pattern from 0, the first ones more often.
int drawPattern(HsDraw& draw) { return draw.chance(70) ? draw.within(0, 2) : draw.within(0, 11); }

// PatternKeys' value that picks `pattern`.
double keysValue(int pattern) { return (pattern + 0.5) / 12.0; }

// The value of a modulation list that aims its table at the lane's Mix, its first entry.
float aimedAtMix(KxLane lane) { return 1.2f / static_cast<float>(KxLaneTable::of(lane).selectorSize); }

// Zones of lanes drawn at random. Most draws give the probed lane a zone over the same steps
// in each of the patterns notes and PatternKeys pick most, most often from one of the first,
// so that it plays in most runs, between steps where it does not.
void drawZones(HsDraw& draw, KxLane probed, std::vector<HsLaneZone>& zones) {
    if (draw.chance(80)) {
        // A short render reaches the first steps alone.
        const int lo = draw.chance(60) ? draw.within(0, 3) : draw.within(0, 31);
        const int hi = std::min(31, lo + draw.within(1, 15));
        for (int pattern = 0; pattern < 4; ++pattern) {
            zones.push_back({probed, lo, hi, pattern});
        }
    }
    const int count = draw.within(1, 5);
    for (int i = 0; i < count; ++i) {
        const KxLane lane = kLanes[draw.below(std::size(kLanes))].lane;
        const int lo = draw.within(0, 31);
        const int hi = std::min(31, lo + draw.within(0, draw.chance(50) ? 3 : 31));
        zones.push_back({lane, lo, hi, drawPattern(draw)});
    }
}

std::string zonesText(const std::vector<HsLaneZone>& zones) {
    std::string text;
    for (const HsLaneZone& zone : zones) {
        text += " " + std::string(laneName(zone.lane)) + ":" + std::to_string(zone.lo + 1) + "-" +
                std::to_string(zone.hi + 1) + ":" + std::to_string(zone.pattern + 1);
    }
    return text;
}

// A preset of the run: its own zones, step rate, loop bar, Swing, following or free,
// PatternOctave and PatternKeys, lane switches, Mixes, dry levels and tables aimed at the
// Mix, GlobalWet and the master level.
HsRandomProgram drawProgram(HsDraw& draw, double rate, KxLane probed) {
    HsRandomProgram program;
    HsPresetPlan& plan = program.plan;
    plan.sampleRate = rate;
    std::ostringstream what;
    const std::size_t stepRate = draw.below(std::size(kStepRates));
    plan.values.emplace_back(kStepRateId, stepRateValue(kStepRates[stepRate]));
    what << kStepRateTexts[stepRate] << " steps a beat";
    if (draw.chance(50)) {
        plan.loopLo = draw.within(0, 31);
        plan.loopHi = draw.within(plan.loopLo, 31);
    }
    what << ", loop bar " << plan.loopLo + 1 << "-" << plan.loopHi + 1;
    const double swing = draw.chance(50) ? unitValue(draw) : 0.0;
    plan.values.emplace_back(kSwingId, static_cast<float>(swing));
    what << ", Swing " << number(swing);
    const bool free = draw.chance(50);
    plan.values.emplace_back(kRstMidiId, free ? 1.0f : 0.0f);
    what << (free ? ", MIDI RESTART on" : ", MIDI RESTART off");
    if (draw.chance(40)) {
        const bool octave = draw.chance(50);
        plan.values.emplace_back(kPatternOctaveId, octave ? 1.0f : 0.0f);
        what << ", PatternOctave " << (octave ? 1 : 0);
    }
    if (draw.chance(25)) {
        const int pattern = drawPattern(draw);
        plan.values.emplace_back(kPatternKeysId, static_cast<float>(keysValue(pattern)));
        what << ", PatternKeys " << number(keysValue(pattern)) << " (pattern " << pattern + 1 << ")";
    }
    drawZones(draw, probed, plan.zones);
    what << ", zones" << zonesText(plan.zones);
    for (const LaneNames& lane : kLanes) {
        const KxLaneRow& row = KxLaneTable::of(lane.lane);
        if (draw.chance(10)) {
            plan.values.emplace_back(row.enableId, 0.0f);
            what << ", " << lane.switchName << " Off";
        }
        if (draw.chance(15)) {
            const double mix = draw.chance(50) ? 0.0 : unitValue(draw);
            plan.values.emplace_back(row.destinationIds[0], static_cast<float>(mix));
            what << ", " << lane.mixName << " " << number(mix);
        }
        if (lane.dryName != nullptr && draw.chance(30)) {
            const double dry = levelValue(draw);
            plan.values.emplace_back(lane.dryId, static_cast<float>(dry));
            what << ", " << lane.dryName << " " << number(dry);
        }
        if (draw.chance(5)) {
            plan.values.emplace_back(row.listB, aimedAtMix(lane.lane));
            what << ", table B of " << laneName(lane.lane) << " aimed at its Mix";
        }
    }
    if (draw.chance(15)) {
        const double wet = levelValue(draw);
        plan.values.emplace_back(kGlobalWetId, static_cast<float>(wet));
        what << ", GlobalWet " << number(wet);
    }
    if (draw.chance(15)) {
        const double level = levelValue(draw);
        plan.values.emplace_back(kMasterLevelId, static_cast<float>(level));
        what << ", masterlevel " << number(level);
    }
    program.what = what.str();
    return program;
}

// A point of automation, or a ramp from it to a later one.
void drawAutomation(HsDraw& draw, const std::string& name, std::int64_t frames, bool ramps,
                    const std::function<double(HsDraw&)>& value, std::vector<std::string>& options) {
    const std::int64_t at = draw.within(0, static_cast<int>(frames - 1));
    std::string text = name + "@" + frameText(at) + "=" + number(value(draw));
    if (ramps && draw.chance(40)) {
        // Now and then up to the render's end, or just short of it.
        const std::int64_t to = draw.chance(20) ? std::clamp<std::int64_t>(frames - draw.within(0, 600), at + 1, frames)
                                                : std::min<std::int64_t>(frames, at + draw.within(64, 20000));
        text += ".." + frameText(to) + "=" + number(value(draw));
    }
    options.insert(options.end(), {"--auto", text});
}

// A switch's value: on or off.
double onOrOff(HsDraw& draw) { return draw.chance(50) ? 1.0 : 0.0; }

// A MIDI note's key: one that picks pattern 1 to 4 in some octave, now and then another.
int drawKey(HsDraw& draw) {
    return draw.chance(80) ? 12 * draw.within(3, 7) + draw.within(0, 3) : draw.within(0, 127);
}

double drawRate(HsDraw& draw) {
    const std::uint32_t kind = draw.below(12);
    // Outside the rates the plug-in takes, it counts at the rate it starts at.
    return kind < 4    ? 44100.0
           : kind < 6  ? 48000.0
           : kind == 6 ? 96000.0
           : kind < 10 ? static_cast<double>(draw.within(11050, 196000))
           : kind == 10 ? static_cast<double>(draw.chance(50) ? 11025 : draw.within(4000, 11049))
                        : static_cast<double>(draw.chance(50) ? 200000 : draw.within(196001, 384000));
}

std::int64_t drawFrames(HsDraw& draw, double rate) {
    // Most renders are short; some pass a second and a half.
    const double seconds = draw.chance(85) ? draw.within(15, 90) / 100.0 : draw.within(150, 400) / 100.0;
    return std::clamp<std::int64_t>(static_cast<std::int64_t>(rate * seconds), 2048, 180000);
}

// The master's and the lanes' levels set before the render; the probed lane's Mix at 0 now
// and then, where its dry level may still act.
void drawLevels(HsDraw& draw, KxLane probed, std::vector<std::string>& o) {
    for (const LaneNames& lane : kLanes) {
        const bool mine = lane.lane == probed;
        if (draw.chance(mine ? 25 : 6)) {
            o.insert(o.end(), {"--param", std::string(lane.mixName) + "=" + number(mine ? 0.0 : unitValue(draw))});
        }
        if (lane.dryName != nullptr && draw.chance(mine ? 50 : 15)) {
            o.insert(o.end(), {"--param", std::string(lane.dryName) + "=" + number(levelValue(draw))});
        }
        if (draw.chance(4)) {
            o.insert(o.end(), {"--param", std::string(lane.switchName) + "=0"});
        }
        if (draw.chance(3)) {
            const KxLaneRow& row = KxLaneTable::of(lane.lane);
            o.insert(o.end(), {"--param", std::to_string(row.listB) + "=" + number(aimedAtMix(lane.lane))});
        }
    }
    if (draw.chance(12)) {
        o.insert(o.end(), {"--param", "GlobalWet=" + number(levelValue(draw))});
    }
    if (draw.chance(12)) {
        o.insert(o.end(), {"--param", "masterlevel=" + number(levelValue(draw))});
    }
    if (draw.chance(4)) {
        o.insert(o.end(), {"--param", "Master Bypass=1"});
    }
    // The plug-in's own Bypass switch, which closes every lane's gate.
    if (draw.chance(3)) {
        o.insert(o.end(), {"--param", "Bypass=0"});
    }
}

// Edits in the window at times of the render: MIDI RESTART switched, the master knob
// turned, the Filter page opened and a Filter zone drawn on it (not where the Filter's
// zones are the ones moved: a zone the window draws stays where it is drawn).
void drawWindowEdits(HsDraw& draw, std::int64_t frames, KxLane probed, std::vector<std::string>& o) {
    const int edits = draw.chance(15) ? draw.within(1, 3) : 0;
    for (int i = 0; i < edits; ++i) {
        const std::string at = "@" + frameText(draw.within(0, static_cast<int>(frames - 1)));
        switch (draw.below(3)) {
        case 0: o.insert(o.end(), {"--click", "329,61" + at}); break;
        case 1: o.insert(o.end(), {"--drag", "697,484:697," + std::to_string(draw.within(424, 524)) + at}); break;
        default:
            o.insert(o.end(), {"--click", "60,262" + at});
            if (probed != KxLane::Filter) {
                o.insert(o.end(), {"--drag", "265,262:319,262" + at});
            }
            break;
        }
    }
}

void drawPoints(HsDraw& draw, std::int64_t frames, std::vector<std::string>& o) {
    const int points = draw.within(0, 5);
    for (int i = 0; i < points; ++i) {
        const LaneNames& lane = kLanes[draw.below(std::size(kLanes))];
        switch (draw.below(9)) {
        case 0: drawAutomation(draw, "Swing", frames, true, unitValue, o); break;
        case 1:
            drawAutomation(draw, "PatternKeys", frames, false, [](HsDraw& d) { return keysValue(drawPattern(d)); },
                           o);
            break;
        case 2: drawAutomation(draw, lane.switchName, frames, false, onOrOff, o); break;
        case 3: drawAutomation(draw, lane.mixName, frames, true, unitValue, o); break;
        case 4: drawAutomation(draw, "Master Bypass", frames, false, onOrOff, o); break;
        case 5: drawAutomation(draw, "GlobalWet", frames, true, levelValue, o); break;
        case 6:
            if (lane.dryName != nullptr) {
                drawAutomation(draw, lane.dryName, frames, true, levelValue, o);
                break;
            }
            [[fallthrough]];
        default:
            // The master level's ramp: blocks of 32 frames the sequence does not read.
            drawAutomation(draw, "masterlevel", frames, true, [](HsDraw& d) { return 0.5 + d.within(0, 50) / 100.0; },
                           o);
            break;
        }
    }
}

// A program change the plug-in queues behind a note: a point of the master level begins a
// block just after one of its ticks (every 64 frames), the note lies in that block a few
// frames before the change, and the plug-in takes both at its next tick. A note or two sent
// after the change wait for its load.
void drawQueuedChange(HsDraw& draw, std::int64_t frames, std::vector<std::string>& o) {
    constexpr int kTick = 64;
    const int lastTick = static_cast<int>((frames - 1) / kTick) - 1;
    const std::int64_t tick = static_cast<std::int64_t>(kTick) * draw.within(1, std::max(lastTick, 1));
    const std::int64_t point = tick + draw.within(1, kTick - 8);
    const std::int64_t change = draw.within(static_cast<int>(point) + 1, static_cast<int>(tick) + kTick);
    const auto note = [&](std::int64_t at) {
        std::string text = frameText(at) + "," + std::to_string(drawKey(draw));
        if (draw.chance(40)) {
            text += "," + std::to_string(draw.within(1, 127)) + "," +
                    frameText(draw.within(1, static_cast<int>(frames - at)));
        }
        o.insert(o.end(), {"--note", text});
    };
    o.insert(o.end(), {"--auto", "masterlevel@" + frameText(point) + "=" + number(0.5 + draw.within(0, 50) / 100.0)});
    note(draw.within(static_cast<int>(point), static_cast<int>(change) - 1));
    o.insert(o.end(), {"--program", frameText(change) + "," + std::to_string(draw.below(3))});
    const int after = draw.within(1, 2);
    for (int i = 0; i < after; ++i) {
        note(std::min<std::int64_t>(frames - 1, change + draw.within(0, 700)));
    }
}

} // namespace

HsRandomRun drawRun(HsDraw& draw, std::optional<KxLane> probed) {
    HsRandomRun run;
    run.probed = probed.value_or(static_cast<KxLane>(draw.below(KxLaneTable::kLaneCount)));
    run.rate = drawRate(draw);
    run.frames = drawFrames(draw, run.rate);
    std::vector<std::string>& o = run.options;
    constexpr int kBlocks[] = {64, 512, 4096, 1000, 128, 256, 2048};
    const int block = draw.chance(60) ? kBlocks[draw.below(std::size(kBlocks))] : draw.within(8, 2050) * 2 + 1;
    o.insert(o.end(), {"--rate", number(run.rate), "--block", std::to_string(block)});
    constexpr double kTempos[] = {120.0, 90.0, 140.0, 45.0, 45.5, 60.0, 175.0, 499.0};
    const double tempo =
        draw.chance(60) ? kTempos[draw.below(std::size(kTempos))] : draw.within(100, 5400) / 10.0;
    o.insert(o.end(), {"--tempo", number(tempo)});
    // The state the render starts from: zones, or a preset or host state of its own, and
    // what the options change in it.
    if (draw.chance(15)) {
        run.start = drawProgram(draw, run.rate, run.probed);
        run.startAsState = draw.chance(50);
    } else {
        std::vector<HsLaneZone> zones;
        drawZones(draw, run.probed, zones);
        for (const HsLaneZone& zone : zones) {
            o.insert(o.end(), {"--zone", zonesText({zone}).substr(1)});
        }
    }
    if (draw.chance(60)) {
        o.insert(o.end(), {"--steps-per-beat", kStepRateTexts[draw.below(std::size(kStepRates))]});
    }
    if (draw.chance(40)) {
        const int lo = draw.within(1, 32);
        o.insert(o.end(), {"--loop-bar", std::to_string(lo) + "-" + std::to_string(draw.within(lo, 32))});
    }
    if (draw.chance(40)) {
        o.insert(o.end(), {"--param", "Swing=" + number(unitValue(draw))});
    }
    const bool free = draw.chance(50);
    if (free) {
        o.insert(o.end(), {"--param", "rstMidi=1"});
    }
    if (draw.chance(30)) {
        o.insert(o.end(), {"--param", std::string("PatternOctave=") + (draw.chance(50) ? "1" : "0")});
    }
    drawLevels(draw, run.probed, o);
    // The host's transport.
    if (draw.chance(25)) {
        const double start = draw.within(0, 40) / 4.0;
        o.insert(o.end(), {"--loop", number(start) + ":" + number(start + draw.within(1, 24) / 4.0)});
    }
    if (draw.chance(30)) {
        o.insert(o.end(), {"--start", number(draw.within(0, 160) / 8.0)});
    }
    if (draw.chance(20)) {
        constexpr int kDenominators[] = {2, 4, 8, 16};
        o.insert(o.end(), {"--meter", std::to_string(draw.within(1, 13)) + "/" +
                                          std::to_string(kDenominators[draw.below(std::size(kDenominators))])});
    }
    if (draw.chance(5)) {
        o.push_back("--stopped");
    }
    // Notes: under MIDI RESTART most runs hold one from near the start. A note's length
    // ends it at the render's end at the latest.
    const int notes = draw.within(free ? 1 : 0, 3);
    const int last = static_cast<int>(run.frames - 1);
    for (int i = 0; i < notes; ++i) {
        const std::int64_t at = i == 0 && draw.chance(60) ? draw.within(0, std::min(4096, last)) : draw.within(0, last);
        std::string text = frameText(at) + "," + std::to_string(drawKey(draw));
        if (draw.chance(40)) {
            text += "," + std::to_string(draw.within(1, 127)) + "," +
                    frameText(draw.within(1, static_cast<int>(run.frames - at)));
        }
        o.insert(o.end(), {"--note", text});
    }
    // Program changes among a bank of three.
    const int changes = draw.chance(40) ? draw.within(1, 2) : 0;
    if (changes > 0) {
        for (int i = 0; i < 3; ++i) {
            run.bank.push_back(drawProgram(draw, run.rate, run.probed));
        }
    }
    for (int i = 0; i < changes; ++i) {
        o.insert(o.end(), {"--program", frameText(draw.within(0, last)) + "," + std::to_string(draw.below(3))});
    }
    drawWindowEdits(draw, run.frames, run.probed, o);
    drawPoints(draw, run.frames, o);
    // Drawn last, so that the draws before keep their seeds' runs.
    if (!run.bank.empty() && draw.chance(30)) {
        drawQueuedChange(draw, run.frames, o);
    }
    return run;
}

HsRandomRun withZonesMoved(const HsRandomRun& run, KxLane lane, int pattern) {
    HsRandomRun moved = run;
    const auto move = [&](std::vector<HsLaneZone>& zones) {
        for (HsLaneZone& zone : zones) {
            zone.pattern = zone.lane == lane ? pattern : zone.pattern;
        }
    };
    for (std::size_t i = 0; i + 1 < moved.options.size(); ++i) {
        std::string& value = moved.options[i + 1];
        if (moved.options[i] != "--zone" || value.rfind(std::string(laneName(lane)) + ":", 0) != 0) {
            continue;
        }
        // LANE:FIRST-LAST[:PATTERN]
        const std::size_t steps = value.find(':');
        const std::size_t given = value.find(':', steps + 1);
        value = value.substr(0, given) + ":" + std::to_string(pattern + 1);
    }
    if (moved.start) {
        move(moved.start->plan.zones);
    }
    for (HsRandomProgram& program : moved.bank) {
        move(program.plan.zones);
    }
    return moved;
}

bool hearingAtStake(const HsRandomRun& run) {
    const auto probed = std::find_if(std::begin(kLanes), std::end(kLanes),
                                     [&](const LaneNames& lane) { return lane.lane == run.probed; });
    // Each program's description ends a line.
    const std::string text = commandLineText(run) + "\n";
    // Set to 0, a program's 0, or a point or a ramp at either end at 0.
    const std::string atZero = R"((=0[ \n]| 0[,\n]|@[0-9]+smp=0(\.\.| )|@[0-9]+smp=[0-9.]+\.\.[0-9]+smp=0[ \n]))";
    static const std::regex wet("GlobalWet" + atZero);
    return std::regex_search(text, wet) ||
           (probed->dryName != nullptr && std::regex_search(text, std::regex(std::string(probed->mixName) + atZero)));
}

std::string commandLineText(const HsRandomRun& run) {
    std::string text = "hostsim";
    for (const std::string& option : run.options) {
        const bool quote = option.find(' ') != std::string::npos;
        text += quote ? " \"" + option + "\"" : " " + option;
    }
    if (run.start) {
        text += run.startAsState ? " --state start.axhs" : " --preset start.kxe";
    }
    text += " in.wav out.wav (in.wav: " + std::to_string(run.frames) + " frames of a 440 Hz sine and noise at " +
            number(run.rate) + " Hz; the zones of " + laneName(run.probed) + " are the ones moved)";
    if (run.start) {
        text += std::string("\n  ") + (run.startAsState ? "start.axhs: the host state of " : "start.kxe: ") +
                run.start->what;
    }
    for (std::size_t i = 0; i < run.bank.size(); ++i) {
        text += "\n  program " + std::to_string(i) + ": " + run.bank[i].what;
    }
    return text;
}

} // namespace hstest
