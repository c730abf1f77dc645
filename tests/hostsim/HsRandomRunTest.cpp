// hostsim's timeline against the plug-in over runs drawn at random (HsRandomRun): at the end
// of every block of each run the step under the window's play cursor, and for every lane the
// pattern and the zone the engine read at its last tick and whether the lane is heard, are
// what the timeline says. The seeds are split into shards that run side by side; a run that
// disagrees is named by its seed, its command line and the first block that differs; with
// HS_SEED set, the first shard runs that seed alone.
#ifdef KX_ZELVATREM_BUNDLE

#include "HsPresetMaker.h"
#include "HsRandomRun.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr int kShards = 8;
constexpr int kSeedsPerShard = 32;

class HsRandomRunTest : public kxtest::TempHomeTest, public ::testing::WithParamInterface<int> {};

TEST_P(HsRandomRunTest, TheTimelineGivesWhatThePluginStandsAtAfterEveryBlock) {
    int failed = 0;
    std::size_t blocks = 0;
    for (int i = 0; i < kSeedsPerShard && failed < 3; ++i) {
        std::uint64_t seed = static_cast<std::uint64_t>(GetParam() * kSeedsPerShard + i);
        if (const char* one = std::getenv("HS_SEED")) {
            if (GetParam() != 0 || i > 0) break;
            seed = std::strtoull(one, nullptr, 10);
        }
        hstest::HsDraw draw(seed);
        const hstest::HsRandomRun run = hstest::drawRun(draw);
        // Every fourth run reads the play cursor from the window's pixels too.
        const hstest::HsRunCheck check = hstest::checkRun(run, KX_ZELVATREM_BUNDLE, home(), seed % 4 == 0);
        blocks += check.blocks;
        if (!check.disagreement.empty()) {
            ++failed;
            ADD_FAILURE() << "seed " << seed << " (HS_SEED=" << seed
                          << " runs it alone): " << hstest::commandLineText(run) << "\n" << check.disagreement;
        }
    }
    RecordProperty("blocks", static_cast<int>(blocks));
}

// Runs where hostsim's timeline once parted from the plug-in, found by the draws above and
// written out: the run's rate and length, its options and its bank.
struct FixedRun {
    const char* what;
    std::int64_t frames;
    std::vector<std::string> options;
    std::vector<hstest::HsRandomProgram> bank = {};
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
};

class HsFixedRunTest : public kxtest::TempHomeTest, public ::testing::WithParamInterface<FixedRun> {};

TEST_P(HsFixedRunTest, TheTimelineGivesWhatThePluginStandsAtAfterEveryBlock) {
    const FixedRun& fixed = GetParam();
    hstest::HsRandomRun run;
    run.frames = fixed.frames;
    run.options = {"--rate", "44100", "--tempo", "120"};
    run.options.insert(run.options.end(), fixed.options.begin(), fixed.options.end());
    run.bank = fixed.bank;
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
