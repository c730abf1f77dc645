// The audio file previewer: plain playback written over the output, the synced
// (granular) playback added into it, the speed fitting and the stored option.
#include "KxAudiofile.h"
#include "KxPreview.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Frame i of a test file holds the 16-bit sample i mod 1000 on the left and its
// negative on the right: different from frame to frame. It is written from
// sample / 32767 and read back as sample / 32768.
float written(int i) { return static_cast<float>(i % 1000) / 32767.0f; }
float frameValue(int i) { return static_cast<float>(i % 1000) / 32768.0f; }

class PreviewTest : public kxtest::TempHomeTest {
protected:
    std::string writeWav(int frames)
    {
        const std::string path = homeFile("p" + std::to_string(frames) + ".wav");
        std::vector<float> l(static_cast<std::size_t>(frames) + 1), r(l.size());
        for (int i = 0; i < frames; ++i) {
            l[static_cast<std::size_t>(i)] = written(i);
            r[static_cast<std::size_t>(i)] = -written(i);
        }
        KxAudiofile writer(44100);
        EXPECT_EQ(writer.openafwrite(path.c_str()), 1);
        // A file of no frames is its header alone.
        EXPECT_EQ(frames == 0 ? writer.writewavheader(0) : writer.writefloat(l.data(), r.data(), frames), 1);
        writer.close();
        return path;
    }
};

TEST_F(PreviewTest, TheSpeedFittingFollowsItsSteps)
{
    const auto fit = KxPreview::fitSpeed(0.75f, 88200);
    EXPECT_EQ(fit.t, 58800.0);
    EXPECT_NEAR(fit.r, 1.1657, 1e-4);
    EXPECT_EQ(fit.units, 1.0);
    EXPECT_EQ(fit.v, 0.75f);

    // Whatever the speed, the fitted one lies above 0.5 and at most 1.0.
    const float speeds[] = {0.0f, 0.25f, 0.4999999f, 0.5f, 0.75f, 1.0f, 7.0f, -3.0f,
                            std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    const int lengths[] = {1, 100, 5299, 88200, 200000, 1 << 30};
    for (float s : speeds) {
        for (int n : lengths) {
            const float v = KxPreview::fitSpeed(s, n).v;
            EXPECT_TRUE(v > 0.5f && v <= 1.0f) << s << " " << n << " gives " << v;
        }
    }
}

TEST_F(PreviewTest, ASyncedFileOfOneUnitPlaysAtThreeQuarters)
{
    KxPreview preview;
    preview.synced = true;
    ASSERT_EQ(preview.play(writeWav(88200).c_str()), 1);
    EXPECT_EQ(preview.speed, 0.75f);
    EXPECT_EQ(preview.grainStep, 1.5002f);
    EXPECT_TRUE(preview.isPlaying());
}

TEST_F(PreviewTest, PlainPlaybackOverwritesAndEndsWithTheFile)
{
    KxPreview preview;
    preview.synced = false;
    ASSERT_EQ(preview.play(writeWav(100).c_str()), 1);
    std::vector<float> l(256, 9.0f), r(256, 9.0f);
    preview.process(l.data(), r.data(), 256);
    for (int i = 0; i < 100; ++i) {
        EXPECT_FLOAT_EQ(l[static_cast<std::size_t>(i)], frameValue(i)) << i;
        EXPECT_FLOAT_EQ(r[static_cast<std::size_t>(i)], -frameValue(i)) << i;
    }
    for (std::size_t i = 100; i < 256; ++i)
        EXPECT_EQ(l[i], 9.0f) << i;
    EXPECT_FALSE(preview.isPlaying());
    EXPECT_EQ(preview.getLength(), 0);
    // Nothing more comes.
    std::fill(l.begin(), l.end(), 9.0f);
    preview.process(l.data(), r.data(), 256);
    EXPECT_EQ(l[0], 9.0f);
}

TEST_F(PreviewTest, SyncedPlaybackAddsIntoTheOutput)
{
    KxPreview preview;
    preview.synced = true;
    ASSERT_EQ(preview.play(writeWav(4000).c_str()), 1);
    std::vector<float> l(64, 1.0f), r(64, 1.0f);
    preview.process(l.data(), r.data(), 64);
    // The first grain ends after one frame; the second starts grainStep x 2662 frames on.
    EXPECT_FLOAT_EQ(l[0], 1.0f + frameValue(0));
    const int second = static_cast<int>(preview.grainLength * preview.grainStep);
    EXPECT_FLOAT_EQ(l[1], 1.0f + frameValue(second));
    EXPECT_FLOAT_EQ(r[1], 1.0f - frameValue(second));
}

TEST_F(PreviewTest, ShortSyncedFilesPlayOutInsideTheirArrays)
{
    for (int frames : {1, 7, 100, 2000, 2663, 5299}) {
        KxPreview preview;
        preview.synced = true;
        ASSERT_EQ(preview.play(writeWav(frames).c_str()), 1) << frames;
        std::vector<float> l(512), r(512);
        int calls = 0;
        while (preview.isPlaying() && calls < 10000) {
            preview.process(l.data(), r.data(), 512);
            ++calls;
        }
        EXPECT_FALSE(preview.isPlaying()) << frames;
        for (float v : l)
            EXPECT_TRUE(std::isfinite(v));
    }
}

TEST_F(PreviewTest, FilesThatCannotPlayReturnZero)
{
    KxPreview preview;
    EXPECT_EQ(preview.play(writeWav(0).c_str()), 0);
    EXPECT_EQ(preview.getLength(), 0);
    ASSERT_EQ(preview.play(writeWav(100).c_str()), 1);
    // A file that cannot be opened leaves the loaded one, though not playing.
    EXPECT_EQ(preview.play(homeFile("missing.wav").c_str()), 0);
    EXPECT_EQ(preview.getLength(), 100);
    EXPECT_FALSE(preview.isPlaying());
    EXPECT_EQ(preview.play(nullptr), 0);
    preview.stop();
    EXPECT_EQ(preview.getLength(), 0);
    preview.stream();
    std::vector<float> l(8, 2.0f), r(8, 2.0f);
    preview.process(l.data(), r.data(), 8);
    EXPECT_EQ(l[0], 2.0f);
}

TEST_F(PreviewTest, TheSyncedOptionOutlivesThePreviewer)
{
    {
        KxPreview preview;
        EXPECT_FALSE(preview.synced);
        preview.synced = true;
    }
    KxPreview next;
    EXPECT_TRUE(next.synced);
    next.synced = false;
    next.setspeed(0.6f);
    EXPECT_FLOAT_EQ(next.grainStep, 1.2002f);
}

} // namespace
