// The step-data fuzz target's committed seeds, run through the target's own input
// step as ordinary tests, and hostile chunks of every shape through the same step.
#include "KxStepDataFeed.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> readSeed(const std::string& name)
{
    std::ifstream in(std::string(KX_STEP_DATA_SEEDS) + "/" + name, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(StepDataSeeds, CommittedSeedsAreWhatOurWritersWriteAndTheirReaderAcceptsThem)
{
    const std::vector<kxtest::StepDataSeed> seeds = kxtest::stepDataSeeds();
    EXPECT_EQ(seeds.size(), 7u);
    for (const kxtest::StepDataSeed& seed : seeds) {
        SCOPED_TRACE(seed.name);
        const std::vector<std::uint8_t> bytes = readSeed(seed.name);
        ASSERT_EQ(bytes.size(), seed.words.size() * 4) << "regenerate with tests/write_step_seeds";
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), reinterpret_cast<const std::uint8_t*>(seed.words.data())));

        const kxtest::StepDataFeedResult fed = kxtest::feedStepDataBytes(bytes.data(), bytes.size());
        EXPECT_TRUE(fed.roundTrips);
        EXPECT_TRUE(fed.skipExact);
        const int kind = seed.name.rfind("poly_", 0) == 0 ? 0 : seed.name.rfind("mono_", 0) == 0 ? 1 : 2;
        for (int reader = 0; reader < 4; ++reader)
            EXPECT_EQ(fed.results[reader], reader == kind || (kind == 2 && reader == 3) ? 1 : 3) << reader;
    }
}

// Each seed cut at every word, and with each of its size words replaced by extreme
// values: every reader refuses or reads within the data.
TEST(StepDataSeeds, CutAndGarbledSeedsFeedCleanly)
{
    const std::uint32_t extremes[] = {0, 1, 2, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 0x10000, 1025};
    for (const kxtest::StepDataSeed& seed : kxtest::stepDataSeeds()) {
        SCOPED_TRACE(seed.name);
        for (std::size_t cut = 0; cut < std::min<std::size_t>(seed.words.size(), 40); ++cut) {
            const kxtest::StepDataFeedResult fed =
                kxtest::feedStepDataBytes(reinterpret_cast<const std::uint8_t*>(seed.words.data()), cut * 4 + cut % 4);
            EXPECT_TRUE(fed.roundTrips && fed.skipExact) << cut;
        }
        for (std::size_t w = 2; w < 6; ++w) {
            for (std::uint32_t value : extremes) {
                std::vector<std::uint32_t> words = seed.words;
                words[w] = value;
                const kxtest::StepDataFeedResult fed =
                    kxtest::feedStepDataBytes(reinterpret_cast<const std::uint8_t*>(words.data()), words.size() * 4);
                EXPECT_TRUE(fed.roundTrips && fed.skipExact) << "word " << w << " = " << value;
            }
        }
    }
}

} // namespace
