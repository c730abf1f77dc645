// hostsim's timeline and plot against the plug-in over runs drawn at random (HsRandomRun): at
// the end of every block of each run the step under the window's play cursor, and for every
// lane the pattern and the zone the engine read at its last tick, are what the timeline says;
// and where the lane a run probes is heard, by the sound, is where the plot lights it (every
// fifth seed; by hand, every one). The seeds are split into shards that run side by side; a
// run that disagrees is named by its seed, its command line and where it first differs; with
// HS_SEED=N the first shard runs that seed alone and prints its command line, with
// HS_SEED=FROM-TO those seeds, telling how many pass.
#ifdef KX_ZELVATREM_BUNDLE

#include "HsPresetMaker.h"
#include "HsRandomRun.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

// The lane whose zones a seed's second render moves: each in turn.
KxLane probedBy(std::uint64_t seed) { return static_cast<KxLane>(seed % KxLaneTable::kLaneCount); }

// Each shard is a test of its own, so that they spread over the cores. A seed's block-end
// check costs some five seconds of a core under the sanitizer, nearly all of it in the
// plug-in objects hostsim builds to read each state back (the render itself is cheap); the
// sound check, a second render, about four more: every fifth seed is held to the sound too,
// which reaches every lane (5 and the 14 lanes share no factor), and so is each seed that
// draws GlobalWet at 0, or the Mix at 0 of a probed lane whose dry level may act.
// Sixteen seeds keep a shard within its time limit on a loaded machine.
constexpr int kShards = 16;
constexpr int kSeedsPerShard = 16;
constexpr std::uint64_t kHeardEvery = 5;

class HsRandomRunTest : public kxtest::TempHomeTest, public ::testing::WithParamInterface<int> {};

// The seeds a shard runs: its own, or, by hand, those HS_SEED names ("N", or "FROM-TO") in
// the first shard alone, where every seed that disagrees is told.
struct ShardSeeds {
    std::uint64_t from = 0, to = 0; // [from, to)
    bool byHand = false;
};

ShardSeeds seedsOf(int shard) {
    const char* named = std::getenv("HS_SEED");
    if (named == nullptr) {
        const auto from = static_cast<std::uint64_t>(shard * kSeedsPerShard);
        return {from, from + kSeedsPerShard, false};
    }
    if (shard != 0) {
        return {0, 0, true};
    }
    char* end = nullptr;
    const std::uint64_t from = std::strtoull(named, &end, 10);
    const std::uint64_t last = *end == '-' ? std::strtoull(end + 1, nullptr, 10) : from;
    return {from, last + 1, true};
}

TEST_P(HsRandomRunTest, TheTimelineAndThePlotGiveWhatThePluginPlaysAndWhereEachLaneIsHeard) {
    const ShardSeeds seeds = seedsOf(GetParam());
    int failed = 0, heardRuns = 0;
    std::size_t blocks = 0;
    for (std::uint64_t seed = seeds.from; seed < seeds.to && (seeds.byHand || failed < 3); ++seed) {
        hstest::HsDraw draw(seed);
        const hstest::HsRandomRun run = hstest::drawRun(draw, probedBy(seed));
        if (seeds.byHand && seeds.to - seeds.from == 1) {
            std::cout << hstest::commandLineText(run) << "\n";
        }
        // Every fourth run reads the play cursor from the window's pixels too. Held to the
        // sound: every fifth run, and each that draws what decides whether the probed lane is
        // heard besides its zones; by hand, every run.
        const bool heard = seeds.byHand || seed % kHeardEvery == 0 || hstest::hearingAtStake(run);
        const hstest::HsRunCheck check = hstest::checkRun(run, KX_ZELVATREM_BUNDLE, home(), seed % 4 == 0, heard);
        blocks += check.blocks;
        heardRuns += heard;
        if (!check.disagreement.empty()) {
            ++failed;
            ADD_FAILURE() << "seed " << seed << " (HS_SEED=" << seed
                          << " runs it alone): " << hstest::commandLineText(run) << "\n" << check.disagreement;
        }
    }
    if (seeds.byHand) {
        std::cout << seeds.to - seeds.from - static_cast<std::uint64_t>(failed) << " of " << seeds.to - seeds.from
                  << " seeds pass\n";
    }
    RecordProperty("blocks", static_cast<int>(blocks));
    RecordProperty("heardRuns", heardRuns);
}

// The draws reach what decides whether a lane is heard and how the sequence runs: every lane
// probed, rates the plug-in does not take, renders past a second and a half, a preset or a
// host state to start from, edits in the window, PatternKeys in programs, GlobalWet, a
// program change a few frames after a note with notes after it; and a note drawn, with its
// release, lies within the render.
TEST(HsRandomDrawTest, TheDrawsReachEveryLaneAndWhatDecidesWhetherItIsHeardWithNotesWithinTheRender) {
    std::set<KxLane> probed;
    int outside = 0, long_ = 0, presets = 0, states = 0, window = 0, keys = 0, wet = 0, behindNote = 0;
    for (std::uint64_t seed = 0; seed < 1000; ++seed) {
        hstest::HsDraw draw(seed);
        const hstest::HsRandomRun run = hstest::drawRun(draw, probedBy(seed));
        probed.insert(run.probed);
        outside += run.rate < 11050.0 || run.rate > 196000.0;
        long_ += static_cast<double>(run.frames) / run.rate > 1.5;
        presets += run.start && !run.startAsState;
        states += run.start && run.startAsState;
        for (const hstest::HsRandomProgram& program : run.bank) {
            keys += program.what.find("PatternKeys") != std::string::npos;
        }
        std::vector<long long> notes, changes;
        for (std::size_t i = 0; i + 1 < run.options.size(); ++i) {
            const std::string& option = run.options[i];
            const std::string& value = run.options[i + 1];
            window += option == "--click" || option == "--drag";
            wet += value.find("GlobalWet") != std::string::npos;
            if (option == "--program") {
                changes.push_back(std::stoll(value));
            }
            if (option != "--note") {
                continue;
            }
            // FRAMEsmp,KEY[,VELOCITY,LENGTHsmp]
            const long long at = std::stoll(value);
            notes.push_back(at);
            const auto key = value.find(','), velocity = value.find(',', key + 1);
            const long long held =
                velocity == std::string::npos ? 0 : std::stoll(value.substr(value.find(',', velocity + 1) + 1));
            EXPECT_LT(at, run.frames) << "seed " << seed << ": --note " << value;
            EXPECT_LE(at + held, run.frames) << "seed " << seed << ": --note " << value;
        }
        const auto noteWithin = [&](long long from, long long to) {
            return std::any_of(notes.begin(), notes.end(), [&](long long at) { return at >= from && at < to; });
        };
        behindNote += std::any_of(changes.begin(), changes.end(), [&](long long change) {
            return noteWithin(change - 64, change) && noteWithin(change, change + 1024);
        });
    }
    EXPECT_EQ(probed.size(), KxLaneTable::kLaneCount);
    for (const int count : {outside, long_, presets, states, window, keys, wet, behindNote}) {
        EXPECT_GT(count, 4);
    }
}

// Runs where hostsim's timeline once parted from the plug-in, found by the draws above and
// written out: the run's rate and length, its options and its bank.
struct FixedRun {
    const char* what;
    std::int64_t frames;
    std::vector<std::string> options;
    std::vector<hstest::HsRandomProgram> bank = {};
    KxLane probed = KxLane::Crush;
    double rate = 44100.0;
};

void PrintTo(const FixedRun& run, std::ostream* os) { *os << run.what; }

// A program of steps 1-32 at 4 steps a beat following the transport, with a Crush zone over
// every step of pattern 1 and PATTERNS switched off.
hstest::HsRandomProgram patternsOff() {
    hostsim::HsPresetPlan plan;
    plan.values = {{501, hostsim::stepRateValue(4.0)}, {417, 0.0f}, {480, 0.0f}};
    plan.zones = {{KxLane::Crush, 0, 31, 0}};
    return {plan, "4 steps a beat, loop bar 1-32, MIDI RESTART off, PatternOctave 0, zones Crush:1-32:1"};
}

// A program of the bank: `stepsPerBeat`, the loop bar from `lo` to `hi` (from 0), following
// the transport or free-running, with its values and zones.
hstest::HsRandomProgram program(double stepsPerBeat, int lo, int hi, bool free,
                                std::vector<std::pair<int, float>> values, std::vector<hostsim::HsLaneZone> zones) {
    hostsim::HsPresetPlan plan;
    plan.loopLo = lo;
    plan.loopHi = hi;
    plan.values = {{501, hostsim::stepRateValue(stepsPerBeat)}, {116, 0.0f}, {417, free ? 1.0f : 0.0f}};
    plan.values.insert(plan.values.end(), values.begin(), values.end());
    plan.zones = std::move(zones);
    return {plan, "a program of the fixed run"};
}

// Zones over every step: the Crush's in pattern 1, the Filter's in 2 and the Delay's in 3.
std::vector<hostsim::HsLaneZone> lanePerPattern() {
    return {{KxLane::Crush, 0, 31, 0}, {KxLane::Filter, 0, 31, 1}, {KxLane::Delay, 0, 31, 2}};
}

const FixedRun kFixedRuns[] = {
    // Free-running under two notes: the second takes the first's place, and its release at
    // 15000 stops the sequence though the first is still down.
    {"TheLastNotePressedIsHeld", 30000,
     {"--block", "512", "--zone", "Crush:1-32", "--param", "rstMidi=1", "--note", "1000smp,60", "--note",
      "5000smp,62,100,10000smp"}},
    // A ramp cuts blocks of 32 frames: the block 3128-3160 brings a note at 3151 that picks
    // pattern 2, which the plug-in takes at the block's first tick, 3136.
    {"ANotesPatternFromTheTickThatTakesIt", 8000,
     {"--block", "512", "--zone", "Crush:1-32:2", "--note", "3151smp,61", "--auto",
      "masterlevel@3000smp=0.5..3300smp=0.9"}},
    // A note picks pattern 2; the program loaded at 10000 switches PATTERNS off: pattern 1
    // from its first tick, though automation keeps the start state for the picks.
    {"AProgramLoadGoesOnFromThePatternPickedBefore", 20000,
     {"--block", "512", "--zone", "Crush:1-32:2", "--note", "0smp,61", "--program", "10000smp,0", "--auto",
      "masterlevel@15000smp=0.8"},
     {patternsOff()}},
    // Free-running under a note, the host bypasses the plug-in in a block without a tick
    // (10010 to 10016, cut by the ramp): the clock stands where it stood until its next tick.
    {"ABypassInABlockWithoutATick", 12000,
     {"--block", "512", "--zone", "Crush:1-32", "--param", "rstMidi=1", "--note", "0smp,60", "--auto",
      "masterlevel@9984smp=0.5..10200smp=0.9", "--auto", "Master Bypass@10010smp=1"}},
    // The automation point at 15301 cuts the block before it short; the render's last block
    // after it is 2048 frames, one block of its own, not three of the cut one's 965.
    {"ALastBlockLongerThanTheCutOneBeforeIt", 17349,
     {"--block", "2048", "--tempo", "587", "--steps-per-beat", "8", "--zone", "Filter:29-29", "--auto",
      "StutterMix@15301smp=0.52"},
     {},
     KxLane::Filter},
    // Seed 4050 of the first draws: under the host's bypass, program 1 loaded at 20374 in a block
    // without a tick (20374 to 20394, cut by the Swing ramp), where the lanes keep the Stutter
    // zone they read at the tick before under the program that played then.
    {"AProgramLoadedUnderBypassInABlockWithoutATick", 29547,
     {"--block", "128", "--tempo", "435.9", "--zone", "Delay:15-16:2", "--zone", "Crush:13-27:3", "--param",
      "Swing=0.38", "--param", "rstMidi=1", "--note", "1245smp,39,28,13128smp", "--note", "18218smp,84",
      "--program", "15079smp,0", "--program", "20374smp,1", "--auto", "masterlevel@26525smp=0.95..29547smp=0.94",
      "--auto", "Swing@7466smp=0.57..29427smp=0.4", "--auto", "Swing@18117smp=0.51", "--auto",
      "Master Bypass@7027smp=1"},
     {program(4.0, 23, 31, true, {}, {{KxLane::Filter, 31, 31, 0}, {KxLane::Crush, 2, 4, 0}, {KxLane::Delay, 25, 26, 3},
                                      {KxLane::Delay, 28, 31, 10}, {KxLane::Stutter, 24, 27, 0}}),
      program(1.0, 19, 25, false, {{480, 1.0f}, {110, 0.0f}, {43, 0.0f}, {109, 0.0f}, {39, 0.0f}},
              {{KxLane::Crush, 14, 16, 0}, {KxLane::Delay, 21, 24, 5}})}},
    // Seed 4 of the draws: the Stretch's table B aimed at its Mix holds it at 0 after the
    // host's bypass at the start ends, as it does from the start without one.
    {"ATableHoldsAMixAtZeroAfterABypassAtTheStart", 20000,
     {"--block", "512", "--zone", "Stretch:1-32", "--param", "453=0.3", "--param", "Master Bypass=1", "--auto",
      "Master Bypass@3322smp=0"},
     {},
     KxLane::Stretch},
    // Seed 4784 of the first draws held a note at 2493 of a render of 2336 frames: drawn within
    // the render now, here at its last frame.
    {"ANoteAtTheRendersLastFrame", 2336,
     {"--block", "128", "--tempo", "346.4", "--zone", "Delay:20-23:3", "--param", "rstMidi=1",
      "--param", "Bypass Reverse=0", "--note", "2335smp,63,48,1smp", "--note", "126smp,86", "--auto",
      "masterlevel@1530smp=0.56..2295smp=0.91", "--auto", "Master Bypass@2193smp=0", "--auto",
      "Bypass Filter@468smp=1", "--auto", "PatternKeys@2071smp=0.0416667"},
     {},
     KxLane::Delay,
     15578.0},
    // Seed 159 of the draws: the master level at 0 until 7916, where a point raises it: the
    // plug-in ramps to it over the whole audio block around its tick, so the Vinyl's zone is
    // heard from that block's first frame, before the tick.
    {"TheMasterLevelRampsOverTheBlockAroundItsTick", 11025,
     {"--block", "1747", "--tempo", "489.7", "--zone", "Vinyl:2-15:1", "--zone", "Vinyl:2-15:2", "--zone",
      "Vinyl:2-15:3", "--zone", "Vinyl:2-15:4", "--zone", "Delay:21-32:9", "--steps-per-beat", "2", "--param",
      "rstMidi=1", "--param", "449=0.24", "--param", "457=0.2", "--param", "445=0.2", "--param", "ChorusMix=0",
      "--param", "masterlevel=0", "--loop", "1:2.75", "--meter", "12/4", "--note", "4045smp,84", "--note", "119smp,48",
      "--auto", "Swing@4685smp=1..10056smp=0", "--auto", "masterlevel@7916smp=0.71"},
     {},
     KxLane::Vinyl},
    // Seed 355 of the draws: the Vinyl's zone read at the render's first tick alone, the host
    // bypassing the plug-in from frame 90: the lane's level moves from the tick after its gate
    // opens, so the tick changes nothing and is drawn grey.
    {"AZoneReadAtASingleTickIsDrawnGrey", 8379,
     {"--block", "2247", "--tempo", "357.9", "--zone", "Vinyl:1-13:1", "--zone", "Vinyl:1-13:2", "--zone",
      "Vinyl:1-13:3", "--zone", "Vinyl:1-13:4", "--zone", "Stutter:16-32:3", "--zone", "Vinyl:16-18:11", "--zone",
      "Filter:18-21:1", "--zone", "Delay:7-9:7", "--zone", "Chorus:15-17:1", "--param", "Swing=0.06", "--param",
      "StutterMix=0.59", "--param", "Bypass Reverb=0", "--start", "5.25", "--auto", "Master Bypass@90smp=1", "--auto",
      "masterlevel@7059smp=0.99", "--auto", "masterlevel@7881smp=0.92", "--auto", "StopMix@3831smp=0.41..8379smp=0"},
     {},
     KxLane::Vinyl},
    // Seed 4772 of the draws, cut short: the Delay's zone from the render's start, its echo
    // three quarters of a beat late (0.99 s at 45.5 BPM), the host bypassing the plug-in from
    // 0.89 s: the echo never sounds, and the check waits for it no longer than the lane's fade.
    {"AnEchoCutOffByABypassBeforeItsDelayHasPassed", 50000,
     {"--block", "2529", "--tempo", "45.5", "--zone", "Delay:4-14:1", "--zone", "Delay:4-14:2", "--zone",
      "Delay:4-14:3", "--zone", "Delay:4-14:4", "--zone", "X-Loop:5-14:3", "--zone", "Delay:5-5:1",
      "--steps-per-beat", "8", "--loop-bar", "3-14", "--param", "Swing=0.13", "--param", "PatternOctave=0",
      "--param", "Bypass Loop=0", "--loop", "9:13.25", "--start", "7.75", "--note", "2985smp,61,107,40000smp",
      "--auto", "Master Bypass@39308smp=1"},
     {},
     KxLane::Delay},
    // Seed 5240 of the draws: a free-running sequence that the note at 114 starts at the
    // second tick, its Stretch zone in with the StretchMix at 0: the effect's own wet level,
    // which the first two ticks ramp away, lets the zone sound over them.
    {"AZoneAtTheSecondTickSoundsWhileTheEffectsOwnWetLevelSettles", 72698,
     {"--block", "2048", "--tempo", "60", "--zone", "Stretch:1-13:1", "--zone", "Stretch:1-13:2", "--zone",
      "Stretch:1-13:3", "--zone", "Stretch:1-13:4", "--zone", "Phaser:16-17:12", "--zone", "Loop:19-19:4", "--zone",
      "Stutter:1-20:2", "--zone", "Crush:27-32:5", "--zone", "Stutter:11-31:3", "--param", "rstMidi=1", "--param",
      "PatternOctave=1", "--param", "StretchMix=0", "--param", "StopMix=0.23", "--param", "TonalMix=0.97", "--param",
      "TonalLevel=0.1", "--param", "Bypass Delay=0", "--param", "435=0.24", "--param", "masterlevel=0.16", "--note",
      "114smp,39", "--note", "15197smp,87", "--auto", "GlobalWet@24468smp=1", "--auto", "GlobalWet@18733smp=1"},
     {},
     KxLane::Stretch,
     90873.0},
    // Seed 1230 of the draws, at 44.1 kHz: the host bypasses the plug-in at 21750 and the
    // window draws a zone at 21800, within the plug-in's 10 ms fade into the bypass. The
    // plug-in goes on fading through the edit, and the Delay's zone from step 5 (22050),
    // its dry level lowered, is heard over the rest of the fade.
    {"AZoneReachedWhileTheFadeIntoABypassGoesOnThroughAnEdit", 30000,
     {"--block", "512", "--zone", "Delay:5-8", "--param", "DelayDryLev=0.3", "--click", "60,262@21800smp", "--drag",
      "265,262:319,262@21800smp", "--auto", "Master Bypass@21750smp=1"},
     {},
     KxLane::Delay},
    // Seed 2167 of the draws, cut short: the Chorus's table B aimed at its Mix writes it to 0 at
    // the first tick; the window's click at 5000 switches MIDI RESTART off and begins a state,
    // under which the sequence follows the transport into the zone. No load hands the slot's
    // output on again: the Mix stays at the 0 the state holds, and the zone is drawn grey.
    {"ATableHoldsAMixAtZeroUnderAStateTheWindowBegins", 20000,
     {"--block", "512", "--zone", "Chorus:1-32", "--param", "rstMidi=1", "--param", "439=0.24", "--click",
      "329,61@5000smp"},
     {},
     KxLane::Chorus},
    // The same with the Chorus Mix automated later: up to its point, the Mix is taken back to
    // the 0 the state took effect with, not to what a fresh object's slot would hand it.
    {"ATableHoldsAMixAtZeroUnderAStateTheWindowBeginsUntilAutomationRaisesIt", 20000,
     {"--block", "512", "--zone", "Chorus:1-32", "--param", "rstMidi=1", "--param", "439=0.24", "--click",
      "329,61@5000smp", "--auto", "ChorusMix@15000smp=0.5"},
     {},
     KxLane::Chorus},
    // Seed 2464 of the draws: the X-Loop's zone in from the render's first tick at XloopMix
    // 0, so that only the effect's own wet level, settling over the first two ticks, lets it
    // sound; the Scratch after it records that and, its zone in from step 3, plays it back
    // from its capture at 24950 and again at 32977, long after the X-Loop's grey zone.
    {"WhatAZoneMadeWhileTheEffectsOwnWetLevelSettlesSoundsLaterThroughTheScratch", 36000,
     {"--block", "512", "--zone", "X-Loop:1-1", "--zone", "Scratch:3-8", "--param", "XloopMix=0"},
     {},
     KxLane::XLoop},
    // Blocks of 512 cut by a point at 10010: the note at 10012 lies in a block without a tick
    // (10010 to 10016), so the program change at 10016 waits behind it and the plug-in takes
    // both at the tick 10048. The note at 10100, sent after the change, waits for the load and
    // is taken at the first tick after the block (10560): pattern 1, whose Crush zone plays,
    // until then, not the Filter's pattern 2.
    {"ANoteSentAfterAProgramChangeTakenAtATickIsTakenAfterTheLoad", 20000,
     {"--block", "512", "--zone", "Crush:1-32", "--zone", "Filter:1-32:2", "--param", "rstMidi=1", "--auto",
      "masterlevel@10010smp=0.9", "--note", "10012smp,60", "--program", "10016smp,0", "--note", "10100smp,61"},
     {program(4.0, 0, 31, true, {}, {{KxLane::Crush, 0, 31, 0}, {KxLane::Filter, 0, 31, 1}})},
     KxLane::Filter},
    // The same with a release: key 62, pressed again at 10100 and released at 10200 behind the
    // change, is taken with its press after the load, so the free-running sequence goes on
    // under the note held from 10012 to the end of the block.
    {"AReleaseSentAfterAProgramChangeTakenAtATickIsTakenAfterTheLoad", 20000,
     {"--block", "512", "--zone", "Crush:1-32", "--param", "rstMidi=1", "--auto", "masterlevel@10010smp=0.9", "--note",
      "2000smp,60,100,8100smp", "--note", "10012smp,62", "--program", "10016smp,0", "--note",
      "10100smp,62,100,100smp"},
     {program(4.0, 0, 31, true, {}, {{KxLane::Crush, 0, 31, 0}})},
     KxLane::Crush},
    // Two changes queued behind the note at 10012, at 10016 and 10020: the plug-in takes the
    // first at 10048 and the second at the first tick after its load (10560). The note at
    // 10018, between them, is taken there too (pattern 2); the one at 10030, behind the
    // second, at the first tick after that load (11072: pattern 3).
    {"EachProgramChangeTakenAtATickHoldsTheMidiSentAfterIt", 20000,
     {"--block", "512", "--zone", "Crush:1-32", "--zone", "Filter:1-32:2", "--zone", "Delay:1-32:3", "--param",
      "rstMidi=1", "--auto", "masterlevel@10010smp=0.9", "--note", "10012smp,60", "--program", "10016smp,0", "--note",
      "10018smp,61", "--program", "10020smp,1", "--note", "10030smp,62"},
     {program(4.0, 0, 31, true, {}, lanePerPattern()),
      program(2.0, 0, 31, true, {}, lanePerPattern())},
     KxLane::Filter},
    // The PatternKeys point at 10300 (pattern 3) ends the block the change was taken in: the
    // note at 10100 that waited for the load is taken at 10304 after the point, and picks
    // pattern 2; the note at 10400, after the load, pattern 3 again.
    {"ANoteThatWaitedForALoadComesAfterAPointAtTheLoadsEnd", 20000,
     {"--block", "512", "--zone", "Crush:1-32", "--zone", "Filter:1-32:2", "--zone", "Delay:1-32:3", "--param",
      "rstMidi=1", "--auto", "masterlevel@10010smp=0.9", "--note", "10012smp,60", "--program", "10016smp,0", "--note",
      "10100smp,61", "--auto", "PatternKeys@10300smp=0.2083", "--note", "10400smp,62,100,50smp"},
     {program(4.0, 0, 31, true, {}, lanePerPattern())},
     KxLane::Delay},
    // Blocks of 17: the change at 10020 waits behind the note at 10012 through two blocks
    // without a tick and is taken at 10048, in the block that ends at 10054: its program,
    // which follows the transport, plays from the next tick (10112), and the notes sent after
    // the change are taken there.
    {"AProgramChangeQueuedThroughBlocksWithoutATickLoadsAfterTheBlockOfItsTick", 20000,
     {"--block", "17", "--zone", "Crush:1-32", "--zone", "Filter:1-32:2", "--zone", "Delay:1-32:3", "--param",
      "rstMidi=1", "--note", "10012smp,60", "--program", "10020smp,0", "--note", "10022smp,61", "--note",
      "10040smp,62,100,30smp", "--note", "10100smp,62"},
     {program(4.0, 0, 31, false, {}, lanePerPattern())},
     KxLane::Delay},
};

class HsFixedRunTest : public kxtest::TempHomeTest, public ::testing::WithParamInterface<FixedRun> {};

TEST_P(HsFixedRunTest, TheTimelineAndThePlotGiveWhatThePluginPlaysAndWhereEachLaneIsHeard) {
    const FixedRun& fixed = GetParam();
    hstest::HsRandomRun run;
    run.frames = fixed.frames;
    run.rate = fixed.rate;
    run.options = {"--rate", std::to_string(std::lround(fixed.rate)), "--tempo", "120"};
    run.options.insert(run.options.end(), fixed.options.begin(), fixed.options.end());
    run.bank = fixed.bank;
    run.probed = fixed.probed;
    const hstest::HsRunCheck check = hstest::checkRun(run, KX_ZELVATREM_BUNDLE, home(), true);
    EXPECT_EQ(check.disagreement, "") << hstest::commandLineText(run);
    EXPECT_GT(check.blocks, 2u);
}

INSTANTIATE_TEST_SUITE_P(Table, HsFixedRunTest, ::testing::ValuesIn(kFixedRuns),
                         [](const ::testing::TestParamInfo<FixedRun>& info) { return std::string(info.param.what); });

INSTANTIATE_TEST_SUITE_P(Seeds, HsRandomRunTest, ::testing::Range(0, kShards),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Shard" + std::to_string(info.param);
                         });

} // namespace

#endif
