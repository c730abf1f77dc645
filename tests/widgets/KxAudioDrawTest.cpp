// The waveform drawer: one column per pixel, the column's larger-magnitude
// extreme, and the three column shapes by samples per pixel.
#include "COffscreenContext.h"
#include "KxAudioDraw.h"
#include "KxGoldenImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

const CColor kBack{32, 53, 64, 255};
const CColor kSelection{0, 0, 0, 255};
const CColor kLine{135, 147, 153, 255};

constexpr int kW = 500;
constexpr int kH = 60;

// The row the drawer puts value v on (y counted from the bottom).
long rowOf(float v)
{
    return kH - static_cast<long>(static_cast<float>(kH) * (0.5f * v + 0.5f));
}

std::vector<float> sine(std::size_t n, float cycles)
{
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = 0.9f * std::sin(6.2831853f * cycles * static_cast<float>(i) / static_cast<float>(n)) *
               (1.0f - 0.5f * static_cast<float>(i) / static_cast<float>(n));
    return v;
}

TEST(KxAudioDraw, TwoSamplesPerPixelDrawOneLineThroughEachPairsLargerExtreme)
{
    // Pairs whose larger magnitude alternates between the first and the second sample
    // and between positive and negative.
    std::vector<float> samples(1000);
    std::vector<float> expected(kW);
    for (int x = 0; x < kW; ++x) {
        const float big = (x % 2 == 0 ? 0.6f : -0.7f) * (0.3f + 0.7f * static_cast<float>(x % 7) / 7.0f);
        const float small = -big * 0.4f;
        samples[2 * x] = x % 3 == 0 ? big : small;
        samples[2 * x + 1] = x % 3 == 0 ? small : big;
        expected[x] = big;
    }
    KxAudioDraw drawer(kBack, kSelection, kLine);
    drawer.preDraw(CRect(0, 0, kW, kH), samples.data(), samples.size(), nullptr, nullptr, -1, -1, nullptr);
    ASSERT_NE(drawer.offscreen, nullptr);
    // The last column's pair ends at the last sample, which is not below the count: it draws 0.
    for (int x = 0; x < kW - 1; ++x)
        EXPECT_EQ(drawer.offscreen->getPoint(CPoint(x, rowOf(expected[x]))), kLine) << "column " << x;
    // Nothing is drawn through the smaller extreme of a pair far from the line's path.
    EXPECT_EQ(drawer.offscreen->getPoint(CPoint(kW / 2, 1)), kBack);
}

TEST(KxAudioDraw, TwoHundredSamplesPerPixelDrawBarsSymmetricAboutTheMiddleReadEveryTenth)
{
    // Every tenth sample is 0.5; the others are 0.9, which a scan step of 10 never reads.
    std::vector<float> samples(100000, 0.9f);
    for (std::size_t i = 0; i < samples.size(); i += 10) samples[i] = 0.5f;
    KxAudioDraw drawer(kBack, kSelection, kLine);
    drawer.preDraw(CRect(0, 0, kW, kH), samples.data(), samples.size(), nullptr, nullptr, -1, -1, nullptr);
    ASSERT_NE(drawer.offscreen, nullptr);
    const long y = static_cast<long>(static_cast<float>(kH) * (0.5f * 0.5f + 0.5f)); // 45
    for (int x : {1, 100, 250, 498}) {
        for (long row = kH - y; row <= y; ++row)
            EXPECT_EQ(drawer.offscreen->getPoint(CPoint(x, row)), kLine) << x << "," << row;
        EXPECT_EQ(drawer.offscreen->getPoint(CPoint(x, kH - y - 2)), kBack) << x;
        EXPECT_EQ(drawer.offscreen->getPoint(CPoint(x, y + 2)), kBack) << x;
    }
}

TEST(KxAudioDraw, ColumnShapesFollowSamplesPerPixel)
{
    struct Case {
        const char* golden;
        std::size_t count; // samples in 500 pixels
    };
    // s = 16 (a line), s = 64 (a line back to the middle per column), s = 256 (bars).
    for (const Case& c : {Case{"audio-draw-line", 8000}, Case{"audio-draw-spikes", 32000},
                          Case{"audio-draw-bars", 128000}}) {
        SCOPED_TRACE(c.golden);
        const std::vector<float> samples = sine(c.count, 3.0f);
        KxAudioDraw drawer(kBack, kSelection, kLine);
        drawer.preDraw(CRect(0, 0, kW, kH), const_cast<float*>(samples.data()), samples.size(), nullptr, nullptr,
                       120, 260, nullptr);
        ASSERT_NE(drawer.offscreen, nullptr);
        drawer.offscreen->flush();
        EXPECT_TRUE(kxtest::matchesGolden(drawer.offscreen->getSurface(), "widgets", c.golden, kxtest::exactWithin(0)));
    }
}

TEST(KxAudioDraw, SelectionIsFilledAndNoSamplesDrawsOnlyTheBackground)
{
    KxAudioDraw drawer(kBack, kSelection, kLine);
    drawer.preDraw(CRect(10, 10, 110, 40), nullptr, 0, nullptr, nullptr, 20, 50, nullptr);
    ASSERT_NE(drawer.offscreen, nullptr);
    EXPECT_EQ(drawer.offscreen->getWidth(), 100);
    EXPECT_EQ(drawer.offscreen->getHeight(), 30);
    EXPECT_EQ(drawer.offscreen->getPoint(CPoint(10, 15)), kBack);
    EXPECT_EQ(drawer.offscreen->getPoint(CPoint(30, 15)), kSelection);
    EXPECT_EQ(drawer.offscreen->getPoint(CPoint(60, 15)), kBack);
    // A new size makes a new image; an empty one none.
    drawer.preDraw(CRect(0, 0, 50, 20), nullptr, 0, nullptr, nullptr, -1, -1, nullptr);
    EXPECT_EQ(drawer.offscreen->getWidth(), 50);
    drawer.preDraw(CRect(0, 0, 0, 20), nullptr, 0, nullptr, nullptr, -1, -1, nullptr);
    EXPECT_EQ(drawer.offscreen, nullptr);
}

TEST(KxAudioDraw, NonFiniteAndOversizedSamplesStayInsideTheImage)
{
    std::vector<float> samples = {NAN, INFINITY, -INFINITY, 7.0f, -9.0f, 0.5f};
    samples.resize(3000, 1e30f);
    KxAudioDraw drawer(kBack, kSelection, kLine);
    drawer.preDraw(CRect(0, 0, 40, 20), samples.data(), samples.size(), nullptr, nullptr, -1, -1, nullptr);
    ASSERT_NE(drawer.offscreen, nullptr);
    EXPECT_EQ(drawer.offscreen->getPoint(CPoint(0, 10)), kLine); // NaN and infinities count as 0
}

} // namespace
