// hostsim's timeline against the plug-in over runs drawn at random (HsRandomRun): at the end
// of every block of each run the step under the window's play cursor, and for every lane the
// pattern and the zone the engine read at its last tick and whether the lane is heard, are
// what the timeline says. The seeds are split into shards that run side by side; a run that
// disagrees is named by its seed, its command line and the first block that differs; with
// HS_SEED set, the first shard runs that seed alone.
#ifdef KX_ZELVATREM_BUNDLE

#include "HsRandomRun.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr int kShards = 8;
constexpr int kSeedsPerShard = 40;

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
            ADD_FAILURE() << "seed " << seed << " (HS_SEED=" << seed << " runs it alone): " << hstest::commandLineText(run)
                          << "\n" << check.disagreement;
        }
    }
    RecordProperty("blocks", static_cast<int>(blocks));
}

INSTANTIATE_TEST_SUITE_P(Seeds, HsRandomRunTest, ::testing::Range(0, kShards),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Shard" + std::to_string(info.param);
                         });

} // namespace

#endif
