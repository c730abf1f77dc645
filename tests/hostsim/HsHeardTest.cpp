// What the plot draws green and grey, and what the notes say a lane's zones do, held to the
// sound: a render whose lit zones are grey sounds, to the sample, as the same render with
// the zones moved to a pattern that never plays, and one whose zones are green does not.
// Every lane at a Mix of 0, with its dry level (where it has one) at its start value and
// lowered, and the master's settings that keep every lane from being heard.
#include "HsPlayedStates.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#ifdef KX_ZELVATREM_BUNDLE

namespace {

// Where a lane's zones are heard: from each frame on (seconds, at the plug-in's tick there).
using Hearing = std::vector<std::pair<double, bool>>;

struct HeardCase {
    const char* what; // the test's name
    const char* lane;
    std::vector<std::string> args;
    Hearing heard;
    // The notes, in order: each the whole line, or its start where it ends in "...".
    std::vector<std::string> notes;
};

void PrintTo(const HeardCase& c, std::ostream* os) { *os << c.what; }

class HsHeardTest : public HsPlayedStatesTest, public ::testing::WithParamInterface<HeardCase> {};

// Two seconds of noise, a zone on steps 2-4 of a loop bar of 8 steps (1 s at 120 BPM): the
// zone plays at 0.125 to 0.5 s and at 1.125 to 1.5 s.
constexpr std::size_t kNoise = 2 * 44100;
// What a lane made while heard dies away within this (a Delay's echo).
constexpr double kEcho = kRate / 4.0;

bool matches(const std::string& line, const std::string& expected) {
    const std::string dots = "...";
    if (expected.size() > dots.size() && expected.compare(expected.size() - dots.size(), dots.size(), dots) == 0)
        return line.rfind(expected.substr(0, expected.size() - dots.size()), 0) == 0;
    return line == expected;
}

std::string mixNote(const std::string& lane, const std::string& mix) {
    return "note: the " + lane + " lane's zones change nothing: its " + mix + " is 0; the Mix knob on the " + lane +
           " page, or --param " + mix + "=1, raises it";
}

std::string levelNote(const std::string& lane, const std::string& mix, const std::string& dry) {
    return "note: the " + lane + " lane's effect adds nothing, as its " + mix +
           " is 0, but its zones still change the level of the signal while they play, as its " + dry +
           " is not at its top; --param " + dry + "=1 leaves the level alone, and --param " + mix +
           "=1 brings the effect in";
}

const std::string kNoWet = "no lane's zones change anything: the plug-in's GlobalWet is 0, so only its dry input "
                           "reaches the output, through the master level and DC blocker, without the lanes' effects; "
                           "--param GlobalWet=1 raises it";

HeardCase silentAtMixZero(const char* what, const char* lane, const std::string& mix) {
    return {what, lane, {"--param", mix + "=0"}, {{0.0, false}}, {mixNote(lane, mix)}};
}

HeardCase levelAtMixZero(const char* what, const char* lane, const std::string& mix, const std::string& dry,
                         std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--param", mix + "=0"};
    args.insert(args.end(), more.begin(), more.end());
    return {what, lane, args, {{0.0, true}}, {levelNote(lane, mix, dry)}};
}

} // namespace

TEST_P(HsHeardTest, ZonesAreGreenWhereTheyChangeTheSoundAndGreyWhereTheyDoNot) {
    const HeardCase& c = GetParam();
    useNoise(kNoise);
    const std::string lane = c.lane;
    auto render = [&](int pattern) {
        std::vector<std::string> args = {"--loop-bar", "1-8", "--zone", lane + ":2-4:" + std::to_string(pattern)};
        args.insert(args.end(), c.args.begin(), c.args.end());
        return play(args);
    };
    // Pattern 12 never plays: the same render without the zone.
    const Played plain = render(12);
    const Played played = render(1);
    ASSERT_EQ(played.code, kExitOk) << played.err;
    ASSERT_EQ(played.notes.size(), c.notes.size()) << played.out;
    for (std::size_t i = 0; i < c.notes.size(); ++i) EXPECT_TRUE(matches(played.notes[i], c.notes[i])) << played.notes[i];
    Hearing stretches;
    for (const auto& [seconds, heard] : c.heard) stretches.emplace_back(seconds == 0.0 ? 0.0 : tickAt(seconds), heard);
    // Grey after a heard stretch once what the lane made there has died away.
    expectLitAsHeard(played, plain, stretches, kNoise, kEcho, true);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HsHeardTest,
    ::testing::Values(
        // Every lane at a Mix of 0, its dry level at its start value: heard only where it has
        // a dry level that acts there (Tonal-Delay's TonalLevel, 83%).
        silentAtMixZero("XLoop", "X-Loop", "XloopMix"), silentAtMixZero("Loop", "Loop", "LoopMix"),
        silentAtMixZero("Scratch", "Scratch", "ScratchMix"), silentAtMixZero("Reverse", "Reverse", "ReversMix"),
        silentAtMixZero("Stretch", "Stretch", "StretchMix"), silentAtMixZero("Vinyl", "Vinyl", "StopMix"),
        levelAtMixZero("Tonal", "Tonal-Delay", "TonalMix", "TonalLevel"),
        silentAtMixZero("Stutter", "Stutter", "StutterMix"), silentAtMixZero("Crush", "Crush", "CrushMix"),
        silentAtMixZero("Filter", "Filter", "FilterMix"), silentAtMixZero("Phaser", "Phaser", "PhaserMix"),
        silentAtMixZero("Chorus", "Chorus", "ChorusMix"), silentAtMixZero("Delay", "Delay", "DelayMix"),
        silentAtMixZero("Reverb", "Reverb", "ReverbMix"),
        // The dry levels lowered, and Tonal-Delay's at its top, where it leaves the signal alone.
        levelAtMixZero("TonalLevelLowered", "Tonal-Delay", "TonalMix", "TonalLevel", {"--param", "TonalLevel=0.3"}),
        HeardCase{"TonalLevelAtTop", "Tonal-Delay", {"--param", "TonalMix=0", "--param", "TonalLevel=1"},
                  {{0.0, false}}, {mixNote("Tonal-Delay", "TonalMix")}},
        levelAtMixZero("DelayDryLowered", "Delay", "DelayMix", "DelayDryLev", {"--param", "DelayDryLev=0.3"}),
        levelAtMixZero("ReverbDryLowered", "Reverb", "ReverbMix", "ReverbDryLevel",
                       {"--param", "ReverbDryLevel=0.3"}),
        HeardCase{"DelayDryLoweredByAutomation",
                  "Delay",
                  {"--param", "DelayMix=0", "--auto", "DelayDryLev@1s=0.3"},
                  {{0.0, false}, {1.0, true}},
                  {"note: from 0 s to 1 s: the Delay lane's zones change nothing: its DelayMix is 0...",
                   "note: from 1 s on: the Delay lane's effect adds nothing, as its DelayMix is 0..."}},
        // The master: no wet share (set, automated, with equal-power mixing, over a lane whose
        // dry level acts), no level, its own Bypass switch Off.
        HeardCase{"Heard", "Crush", {}, {{0.0, true}}, {}},
        HeardCase{"GlobalWetZero", "Crush", {"--param", "GlobalWet=0"}, {{0.0, false}}, {"note: " + kNoWet}},
        HeardCase{"GlobalWetAutomatedToZero",
                  "Crush",
                  {"--auto", "GlobalWet@1s=0"},
                  {{0.0, true}, {1.0, false}},
                  {"note: from 1 s on: " + kNoWet}},
        HeardCase{"GlobalWetZeroEqualPower",
                  "Filter",
                  {"--param", "powerlaw=1", "--param", "GlobalWet=0"},
                  {{0.0, false}},
                  {"note: " + kNoWet}},
        HeardCase{"GlobalWetZeroOverADryLevel",
                  "Delay",
                  {"--param", "GlobalWet=0", "--param", "DelayMix=0", "--param", "DelayDryLev=0.3"},
                  {{0.0, false}},
                  {"note: " + kNoWet}},
        HeardCase{"MasterLevelZero",
                  "Crush",
                  {"--param", "masterlevel=0"},
                  {{0.0, false}},
                  {"note: no lane's zones change anything: the plug-in's masterlevel is 0, so its output is silent; "
                   "--param masterlevel=0.5 raises it"}},
        HeardCase{"OwnBypassOff",
                  "Crush",
                  {"--param", "Bypass=0"},
                  {{0.0, false}},
                  {"note: no lane's zones change anything: the plug-in's own Bypass switch is Off, which keeps every "
                   "lane's zones from switching its effect in; --param Bypass=1 switches it On"}}),
    [](const ::testing::TestParamInfo<HeardCase>& info) { return std::string(info.param.what); });

#endif
