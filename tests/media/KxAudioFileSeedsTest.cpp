// The audio-file fuzz target's seeds and the hostile files, run through the
// target's own input step as ordinary tests.
#include "KxAudioFileFeed.h"
#include "KxAudioFileFixtures.h"
#include "KxAudioFiles.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class AudioFileSeedsTest : public kxtest::TempHomeTest {
protected:
    // The bytes may hold zeros, so the length comes from size() and no terminator is relied on.
    // home() is the folder in which the feed step may work.
    kxtest::AudioFileFeedResult feed(const std::string& bytes) {
        return kxtest::feedAudioFileBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), home());
    }
};

TEST_F(AudioFileSeedsTest, EverySeedReadsAsLibsndfileReadsItAndFeedsCleanly) {
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(KX_AUDIO_FILE_SEEDS)) {
        const std::string path = entry.path().string();
        SCOPED_TRACE(path);
        ++seeds;
        const kxtest::AudioFileFeedResult fed = feed(kxtest::readFile(path));
        EXPECT_TRUE(fed.framesWithinBytes);
        EXPECT_TRUE(fed.samplesFinite);

        kxtest::SndfileRead theirs;
        ASSERT_TRUE(kxtest::readWithSndfile(path, theirs));
        // Both patterns are needed, because "_u8_" does not contain "_8_". Samples from these
        // seeds are expected at half of libsndfile's value: where libsndfile reads -1.0, getData
        // must give -0.5.
        const bool eightBit = path.find("_8_") != std::string::npos || path.find("_u8_") != std::string::npos;
        KxAudioFiles files;
        // openFile answers with the frame count. It has to match before getData runs, because l
        // and r are sized from libsndfile's count and a larger one would be written past their
        // ends.
        ASSERT_EQ(files.openFile(path.c_str(), nullptr, 44100.0f), static_cast<int>(theirs.left.size()));
        std::vector<float> l(theirs.left.size()), r(theirs.left.size());
        float* lr[2] = {l.data(), r.data()};
        ASSERT_TRUE(files.audioFile->getData(lr));
        for (std::size_t i = 0; i < l.size(); ++i) {
            ASSERT_EQ(l[i], eightBit ? theirs.left[i] * 0.5f : theirs.left[i]) << i;
            ASSERT_EQ(r[i], eightBit ? theirs.right[i] * 0.5f : theirs.right[i]) << i;
        }
    }
    // Every layout of the fixture writer and our own two files.
    EXPECT_EQ(seeds, static_cast<int>(kxtest::sndfileLayouts().size()) + 2);
}

TEST_F(AudioFileSeedsTest, TheHostileFilesFeedCleanlyAsWavAndAsAiff) {
    for (const kxtest::HostileAudioFile& file : kxtest::hostileAudioFiles()) {
        SCOPED_TRACE(file.name);
        const kxtest::AudioFileFeedResult fed = feed(file.bytes);
        EXPECT_TRUE(fed.framesWithinBytes);
        EXPECT_TRUE(fed.samplesFinite);
        // The result keeps one slot per kind, 0 for WAV and 1 for AIFF, and only the slot of the
        // file's own kind is compared.
        const int asItsKind = file.extension == ".wav" ? 0 : 1;
        EXPECT_EQ(fed.frames[asItsKind], static_cast<int>(file.frames));
        // A file that yields no frames may fail its read, but one with frames must also deliver
        // them.
        EXPECT_TRUE(file.frames == 0 || fed.read[asItsKind]);
    }
}

} // namespace
