// The ROM file fuzz target's committed seeds: what our writers write today, run
// through the target's own input step, and cut and garbled copies of them.
#include "KxFuzzSeeds.h"
#include "KxNoticeRecorder.h"
#include "KxRomFileFeed.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class RomFileSeedsTest : public kxtest::TempHomeTest {
protected:
    kxtest::RomFeedResult feed(const std::string& bytes) {
        return kxtest::feedRomBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), home());
    }
};

TEST_F(RomFileSeedsTest, CommittedSeedsAreWhatOurWritersWrite) {
    std::vector<kxtest::SeedFile> fresh;
    for (const kxtest::RomSeed& s : kxtest::romFileSeeds(home())) fresh.push_back({s.name, s.bytes});
    EXPECT_EQ(fresh.size(), 8u);
    kxtest::expectSeedsAre("rom_file", fresh);
}

TEST_F(RomFileSeedsTest, EverySeedIsAcceptedAndRoundTrips) {
    kxtest::NoticeRecorder notices;
    for (const kxtest::SeedFile& seed : kxtest::readSeeds("rom_file")) {
        SCOPED_TRACE(seed.name);
        const kxtest::RomFeedResult fed = feed(seed.bytes);
        const bool file = seed.name.rfind("rom_", 0) == 0;
        EXPECT_EQ(fed.fileLoaded, file);
        if (!file) {
            EXPECT_EQ(fed.listResult, 1);
        }
        EXPECT_TRUE(fed.skipMatches);
        EXPECT_TRUE(fed.roundTrips);
    }
}

// Each seed cut at every fifth byte, and with each of its first 40 words replaced
// by extreme values: refused or read within the data, never a finding.
TEST_F(RomFileSeedsTest, CutAndGarbledSeedsFeedCleanly) {
    kxtest::NoticeRecorder notices;
    const std::uint32_t extremes[] = {0, 1, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0xE6D0324Au, 3, 0x40000000u};
    for (const kxtest::SeedFile& seed : kxtest::readSeeds("rom_file")) {
        SCOPED_TRACE(seed.name);
        for (std::size_t cut = 0; cut < seed.bytes.size(); cut += 5) {
            const kxtest::RomFeedResult fed = feed(seed.bytes.substr(0, cut));
            EXPECT_TRUE(fed.skipMatches && fed.roundTrips) << cut;
        }
        for (std::size_t w = 0; w < std::min<std::size_t>(seed.bytes.size() / 4, 40); ++w) {
            for (std::uint32_t value : extremes) {
                std::string bytes = seed.bytes;
                std::memcpy(bytes.data() + 4 * w, &value, 4);
                const kxtest::RomFeedResult fed = feed(bytes);
                EXPECT_TRUE(fed.skipMatches && fed.roundTrips) << "word " << w << " = " << value;
            }
        }
    }
}

} // namespace
