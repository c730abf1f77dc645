// The older class's fuzz seeds, run through the target's own input step as
// ordinary tests, and read exactly as libsndfile reads them.
#include "KxAudiofile.h"
#include "KxAudiofileFeed.h"
#include "KxAudioFileFixtures.h"
#include "KxOlderAudioFixtures.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

class AudiofileSeedsTest : public kxtest::TempHomeTest {
protected:
    kxtest::AudiofileFeedResult feed(const std::string& bytes) {
        return kxtest::feedAudiofileBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), home());
    }
};

TEST_F(AudiofileSeedsTest, EverySeedOpensFeedsCleanlyAndReadsAsLibsndfileReadsIt) {
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(KX_AUDIOFILE_OLDER_SEEDS)) {
        const std::string path = entry.path().string();
        SCOPED_TRACE(path);
        ++seeds;
        const kxtest::AudiofileFeedResult fed = feed(kxtest::readFile(path));
        EXPECT_EQ(fed.opened, 1);
        EXPECT_EQ(fed.frames, 24);
        EXPECT_EQ(fed.read, 1);
        EXPECT_TRUE(fed.shortRead);
        EXPECT_TRUE(fed.framesWithinBytes);

        kxtest::SndfileRead theirs;
        ASSERT_TRUE(kxtest::readWithSndfile(path, theirs));
        KxAudiofile file(44100);
        ASSERT_EQ(file.openafread(path.c_str()), 1);
        EXPECT_EQ(file.getsrate(), theirs.rate);
        std::vector<float> l(24), r(24);
        ASSERT_EQ(file.readfloat(l.data(), r.data()), 1);
        EXPECT_EQ(l, theirs.left);
        EXPECT_EQ(r, theirs.right);
    }
    // 16 and 24 bits, mono and stereo, as WAV and as AIFF at five rates; our own two.
    EXPECT_EQ(seeds, 2 * 2 * 6 + 2);
}

TEST_F(AudiofileSeedsTest, TheHostileFilesFeedCleanly) {
    for (const kxtest::HostileOlderFile& f : kxtest::hostileOlderFiles()) {
        SCOPED_TRACE(f.name);
        const kxtest::AudiofileFeedResult fed = feed(f.bytes);
        EXPECT_EQ(fed.opened, f.code);
        EXPECT_EQ(fed.frames, f.frames);
        EXPECT_EQ(fed.read, f.read);
        EXPECT_TRUE(fed.framesWithinBytes);
    }
}

} // namespace
