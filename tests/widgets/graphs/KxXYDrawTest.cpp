// The fading XY trail on the widget rig's manual clock: how often and how much
// the owner's buffer fades, the octagon with its extra pass, and the buffer's
// first draw.
#include "KxRawBlit.h"
#include "KxTextFormat.h"
#include "KxWidgetRig.h"
#include "KxXYDraw.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// A trail display at (0, 0, w, h) on the rig, over its own buffer, drawn once
// so that the buffer has memory.
struct Trail {
    kxtest::WidgetRig rig{80, 80};
    KxRawBlit buffer;
    float amount = 0.5f;
    KxXYDraw* view;
    explicit Trail(long w = 16, long h = 16, bool circle = false) : buffer(w, h) {
        view = new KxXYDraw(CRect(0, 0, w, h), &rig.listener, 1, rig.frame.get());
        view->initalize(&buffer, nullptr, &amount, circle);
        rig.frame->addView(view);
        CDrawContext screen(80, 80);
        view->draw(&screen);
    }
    void fillBytes(unsigned char b) { std::fill_n(reinterpret_cast<unsigned char*>(buffer.pixels), buffer.pixelCount * 4, b); }
    unsigned char byte(long x, long y, int k = 1) const {
        return static_cast<unsigned char>(buffer.getpixelColor(static_cast<unsigned>(x), static_cast<unsigned>(y)) >> (8 * k));
    }
};

TEST(KxXYDraw, HalfFadeHalvesEachByteAtMostOncePerInterval) {
    Trail t;
    ASSERT_NE(t.buffer.pixels, nullptr);
    EXPECT_EQ(t.buffer.pixels[0], 0u); // made transparent
    t.fillBytes(200);
    t.rig.idle(1, 251.0);
    EXPECT_EQ(t.byte(3, 3), 99);
    EXPECT_EQ(t.byte(15, 15, 0), 99);
    t.rig.idle(25, 10.0); // 250 ms: not yet
    EXPECT_EQ(t.byte(3, 3), 99);
    t.rig.idle(1, 1.0);
    EXPECT_EQ(t.byte(3, 3, 3), 49);
    t.rig.idle(2, 100.0);
    EXPECT_EQ(t.byte(3, 3), 49);
}

TEST(KxXYDraw, FullAmountStillDarkensAndZeroClears) {
    const struct {
        float amount;
        unsigned char after;
    } cases[] = {{1.0f, 199}, {0.0f, 0}, {0.25f, 49}};
    for (const auto& c : cases) {
        Trail t;
        t.amount = c.amount;
        t.fillBytes(200);
        t.rig.idle(1, 300.0);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(t.byte(7, 9, k), c.after) << c.amount << " byte " << k;
    }
}

TEST(KxXYDraw, TheCircleFadeScalesTheOctagonAndThenEverythingWhileTheCornerShows) {
    Trail t(16, 16, true); // q = 4: row 0 spans columns 4 .. 11
    t.amount = 1.0f;       // the octagon: (b x 255) >> 8
    t.fillBytes(0);
    for (long y = 0; y < 16; ++y)
        for (long x = 0; x < 16; ++x) t.buffer.row(y)[x] = 0xC8C8C800u; // colour 200, corner alpha 0
    t.rig.idle(1, 300.0);
    EXPECT_EQ(t.byte(3, 0), 200);  // outside the octagon
    EXPECT_EQ(t.byte(4, 0), 199);  // its top row
    EXPECT_EQ(t.byte(11, 0), 199);
    EXPECT_EQ(t.byte(12, 0), 200);
    EXPECT_EQ(t.byte(3, 1), 199);  // one wider per row
    EXPECT_EQ(t.byte(0, 8), 199);  // whole rows in the middle
    EXPECT_EQ(t.byte(15, 8), 199);
    EXPECT_EQ(t.byte(0, 15), 200); // narrowing again at the bottom
    EXPECT_EQ(t.byte(7, 15), 199);

    // A corner whose first byte is not 0 also drops everything to 25/256.
    t.buffer.row(0)[0] = 0xC8C8C8C8u;
    t.rig.idle(1, 300.0);
    EXPECT_EQ(t.byte(0, 0, 0), (200 * 25) >> 8);
    EXPECT_EQ(t.byte(3, 0), (200 * 25) >> 8);
    EXPECT_EQ(t.byte(4, 0), (((199 * 255) >> 8) * 25) >> 8);
}

TEST(KxXYDraw, BeforeTheFirstDrawUpdatesOnlyMarkDirty) {
    kxtest::WidgetRig rig(40, 40);
    KxRawBlit buffer(8, 8);
    float amount = 0.5f;
    auto* view = new KxXYDraw(CRect(0, 0, 8, 8), &rig.listener, 1, rig.frame.get());
    EXPECT_EQ(view->lastFadeTime, getCurrentMilliSecond());
    EXPECT_EQ(view->pixelBuffer, nullptr);
    EXPECT_EQ(view->fadeAmount, nullptr);
    view->update(nullptr); // nothing bound: nothing
    EXPECT_FALSE(view->isDirty());
    view->initalize(&buffer, nullptr, &amount, false);
    rig.clock.advanceMs(400);
    view->update(nullptr);
    EXPECT_EQ(buffer.pixels, nullptr);
    EXPECT_TRUE(view->isDirty());
    EXPECT_EQ(view->lastFadeTime, getCurrentMilliSecond());
    // The first draw makes transparent memory and copies nothing.
    CDrawContext screen(40, 40);
    const CColor white{255, 255, 255, 255};
    screen.setFillColor(white);
    screen.fillRect(CRect(0, 0, 40, 40));
    view->draw(&screen);
    ASSERT_NE(buffer.pixels, nullptr);
    EXPECT_EQ(screen.getPoint(CPoint(2, 2)), white);
    // Later draws copy what the owner drew.
    buffer.drawPixel(2, 2, CColor{255, 0, 0, 255});
    view->draw(&screen);
    EXPECT_EQ(screen.getPoint(CPoint(2, 2)), (CColor{255, 0, 0, 255}));
    delete view;
}

} // namespace
