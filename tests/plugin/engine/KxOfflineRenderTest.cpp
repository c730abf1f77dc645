// The offline render behind the editor's audio export, driven by small block sources instead
// of the engine: block count, header, fade, clipping, feedback and the unrecorded tail.
#include "KxOfflineRender.h"

#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace kxtest;

namespace
{

// Copies the bytes instead of casting the pointer, because the offset need not be aligned for a
// 32-bit read. The caller must keep at + 4 within the string.
std::uint32_t word(const std::string& bytes, std::size_t at)
{
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}
std::uint16_t half(const std::string& bytes, std::size_t at)
{
    std::uint16_t v = 0;
    std::memcpy(&v, bytes.data() + at, 2);
    return v;
}
// Left sample of frame f of a 16-bit stereo file with a 44-byte header.
int left(const std::string& bytes, std::size_t f)
{
    // The cast to a signed 16-bit value brings back the sign, which the unsigned result of half
    // does not show.
    return static_cast<std::int16_t>(half(bytes, 44 + 4 * f));
}
int right(const std::string& bytes, std::size_t f)
{
    return static_cast<std::int16_t>(half(bytes, 44 + 4 * f + 2));
}

// Writes the same level into every frame, whatever came in.
KxOfflineRender::Block constant(float l, float r)
{
    // The levels are captured by value, since the returned block outlives this call.
    return [l, r](float** channels, int frames) {
        for (int i = 0; i < frames; ++i) {
            channels[0][i] = l;
            channels[1][i] = r;
        }
    };
}

class OfflineRender : public TempHomeTest
{
protected:
    std::string path() const { return homeFile("render.wav"); }
};

TEST_F(OfflineRender, FourBeatsAt120BpmGiveTheHeaderOfTheCountedFrames)
{
    // Beat 4 falls on frame 88200 at 44100 Hz, and that frame is still written, which makes 88201
    // frames. They need 5513 blocks of 16, or 88208 frames. At 48000 Hz beat 4 is the first frame
    // of a further block, so the count is 6001. The tail is one second in whole blocks: 44100 / 16
    // rounds up to 2757.
    struct Case
    {
        float rate;
        int blocks;
        unsigned frames;
        int tail;
    };
    // 120 BPM: 22050 and 24000 samples per beat.
    for (const Case c : {Case{44100.0f, 5513, 88201, 2757}, Case{48000.0f, 6001, 96001, 3000}}) {
        SCOPED_TRACE(c.rate);
        // Starting at -1 shows that render sets the position to 0 itself; counting from -1 would
        // take five beats, about 6891 blocks.
        double position = -1.0;
        const KxRenderFigures figures =
            KxOfflineRender::render(path().c_str(), c.rate * 0.5f, c.rate, position, constant(0.25f, -0.25f));
        EXPECT_EQ(figures.blocks, c.blocks);
        EXPECT_EQ(figures.blocks * 16, static_cast<int>(c.frames) + 7 + (c.rate == 48000.0f ? 8 : 0))
            << "the last block ends beyond beat 4";
        EXPECT_EQ(figures.frames, c.frames);
        EXPECT_EQ(figures.tailBlocks, c.tail);
        EXPECT_TRUE(figures.fileCreated);
        EXPECT_TRUE(figures.fileComplete);
        EXPECT_GT(position, 4.0);

        const std::string bytes = readFile(path());
        ASSERT_EQ(bytes.size(), 44u + 4u * c.frames) << "the file holds exactly what the header declares";
        EXPECT_EQ(bytes.substr(0, 4), "RIFF");
        // The RIFF size leaves out the first 8 bytes: 88201 * 4 + 36 is 352840 in a file of 352848
        // bytes.
        EXPECT_EQ(word(bytes, 4), c.frames * 4 + 36);
        EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(word(bytes, 16), 16u);
        EXPECT_EQ(half(bytes, 20), 1u);
        EXPECT_EQ(half(bytes, 22), 2u);
        EXPECT_EQ(word(bytes, 24), static_cast<std::uint32_t>(c.rate));
        EXPECT_EQ(word(bytes, 28), static_cast<std::uint32_t>(c.rate) * 4);
        EXPECT_EQ(half(bytes, 32), 4u);
        EXPECT_EQ(half(bytes, 34), 16u);
        EXPECT_EQ(bytes.substr(36, 4), "data");
        EXPECT_EQ(word(bytes, 40), c.frames * 4);
    }
}

TEST_F(OfflineRender, TheLast34FramesBeforeBeat4FadeOut)
{
    double position = 0.0;
    KxOfflineRender::render(path().c_str(), 22050.0f, 44100.0f, position, constant(0.5f, -0.5f));
    const std::string bytes = readFile(path());
    ASSERT_EQ(bytes.size(), 44u + 4u * 88201u);
    // Beat 4 is frame 88200: frames 88167 .. 88200 carry the gains 1, 33/34 .. 1/34.
    for (std::size_t f : {0u, 1000u, 88165u, 88166u}) {
        EXPECT_EQ(left(bytes, f), 16383) << f;
        EXPECT_EQ(right(bytes, f), -16383) << f;
    }
    // The gain steps down in double and is narrowed only for the product, because the truncated
    // samples are compared exactly. Frame 88167 still has gain 1 and frame 88200 has 1/34, which
    // gives 481.
    double g = 1.0;
    for (std::size_t f = 88167; f <= 88200; ++f) {
        const auto expected = static_cast<int>(0.5f * static_cast<float>(g) * 32767.0f);
        EXPECT_EQ(left(bytes, f), expected) << f;
        EXPECT_EQ(right(bytes, f), -expected) << f;
        g -= 1.0 / 34.0;
    }
    EXPECT_EQ(left(bytes, 88167), 16383);
    EXPECT_GT(left(bytes, 88200), 0) << "the fade never turns the signal over";
}

TEST_F(OfflineRender, SamplesBeyondFullScaleClipAtPlusMinus32767)
{
    double position = 0.0;
    KxOfflineRender::render(path().c_str(), 22050.0f, 44100.0f, position, constant(1.5f, -2.0f));
    const std::string bytes = readFile(path());
    ASSERT_GT(bytes.size(), 44u + 4u * 100u);
    // 1.5 would scale to 49150, which a signed 16-bit sample cannot hold. The negative side stops
    // at -32767, one short of the lowest 16-bit value, so both sides clip at the same level.
    EXPECT_EQ(left(bytes, 10), 32767);
    EXPECT_EQ(right(bytes, 10), -32767);
}

TEST_F(OfflineRender, EachBlockReadsThePreviousOutputAndTheTailStandsAtTheEnd)
{
    std::vector<float> firstInputs;
    std::vector<double> positions;
    int calls = 0;
    double position = 0.0;
    const KxRenderFigures figures = KxOfflineRender::render(
        path().c_str(), 22050.0f, 44100.0f, position, [&](float** channels, int frames) {
            EXPECT_EQ(frames, 16);
            // Taken before the block adds to it, so this is what render passed in.
            firstInputs.push_back(channels[0][0]);
            // The lambda holds position by reference, so it sees what render has stored in the
            // caller's variable before each block.
            positions.push_back(position);
            for (int i = 0; i < frames; ++i) {
                channels[0][i] += 0.0001f;
                channels[1][i] += 0.0001f;
            }
            ++calls;
        });
    // Stops here on a mismatch, since the code below indexes the recorded values by these figures.
    ASSERT_EQ(calls, figures.blocks + figures.tailBlocks);
    EXPECT_EQ(firstInputs[0], 0.0f) << "the first block reads silence";
    EXPECT_EQ(firstInputs[1], 0.0001f);
    // Written as a float sum, because the block reaches the value by the same addition and the
    // comparison is exact.
    EXPECT_EQ(firstInputs[2], 0.0001f + 0.0001f);
    EXPECT_EQ(positions[0], 0.0);
    EXPECT_EQ(positions[1], 16.0 / 22050.0);
    const double end = positions[static_cast<std::size_t>(figures.blocks - 1)] + 16.0 / 22050.0;
    EXPECT_EQ(position, end);
    for (std::size_t i = static_cast<std::size_t>(figures.blocks); i < positions.size(); ++i)
        ASSERT_EQ(positions[i], end) << "the tail does not advance the time";
}

TEST_F(OfflineRender, WithoutAFileTheRenderAndTheTailStillRun)
{
    int calls = 0;
    double position = 0.0;
    // The parent folder does not exist, so the file cannot be created; the block still runs 5513 +
    // 2757 = 8270 times.
    const std::string nowhere = homeFile("no such folder/out.wav");
    const KxRenderFigures figures =
        KxOfflineRender::render(nowhere.c_str(), 22050.0f, 44100.0f, position, [&](float**, int) { ++calls; });
    EXPECT_FALSE(figures.fileCreated);
    EXPECT_FALSE(figures.fileComplete);
    EXPECT_EQ(figures.blocks, 5513);
    EXPECT_EQ(figures.tailBlocks, 2757);
    EXPECT_EQ(calls, 5513 + 2757);
    EXPECT_FALSE(fileExists(nowhere));
}

} // namespace
