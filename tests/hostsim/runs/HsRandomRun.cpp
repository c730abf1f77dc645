#include "HsRandomRun.h"

#include "AAX_CACFEffectParameters.h"
#include "HsAudioFile.h"
#include "HsEditorView.h"
#include "HsFiles.h"
#include "HsOptions.h"
#include "HsPlayCursor.h"
#include "HsPluginSide.h"
#include "HsRender.h"
#include "HsRun.h"
#include "HsSchedule.h"
#include "HsSequencePlayed.h"
#include "KxAAXWrapperParameters.h"
#include "KxLaneTable.h"
#include "KxRelaxed.h"
#include "KxSequencerClock.h"
#include "KxUniClient.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numbers>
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

// The lanes the runs draw zones for, with their switch's and Mix's identifiers.
struct DrawnLane {
    KxLane lane;
    const char* name;
    const char* switchName;
    const char* mixName;
    int switchId;
    int mixId;
};
constexpr DrawnLane kLanes[] = {
    {KxLane::Crush, "Crush", "Bypass Crush", "CrushMix", 110, 43},
    {KxLane::Filter, "Filter", "Bypass Filter", "FilterMix", 111, 49},
    {KxLane::Delay, "Delay", "Bypass Delay", "DelayMix", 114, 66},
    {KxLane::Stutter, "Stutter", "Bypass Stutter", "StutterMix", 109, 39},
    {KxLane::Reverse, "Reverse", "Bypass Reverse", "ReversMix", 105, 21},
};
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

// A pattern from 0, the first ones more often.
int drawPattern(HsDraw& draw) { return draw.chance(70) ? draw.within(0, 2) : draw.within(0, 11); }

void drawZones(HsDraw& draw, std::vector<HsLaneZone>& zones) {
    const int count = draw.within(1, 5);
    for (int i = 0; i < count; ++i) {
        const DrawnLane& lane = kLanes[draw.below(std::size(kLanes))];
        const int lo = draw.within(0, 31);
        const int hi = std::min(31, lo + draw.within(0, draw.chance(50) ? 3 : 31));
        zones.push_back({lane.lane, lo, hi, drawPattern(draw)});
    }
}

// A program of the bank: its own zones, step rate, loop bar, Swing, following or free,
// PatternOctave, lane switches and Mixes.
HsRandomProgram drawProgram(HsDraw& draw, double rate) {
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
    drawZones(draw, plan.zones);
    what << ", zones";
    for (const HsLaneZone& zone : plan.zones) {
        what << " " << laneName(zone.lane) << ":" << zone.lo + 1 << "-" << zone.hi + 1 << ":" << zone.pattern + 1;
    }
    for (const DrawnLane& lane : kLanes) {
        if (draw.chance(15)) {
            plan.values.emplace_back(lane.switchId, 0.0f);
            what << ", " << lane.switchName << " Off";
        }
        if (draw.chance(20)) {
            const double mix = draw.chance(50) ? 0.0 : unitValue(draw);
            plan.values.emplace_back(lane.mixId, static_cast<float>(mix));
            what << ", " << lane.mixName << " " << number(mix);
        }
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

} // namespace

HsRandomRun drawRun(HsDraw& draw) {
    HsRandomRun run;
    const std::uint32_t rateKind = draw.below(10);
    run.rate = rateKind < 4    ? 44100.0
               : rateKind < 6  ? 48000.0
               : rateKind == 6 ? 96000.0
                               : static_cast<double>(draw.within(11050, 196000));
    const double seconds = draw.within(15, 90) / 100.0;
    run.frames = std::clamp<std::int64_t>(static_cast<std::int64_t>(run.rate * seconds), 2048, 64000);
    std::vector<std::string>& o = run.options;
    constexpr int kBlocks[] = {64, 512, 4096, 1000, 128, 256, 2048};
    const int block = draw.chance(60) ? kBlocks[draw.below(std::size(kBlocks))] : draw.within(8, 2050) * 2 + 1;
    o.insert(o.end(), {"--rate", number(run.rate), "--block", std::to_string(block)});
    constexpr double kTempos[] = {120.0, 90.0, 140.0, 45.0, 45.5, 60.0, 175.0, 499.0};
    const double tempo =
        draw.chance(60) ? kTempos[draw.below(std::size(kTempos))] : draw.within(100, 5400) / 10.0;
    o.insert(o.end(), {"--tempo", number(tempo)});
    // The state the render starts from: zones, and what the options change in it.
    std::vector<HsLaneZone> zones;
    drawZones(draw, zones);
    for (const HsLaneZone& zone : zones) {
        o.insert(o.end(), {"--zone", std::string(laneName(zone.lane)) + ":" + std::to_string(zone.lo + 1) + "-" +
                                         std::to_string(zone.hi + 1) + ":" + std::to_string(zone.pattern + 1)});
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
    for (const DrawnLane& lane : kLanes) {
        if (draw.chance(8)) {
            o.insert(o.end(), {"--param", std::string(lane.mixName) + "=" + number(unitValue(draw))});
        }
        if (draw.chance(5)) {
            o.insert(o.end(), {"--param", std::string(lane.switchName) + "=0"});
        }
    }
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
    // Notes: under MIDI RESTART most runs hold one from near the start.
    const int notes = draw.within(free ? 1 : 0, 3);
    for (int i = 0; i < notes; ++i) {
        const int last = static_cast<int>(run.frames - 1);
        const std::int64_t at = i == 0 && draw.chance(60) ? draw.within(0, 4096) : draw.within(0, last);
        std::string text = frameText(at) + "," + std::to_string(drawKey(draw));
        if (draw.chance(40)) {
            text += "," + std::to_string(draw.within(1, 127)) + "," + frameText(draw.within(1, last + 1));
        }
        o.insert(o.end(), {"--note", text});
    }
    // Program changes among a bank of three.
    const int changes = draw.chance(40) ? draw.within(1, 2) : 0;
    if (changes > 0) {
        for (int i = 0; i < 3; ++i) {
            run.bank.push_back(drawProgram(draw, run.rate));
        }
    }
    for (int i = 0; i < changes; ++i) {
        o.insert(o.end(), {"--program", frameText(draw.within(0, static_cast<int>(run.frames - 1))) + "," +
                                            std::to_string(draw.below(3))});
    }
    // Automation.
    const int points = draw.within(0, 4);
    for (int i = 0; i < points; ++i) {
        const DrawnLane& lane = kLanes[draw.below(std::size(kLanes))];
        switch (draw.below(6)) {
        case 0: drawAutomation(draw, "Swing", run.frames, true, unitValue, o); break;
        case 1:
            drawAutomation(draw, "PatternKeys", run.frames, false,
                           [](HsDraw& d) { return (drawPattern(d) + 0.5) / 12.0; }, o);
            break;
        case 2: drawAutomation(draw, lane.switchName, run.frames, false, onOrOff, o); break;
        case 3: drawAutomation(draw, lane.mixName, run.frames, true, unitValue, o); break;
        case 4:
            drawAutomation(draw, "Master Bypass", run.frames, false, onOrOff, o);
            break;
        default:
            // The master level's ramp: blocks of 32 frames the sequence does not read.
            drawAutomation(draw, "masterlevel", run.frames, true,
                           [](HsDraw& d) { return 0.5 + d.within(0, 50) / 100.0; }, o);
            break;
        }
    }
    return run;
}

std::string commandLineText(const HsRandomRun& run) {
    std::string text = "hostsim";
    for (const std::string& option : run.options) {
        const bool quote = option.find(' ') != std::string::npos;
        text += quote ? " \"" + option + "\"" : " " + option;
    }
    text += " in.wav out.wav (in.wav: " + std::to_string(run.frames) + " frames of a 440 Hz sine at " +
            number(run.rate) + " Hz)";
    for (std::size_t i = 0; i < run.bank.size(); ++i) {
        text += "\n  program " + std::to_string(i) + ": " + run.bank[i].what;
    }
    return text;
}

namespace {

// The plug-in object behind the bundle's instance.
KxUniClient* objectOf(HsSession& session) {
    auto* handle = dynamic_cast<AAX_CACFEffectParameters*>(&session.instance().Effect());
    auto* wrapper = handle != nullptr ? dynamic_cast<KxAAXWrapperParameters*>(handle->Effect()) : nullptr;
    return wrapper != nullptr ? wrapper->pluginObject() : nullptr;
}

// What the plug-in stands at after a block.
struct PluginAt {
    std::int64_t from = 0, to = 0;
    float position = 0.0f;
    int shown = 0; // the window's play cursor; -1 without the window
    std::array<float, KxLaneTable::kLaneCount> zones{};
    std::array<unsigned long, KxLaneTable::kLaneCount> patterns{};
    std::array<bool, KxLaneTable::kLaneCount> heard{};
};

struct WindowPicture {
    const HsEditorView& view;
    std::uint32_t at(int x, int y) const { return view.pixelAt(x, y); }
};

bool writeBank(const HsRandomRun& run, const HsPluginSide& side, std::string& why) {
    if (run.bank.empty()) {
        return true;
    }
    std::vector<std::vector<unsigned char>> presets;
    for (const HsRandomProgram& program : run.bank) {
        presets.push_back(makePreset(program.plan, &why));
        if (presets.back().empty()) {
            return false;
        }
    }
    // The plug-in's first start, that of the objects that made them, names the bank's folder.
    const std::filesystem::path bank = side.programBank();
    if (bank.empty()) {
        why = "the plug-in names no program bank";
        return false;
    }
    std::error_code ignored;
    std::filesystem::remove_all(bank, ignored);
    std::filesystem::create_directories(bank);
    for (std::size_t i = 0; i < presets.size(); ++i) {
        const std::string name = std::string(1, static_cast<char>('A' + i)) + ".kxe";
        if (!writeFileBytes((bank / name).string(), presets[i], &why)) {
            return false;
        }
    }
    return true;
}

} // namespace

HsRunCheck checkRun(const HsRandomRun& run, const std::string& bundle, const std::string& folder, bool window) {
    HsRunCheck check;
    const HsPluginSide side = pluginSide();
    std::string error;
    if (!writeBank(run, side, error)) {
        check.disagreement = "the bank was not written: " + error;
        return check;
    }
    HsAudio audio;
    audio.sampleRate = run.rate;
    std::vector<float> sine(static_cast<std::size_t>(run.frames));
    for (std::size_t i = 0; i < sine.size(); ++i) {
        const double phase = 2.0 * std::numbers::pi * 440.0 * static_cast<double>(i) / run.rate;
        sine[i] = 0.5f * static_cast<float>(std::sin(phase));
    }
    audio.channels = {sine, sine};
    const std::string input = (std::filesystem::path(folder) / "in.wav").string();
    const std::string output = (std::filesystem::path(folder) / "out.wav").string();
    if (!writeAudioFile(input, audio, &error)) {
        check.disagreement = "the input was not written: " + error;
        return check;
    }
    std::vector<std::string> args = {"--plugin", bundle, "--quiet"};
    args.insert(args.end(), run.options.begin(), run.options.end());
    args.insert(args.end(), {input, output});
    const HsParseResult parsed = parseArguments(args);
    if (!parsed.ok()) {
        check.disagreement = "hostsim refuses the command line: " + parsed.error;
        return check;
    }

    // hostsim's own render, the plug-in's state taken after every block; then the states and
    // the timing its plot and notes read.
    std::ostringstream out, err;
    HsRender told(parsed.options, side, out, err);
    std::vector<PluginAt> ends;
    std::int64_t from = 0;
    KxUniClient* object = nullptr;
    std::unique_ptr<HsEditorView> view;
    std::string watchError;
    told.watchBlocks([&](HsSession& session, std::int64_t done) {
        if (object == nullptr) {
            object = objectOf(session);
            if (object == nullptr) {
                watchError = "the bundle's instance shows no plug-in object";
                return;
            }
        }
        PluginAt& at = ends.emplace_back();
        at.from = from;
        at.to = done;
        from = done;
        at.shown = -1;
        if (window) {
            // Opened after the first block, as a user opens it while the host plays.
            if (!view) {
                view = HsEditorView::open(session.instance(), run.rate, 1.0, &watchError);
            }
            if (view) {
                view->wake();
                at.shown = playCursorStep(WindowPicture{*view});
            }
        }
        at.position = kxr::get(object->stepPosition);
        const bool bypassed = object->hostBypass.load();
        for (std::size_t i = 0; i < KxLaneTable::kLaneCount; ++i) {
            at.zones[i] = object->laneZoneNow[i];
            at.patterns[i] = object->laneZonePattern[i];
            const KxLane lane = static_cast<KxLane>(i);
            const float mix =
                kxr::get(object->sound[static_cast<std::size_t>(KxLaneTable::of(lane).destinationIds[0])].value);
            at.heard[i] = object->lanes[i].enable.state != 0 && mix > 0.0f && !bypassed;
        }
    });
    if (told.run() != kExitOk || !watchError.empty()) {
        check.disagreement = "hostsim's render failed: " + err.str() + watchError;
        return check;
    }
    const auto frames = static_cast<double>(run.frames);
    if (told.statesPlayed().empty()) {
        check.disagreement = "hostsim tells no sequence";
        return check;
    }
    const HsSequencePlayed played(told.statesPlayed(), told.timingPlayed(), frames);
    check.blocks = ends.size();

    for (std::size_t k = 0; k < ends.size(); ++k) {
        const PluginAt& at = ends[k];
        const double last = static_cast<double>(at.to - 1);
        const HsSequencePlayed::Part& part = played.parts()[played.partAt(last)];
        const float position = part.timeline.stepPositionAt(last);
        std::ostringstream why;
        why.precision(9);
        const int cursor = cursorStepAt(position);
        if (at.position != position) {
            why << "the timeline puts the plug-in at step position " << position << " (cursor on step " << cursor
                << "), the plug-in stands at " << at.position << " (cursor on step " << cursorStepAt(at.position)
                << ")";
        } else if (at.shown >= 0 && at.shown != cursor) {
            why << "the timeline gives the cursor step " << cursor << ", the plug-in's window shows " << at.shown;
        }
        // The lanes read at the last tick: the step under the position, in the pattern then.
        const double tick = HsSequenceTimeline::tickAtOrBefore(last);
        const int step = std::clamp(static_cast<int>(position), 0, kSequenceStepCount - 1);
        const int pattern = played.patternAt(tick);
        const bool tickInBlock = tick >= static_cast<double>(at.from);
        const HsSequence& sequence = part.span.sequence;
        for (std::size_t i = 0; i < KxLaneTable::kLaneCount && why.str().empty(); ++i) {
            const std::string name = laneName(static_cast<KxLane>(i));
            const auto lane = std::find_if(sequence.lanes.begin(), sequence.lanes.end(),
                                           [&](const HsSequence::Lane& l) { return l.name == name; });
            if (at.patterns[i] != static_cast<unsigned long>(pattern)) {
                why << name << " reads pattern " << at.patterns[i] + 1 << ", the timeline says " << pattern + 1;
                break;
            }
            const bool zone = lane != sequence.lanes.end() &&
                              lane->zones[static_cast<std::size_t>(pattern)][static_cast<std::size_t>(step)];
            if ((at.zones[i] != 0.0f) != zone) {
                why << name << " read zone " << at.zones[i] << " at step " << step + 1 << ", the timeline says "
                    << (zone ? "a zone" : "none");
                break;
            }
            if (lane != sequence.lanes.end() && tickInBlock) {
                const bool heard = lane->running && lane->unheard.empty() && !part.span.bypassed;
                if (heard != at.heard[i]) {
                    why << name << " is " << (at.heard[i] ? "heard" : "not heard")
                        << " in the plug-in, the timeline says "
                        << (heard ? "heard" : "not heard") << (lane->unheard.empty() ? "" : " (" + lane->unheard + ")");
                }
            }
        }
        if (!why.str().empty()) {
            std::ostringstream text;
            text << "block " << k << " of " << ends.size() << " (frames " << at.from << " to " << at.to
                 << "): " << why.str();
            check.disagreement = text.str();
            return check;
        }
    }
    return check;
}

} // namespace hstest
