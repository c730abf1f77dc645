// The step-row fuzz target's committed seeds, run through the target's own input
// step as ordinary tests, and hostile blocks of every shape through the same step.
#include "KxStepRowFeed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> readSeed(const std::string& name)
{
    std::ifstream in(std::string(KX_STEP_ROW_SEEDS) + "/" + name, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(StepRowSeeds, CommittedSeedsAreWhatOurWritersWriteAndBothReadersAcceptThem)
{
    const std::vector<kxtest::StepRowSeed> seeds = kxtest::stepRowSeeds();
    EXPECT_EQ(seeds.size(), 6u);
    for (const kxtest::StepRowSeed& seed : seeds) {
        SCOPED_TRACE(seed.name);
        const std::vector<std::uint8_t> bytes = readSeed(seed.name);
        ASSERT_EQ(bytes.size(), seed.words.size() * 4) << "regenerate with kx_seedwriter";
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), reinterpret_cast<const std::uint8_t*>(seed.words.data())));
        const kxtest::StepRowFeedResult fed = kxtest::feedStepRowBytes(bytes.data(), bytes.size());
        EXPECT_TRUE(fed.roundTrips);
        EXPECT_TRUE(fed.skipExact);
        for (int reader = 0; reader < 4; ++reader) EXPECT_EQ(fed.results[reader], 1) << reader;
    }
}

// Each seed cut at every word, and with each of its header words replaced by
// extreme values: every reader refuses or reads within the data.
TEST(StepRowSeeds, CutAndGarbledSeedsFeedCleanly)
{
    const std::uint32_t extremes[] = {0, 1, 2, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 0x10000, 1025, 0x7FC00000u};
    for (const kxtest::StepRowSeed& seed : kxtest::stepRowSeeds()) {
        SCOPED_TRACE(seed.name);
        for (std::size_t cut = 0; cut < std::min<std::size_t>(seed.words.size(), 40); ++cut) {
            const kxtest::StepRowFeedResult fed =
                kxtest::feedStepRowBytes(reinterpret_cast<const std::uint8_t*>(seed.words.data()), cut * 4 + cut % 4);
            EXPECT_TRUE(fed.roundTrips && fed.skipExact) << cut;
            EXPECT_TRUE(cut >= 6 || fed.results[0] == 3) << cut;
        }
        for (std::size_t w = 0; w < 7; ++w) {
            for (std::uint32_t value : extremes) {
                std::vector<std::uint32_t> words = seed.words;
                words[w] = value;
                const kxtest::StepRowFeedResult fed =
                    kxtest::feedStepRowBytes(reinterpret_cast<const std::uint8_t*>(words.data()), words.size() * 4);
                EXPECT_TRUE(fed.roundTrips && fed.skipExact) << "word " << w << " = " << value;
            }
        }
    }
}

} // namespace
