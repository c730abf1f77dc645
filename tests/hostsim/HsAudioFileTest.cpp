// hostsim's audio files: WAV keeps the floats exactly, AIFF and FLAC keep 24
// bits and clip what lies beyond full scale, and the rate and channels come
// back as written.
#include "HsAudioFile.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace hostsim;

namespace {

class HsAudioFileTest : public kxtest::TempHomeTest {};

} // namespace

TEST_F(HsAudioFileTest, EachFormatComesBackWithItsRateChannelsAndPrecision) {
    HsAudio audio;
    audio.sampleRate = 48000.0;
    audio.channels = {{0.0f, 0.123456789f, -0.5f, 0.99f, 1.5f, -3.0f}, {0.25f, -0.25f, 0.0f, 0.0f, 0.0f, 0.0f}};
    struct Case {
        const char* name;
        float tolerance;
        bool clips;
    };
    for (const Case c : {Case{"a.wav", 0.0f, false}, Case{"a.aiff", 2e-7f, true}, Case{"a.AIF", 2e-7f, true},
                         Case{"a.flac", 2e-7f, true}}) {
        std::string error;
        ASSERT_TRUE(writeAudioFile(homeFile(c.name), audio, &error)) << c.name << ": " << error;
        HsAudio back;
        ASSERT_TRUE(readAudioFile(homeFile(c.name), back, &error)) << c.name << ": " << error;
        EXPECT_EQ(back.sampleRate, 48000.0) << c.name;
        ASSERT_EQ(back.channels.size(), 2u) << c.name;
        ASSERT_EQ(back.frames(), 6u) << c.name;
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(back.channels[0][i], audio.channels[0][i], c.tolerance) << c.name << " " << i;
        }
        EXPECT_NEAR(back.channels[1][1], -0.25f, c.tolerance) << c.name;
        if (c.clips) {
            EXPECT_NEAR(back.channels[0][4], 1.0f, 1e-6f) << c.name;
            EXPECT_NEAR(back.channels[0][5], -1.0f, 1e-6f) << c.name;
        } else {
            EXPECT_EQ(back.channels[0][4], 1.5f);
            EXPECT_EQ(back.channels[0][5], -3.0f);
        }
    }
}

TEST_F(HsAudioFileTest, ByteFilesAreReadWholeUpToTheirLimit) {
    std::string error;
    ASSERT_TRUE(writeFileBytes(homeFile("b.bin"), {1, 2, 3, 4}, &error)) << error;
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(readFileBytes(homeFile("b.bin"), 4, bytes, &error)) << error;
    EXPECT_EQ(bytes, (std::vector<unsigned char>{1, 2, 3, 4}));
    EXPECT_FALSE(readFileBytes(homeFile("b.bin"), 3, bytes, &error));
    EXPECT_EQ(error, homeFile("b.bin") + " is too large (4 bytes)");
    EXPECT_EQ(bytes, (std::vector<unsigned char>{1, 2, 3, 4}));
    EXPECT_FALSE(readFileBytes(home(), 3, bytes, &error));
    EXPECT_EQ(error, home() + " is not a file");
}

// A file cut short (a copy that stopped, a download that broke off) renders the
// frames it holds, and the reader says how many of the header's it found.
TEST_F(HsAudioFileTest, AFileShorterThanItsHeaderIsReadAsFarAsItGoesAndSaysSo) {
    HsAudio audio;
    audio.channels = {std::vector<float>(1000, 0.25f), std::vector<float>(1000, -0.25f)};
    struct Case {
        const char* name;
        std::size_t bytesPerFrame;
    };
    for (const Case c : {Case{"cut.wav", 8}, Case{"cut.aiff", 6}}) {
        const std::string path = homeFile(c.name);
        std::string error, warning;
        ASSERT_TRUE(writeAudioFile(path, audio, &error)) << error;
        HsAudio whole;
        ASSERT_TRUE(readAudioFile(path, whole, &error, &warning)) << error;
        EXPECT_EQ(warning, "") << c.name;
        std::filesystem::resize_file(path, std::filesystem::file_size(path) - 600 * c.bytesPerFrame);
        HsAudio cut;
        ASSERT_TRUE(readAudioFile(path, cut, &error, &warning)) << c.name << ": " << error;
        ASSERT_EQ(cut.frames(), 400u) << c.name;
        EXPECT_EQ(cut.channels[1][399], -0.25f) << c.name;
        EXPECT_EQ(warning, path + " is shorter than its header claims: 400 of its 1000 frames were read, and only "
                                  "those are rendered")
            << c.name;
    }
}
