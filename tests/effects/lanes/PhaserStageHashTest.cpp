// The Phaser runs one loop per stage count: each count it can be set to renders, to the
// bit, what it rendered when these hashes were taken. 5 s of noise and clicks per count
// in random host blocks, the rate, feedback, depth and width moving and the wet level
// ramping in, holding, and falling to silence on the way.
#include "KxEffectCatalog.h"
#include "KxOutputHash.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace kxtest;

namespace {

constexpr float kRate = 48000.0f;

// Index 3 sets the stage count: n stages at (n - 1) / 6.
constexpr unsigned kStages = 3;

struct StageCase {
    int stages;
    std::uint64_t held;
};

const StageCase kCases[] = {
    {1, 0xfbe7bac98af06d7aull}, {2, 0xb92840d6bd601798ull}, {3, 0x2c580efcc1031b5bull},
    {4, 0x2d086b9a020367b7ull}, {5, 0x7c37a4f005eee988ull}, {6, 0x05cab20b06e1043eull},
    {7, 0xc4ac2541142994a8ull},
};

void PrintTo(const StageCase& c, std::ostream* out) { *out << c.stages << " stages"; }

std::uint64_t renderStages(int stages) {
    const KxEffectEntry* entry = nullptr;
    for (const KxEffectEntry& e : effectCatalog())
        if (std::string(e.name) == "Phaser") entry = &e;
    if (!entry) return 0;
    KxEffectDriver d(kRate, 120.0);
    entry->build(d);
    for (unsigned i = 0; i < entry->soundParameters; ++i)
        d.setParameter(i, i == kStages ? static_cast<float>(stages - 1) / 6.0f
                                       : d.effect().getDefaultValue(static_cast<int>(i)));
    d.openGate();
    const auto seed = static_cast<std::uint32_t>(stages);
    Signal left = noiseAndClicks(5 * 48000, kRate, seed * 2 + 301);
    Signal right = noiseAndClicks(5 * 48000, kRate, seed * 2 + 302);
    KxHashRandom r(seed * 6151u + 29u);
    size_t next = 0;
    return renderInRandomBlocks(d, left, right, r, [&](size_t at) {
        if (at < next) return;
        next = at + 9000 + r.below(12000);
        const unsigned which = r.below(6);
        if (which < 4) {
            const unsigned index = which < kStages ? which : 4;  // every parameter but the stage count
            d.setParameter(index, r.unit());
        } else {
            // silence now and then: the chain starts afresh when the level comes back
            d.setLevel(r.below(3) == 0 ? 0.0f : r.unit());
        }
    });
}

} // namespace

class PhaserStageHash : public ::testing::TestWithParam<StageCase> {};

TEST_P(PhaserStageHash, RendersTheHeldOutputToTheBit) {
    const StageCase c = GetParam();
    const std::uint64_t got = renderStages(c.stages);
    char line[64];
    std::snprintf(line, sizeof line, "{%d, 0x%016llxull},", c.stages, static_cast<unsigned long long>(got));
    EXPECT_EQ(got, c.held) << "now " << line;
}

INSTANTIATE_TEST_SUITE_P(EveryStageCount, PhaserStageHash, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<StageCase>& info) {
                             return std::to_string(info.param.stages) + "Stages";
                         });
