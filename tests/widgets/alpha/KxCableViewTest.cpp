#include "KxCableView.h"
#include "KxAlphaMaps.h"
#include "KxAlphaTestKit.h"
#include "KxBrush.h"
#include "KxRandStart.h"
#include "KxWidgetRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace kxtest::alpha;

// The owner's arrays of a set of cables, all grey-blue unless changed.
struct Cables {
    explicit Cables(size_t n) : sx(n), sy(n), ex(n), ey(n), fifth(n), r(n, 60.0f), g(n, 120.0f), b(n, 200.0f) {}
    void set(size_t i, float x0, float y0, float x1, float y1) {
        sx[i] = x0;
        sy[i] = y0;
        ex[i] = x1;
        ey[i] = y1;
    }
    void bind(KxCableView& view) {
        view.setExternData(sx.data(), sy.data(), ex.data(), ey.data(), fifth.data(), static_cast<unsigned>(sx.size()),
                           r.data(), g.data(), b.data(), &mode);
    }
    std::vector<float> sx, sy, ex, ey, fifth, r, g, b;
    float mode = 0.0f;
};

class KxCableViewTest : public ::testing::Test {
protected:
    void SetUp() override { saved = KxLIB::randStart.load(); }
    void TearDown() override { KxLIB::randStart = saved; }

    KxCableView* makeView(CRect size = CRect(0, 0, 400, 200)) {
        auto* view = new KxCableView(size, &rig.listener, 4, rig.frame.get());
        rig.frame->addView(view);
        return view;
    }
    // A new view bound to the cables, after one idle tick.
    KxCableView* shown(Cables& c, CRect size = CRect(0, 0, 400, 200)) {
        KxCableView* view = makeView(size);
        c.bind(*view);
        rig.idle();
        return view;
    }
    // One idle tick with the given mouse buttons held.
    void tick(long buttons) {
        rig.frame->setCurrentMouseLocation(CPoint(5, 5), buttons);
        rig.idle();
    }
    static int maxAlpha(const KxBufferAlpha& p, int x0, int x1, int y0, int y1) {
        int m = 0;
        for (int y = std::max(y0, 0); y < std::min(y1, p.height); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, p.width); ++x) m = std::max(m, pixelOf(p, x, y)[3]);
        return m;
    }
    static int inked(const KxBufferAlpha& p) { return maxAlpha(p, 0, p.width, 0, p.height); }
    // The first columns of the runs of ink along a row.
    static std::vector<int> runStarts(const KxBufferAlpha& p, int row) {
        std::vector<int> starts;
        bool inRun = false;
        for (int x = 0; x < p.width; ++x) {
            const bool on = pixelOf(p, x, row)[3] > 0;
            if (on && !inRun) starts.push_back(x);
            inRun = on;
        }
        return starts;
    }

    int saved = 0;
    kxtest::WidgetRig rig{420, 220};
};

TEST_F(KxCableViewTest, SagFactorsFollowThePlaceInTheArrays) {
    KxCableView* view = makeView();
    Cables c(5);
    c.bind(*view);
    const float expected[] = {0.98f, 0.026497f, 0.331442f, 0.544373f, 0.280686f};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(view->jitter[i], expected[i], 1e-6f) << i;
    EXPECT_FALSE(view->getMouseEnabled());
    // The first look at new data always sees a change.
    EXPECT_TRUE(view->isObjDirty());
    view->saveLocal();
    EXPECT_FALSE(view->isObjDirty());
    c.fifth[3] = 1.0f;
    EXPECT_TRUE(view->isObjDirty());
    EXPECT_EQ(view->getDirtyIndex(0), -1);
    c.ey[2] = 7.0f;
    EXPECT_EQ(view->getDirtyIndex(0), 2);
    EXPECT_EQ(view->getDirtyIndex(3), -1);
}

TEST_F(KxCableViewTest, ALevelCableHangsInItsSag) {
    Cables c(1);
    c.set(0, 100, 50, 300, 50);
    KxCableView* view = shown(c);
    // s = 0.98 x 0.3 + 0.2 = 0.494, sag = 50 x s^2 = 12.2, a quarter of it at the middle.
    EXPECT_NEAR(view->profile[0], 151.0f, 1e-4f);
    EXPECT_NEAR(view->profile[100], 200.0f - 45.95f, 0.01f);
    EXPECT_NEAR(view->profile[200], 151.0f, 0.01f);
    EXPECT_GT(inked(*view->basePicture), 0);
}

TEST_F(KxCableViewTest, CablesSharingTheirEndsAreSpreadApart) {
    const auto sineAt = [](float t) {
        const float p = t * 99.0f;
        const int i = static_cast<int>(p);
        const auto v = [](int j) { return 0.5f - 0.5f * std::cos(3.14159265f * static_cast<float>(j) / 99.0f); };
        return v(i) + (p - static_cast<float>(i)) * (v(i + 1) - v(i));
    };
    const auto expectedRow = [&](float t, float spread) {
        const float s = sineAt(t);
        return 201.0f - 50.0f - 100.0f * (s + (t - s) * spread);
    };
    struct Case {
        size_t count;
        float spread; // of the last cable; < 0: a draw of the shared generator
    };
    for (const Case& k : {Case{1, 0.0f}, Case{2, 0.2f}, Case{6, 1.0f}, Case{7, -1.0f}}) {
        KxCableView* view = makeView();
        Cables c(k.count);
        for (size_t i = 0; i < k.count; ++i) c.set(i, 100, 50, 300, 150);
        c.bind(*view);
        KxLIB::randStart = 1234;
        const float spread = k.spread >= 0.0f ? k.spread : kxUnitDraw(kxNextRandStart(1234));
        rig.idle();
        EXPECT_EQ(KxLIB::randStart.load(), k.spread >= 0.0f ? 1234 : kxNextRandStart(1234)) << k.count;
        for (int step : {0, 50, 100, 150}) {
            const float t = static_cast<float>(step) * (1.0f / 200.0f);
            EXPECT_NEAR(view->profile[step], expectedRow(t, spread), 0.02f) << k.count << " at " << step;
        }
        rig.frame->removeView(view);
    }
}

TEST_F(KxCableViewTest, AnEndLeftOfTwentyOneIsDrawnToTwentyAndANegativeStartIsSkipped) {
    Cables c(1);
    c.set(0, 100, 80, 10, 80);
    KxCableView* view = shown(c);
    EXPECT_EQ(view->dirtyRect[0], 20);
    EXPECT_EQ(maxAlpha(*view->basePicture, 0, 20, 0, 200), 0);
    EXPECT_GT(maxAlpha(*view->basePicture, 20, 40, 0, 200), 0);

    c.set(0, -1, 80, 200, 80);
    rig.idle();
    EXPECT_EQ(inked(*view->basePicture), 0);
}

TEST_F(KxCableViewTest, DotsLieTheirSpacingApartTheFirstThreePixelsFurther) {
    // A nearly straight cable along the picture's last row: its dots show as
    // runs of ink in that row.
    Cables c(1);
    c.set(0, 50, 2, 250, 2);
    c.mode = 1.0f;
    KxCableView* view = shown(c, CRect(0, 0, 300, 40));
    const std::vector<int> starts = runStarts(*view->basePicture, 39);
    ASSERT_GE(starts.size(), 10u);
    EXPECT_GE(starts[0] - 50, 13);
    EXPECT_LE(starts[0] - 50, 15);
    for (size_t i = 1; i < starts.size(); ++i) EXPECT_EQ(starts[i] - starts[i - 1], 12) << i;

    // At 2.5 pixels the dots join into one line.
    c.mode = 0.0f;
    rig.idle();
    EXPECT_EQ(runStarts(*view->basePicture, 39).size(), 1u);
}

TEST_F(KxCableViewTest, PlugsSitOnBothEnds) {
    KxCableView* view = makeView();
    Cables c(1);
    c.set(0, 100, 100, 300, 60);
    c.r[0] = 200;
    c.g[0] = 100;
    c.b[0] = 50;
    c.bind(*view);
    rig.idle();
    EXPECT_EQ(pixelOf(*view->basePicture, 101, 101)[3], 0);
    view->drawPlugs = true;
    c.r[0] = 201; // any change brings a new pass
    rig.idle();
    // A plug's centre shows the cable's colour as a plug stamped alone does.
    AlphaRig alone(20, 20);
    alone->drawAlphaMap(CColor{201, 100, 50, 0}, 10, 10, s_AlphaMap, 14);
    alone->premult(0, 20, 0, 20);
    const Rgba plug = pixelOf(*alone, 11, 9);
    EXPECT_EQ(plug[3], 255);
    EXPECT_EQ(pixelOf(*view->basePicture, 101, 101), plug);
    EXPECT_EQ(pixelOf(*view->basePicture, 301, 141), plug);
    EXPECT_EQ(view->dirtyRect[0], 93);
    EXPECT_EQ(view->dirtyRect[2], 307 + 1);
}

TEST_F(KxCableViewTest, ADraggedCableAloneIsRestampedOverTheOthersAtHalfStrength) {
    KxCableView* view = makeView();
    Cables c(3);
    c.set(0, 50, 40, 350, 40);
    c.set(1, 50, 100, 350, 100);
    c.set(2, 50, 160, 350, 160);
    c.mode = 1.0f;
    c.bind(*view);
    tick(0);
    // Rows count from the top: cable 0 lies near row 161, cable 1 near 101.
    const int full = maxAlpha(*view->basePicture, 0, 400, 150, 170);
    EXPECT_EQ(full, 255);
    EXPECT_EQ(view->dragState, 0);

    // The left button held and one cable moving: 0 -> 1 -> 2 in one update.
    c.ey[1] = 110;
    tick(kLButton);
    EXPECT_EQ(view->dragState, 2);
    EXPECT_EQ(view->draggedCable, 1);
    const int dimmed = maxAlpha(*view->basePicture, 0, 400, 150, 170);
    EXPECT_GT(dimmed, 0);
    EXPECT_LT(dimmed, full);
    EXPECT_EQ(maxAlpha(*view->basePicture, 0, 400, 85, 115), 0);
    EXPECT_EQ(maxAlpha(*view->dragPicture, 0, 400, 85, 115), 255);
    EXPECT_EQ(maxAlpha(*view->dragPicture, 0, 400, 150, 170), 0);

    // It keeps moving: only the drag picture changes.
    const auto base = kxtest::bytesOf(*view->basePicture);
    const auto drag = kxtest::bytesOf(*view->dragPicture);
    c.ey[1] = 120;
    tick(kLButton);
    EXPECT_EQ(view->dragState, 2);
    EXPECT_EQ(kxtest::bytesOf(*view->basePicture), base);
    EXPECT_NE(kxtest::bytesOf(*view->dragPicture), drag);

    // The release brings one full pass.
    tick(0);
    EXPECT_EQ(view->dragState, 0);
    EXPECT_EQ(maxAlpha(*view->basePicture, 0, 400, 150, 170), full);
    EXPECT_EQ(maxAlpha(*view->basePicture, 0, 400, 85, 125), 255);
    const auto released = kxtest::bytesOf(*view->basePicture);
    tick(0);
    EXPECT_EQ(kxtest::bytesOf(*view->basePicture), released);
}

TEST_F(KxCableViewTest, AnotherCableChangingDuringADragBringsFullPasses) {
    KxCableView* view = makeView();
    Cables c(2);
    c.set(0, 50, 40, 350, 40);
    c.set(1, 50, 100, 350, 100);
    c.mode = 1.0f;
    c.bind(*view);
    tick(0);
    c.ey[1] = 110;
    tick(kLButton);
    ASSERT_EQ(view->dragState, 2);
    c.ey[0] = 50;
    tick(kLButton);
    EXPECT_EQ(view->dragState, 0);
    EXPECT_TRUE(view->dragSettled);
    // Picture rows count from the top: the cables lie near rows 160 and 100.
    EXPECT_EQ(maxAlpha(*view->basePicture, 0, 400, 145, 170), 255);
    EXPECT_EQ(maxAlpha(*view->basePicture, 0, 400, 85, 115), 255);
    // Settled: every change is a full pass into the base picture.
    c.ey[1] = 130;
    tick(kLButton);
    EXPECT_EQ(view->dragState, 0);
    EXPECT_EQ(maxAlpha(*view->basePicture, 0, 400, 65, 115), 255);
    EXPECT_EQ(maxAlpha(*view->basePicture, 0, 400, 145, 170), 255);
    // Two cables changing at the start of a press settle it at once.
    tick(0);
    c.ey[0] = 60;
    c.ey[1] = 140;
    tick(kLButton);
    EXPECT_EQ(view->dragState, 0);
    EXPECT_TRUE(view->dragSettled);
}

TEST_F(KxCableViewTest, ClearingAndPremultiplyingStayInsideTheWrittenArea) {
    Cables c(1);
    c.set(0, 150, 80, 250, 100);
    KxCableView* view = shown(c);
    const int x0 = view->dirtyRect[0], y0 = view->dirtyRect[1], x1 = view->dirtyRect[2], y1 = view->dirtyRect[3];
    EXPECT_LT(x0, x1);
    EXPECT_LT(y0, y1);
    // Everything inked lies inside the area.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 400; ++x) {
            if (x < x0 || x >= x1 || y < y0 || y >= y1) {
                ASSERT_EQ(pixelOf(*view->basePicture, x, y)[3], 0) << x << ", " << y;
            }
        }
    // Pixels outside it are neither cleared nor premultiplied by the next pass.
    const Rgba marker{200, 200, 200, 100};
    setPixel(*view->basePicture, 10, 10, marker);
    setPixel(*view->basePicture, 390, 190, marker);
    c.ey[0] = 90;
    rig.idle();
    EXPECT_EQ(pixelOf(*view->basePicture, 10, 10), marker);
    EXPECT_EQ(pixelOf(*view->basePicture, 390, 190), marker);
    // The old cable is gone: only the new one's ink is left.
    Cables fresh(1);
    fresh.set(0, 150, 80, 250, 90);
    KxCableView* other = shown(fresh);
    setPixel(*other->basePicture, 10, 10, marker);
    setPixel(*other->basePicture, 390, 190, marker);
    EXPECT_EQ(kxtest::bytesOf(*view->basePicture), kxtest::bytesOf(*other->basePicture));
}

TEST_F(KxCableViewTest, TheIndexMapNamesTheCableOfACell) {
    KxCableView* view = makeView();
    Cables c(1);
    c.set(0, 100, 100, 300, 100);
    c.bind(*view);
    EXPECT_EQ(view->evaluateIndex(200, 110), -1.0f); // no map
    view->setIndexResolution(10);
    // The cable sags from y 100 at its ends to about 93 (picture row 107) in
    // its middle; the query counts y from the top, evaluateIndex from the bottom.
    float qx = 200, qy = 107, result = 5;
    view->setIndexPtr(&qx, &qy, &result);
    rig.idle();
    EXPECT_EQ(view->evaluateIndex(200, 93), 0.0f);
    // The query is answered before the update renders: from the next one on.
    EXPECT_EQ(result, -1.0f);
    rig.idle();
    EXPECT_EQ(result, 0.0f);
    EXPECT_EQ(view->evaluateIndex(110, 99), 0.0f);
    EXPECT_EQ(view->evaluateIndex(200, 60), -1.0f); // an empty cell
    EXPECT_EQ(view->evaluateIndex(200, 140), -1.0f);
    EXPECT_EQ(view->evaluateIndex(500, 110), -1.0f); // outside
    EXPECT_EQ(view->evaluateIndex(200, 500), -1.0f);
    for (float x : {-5.0f, 401.0f, NAN}) {
        qx = x;
        rig.idle();
        EXPECT_EQ(result, -1.0f) << x;
    }
    view->clearIndexMap();
    EXPECT_EQ(view->evaluateIndex(200, 110), -1.0f);
}

TEST_F(KxCableViewTest, TheDebugOverlayFramesTheQueriedCableInRed) {
    Cables c(2);
    c.set(0, 100, 150, 300, 150);
    c.set(1, 100, 40, 300, 40);
    KxCableView* view = makeView();
    c.bind(*view);
    view->setIndexResolution(20);
    float qx = 200, qy = 55, result = -1; // cable 0 hangs from row 51 to about 60
    view->setIndexPtr(&qx, &qy, &result);
    rig.idle(2);
    ASSERT_EQ(result, 0.0f);
    CDrawContext screen(400, 200);
    view->draw(&screen);
    int red = 0, white = 0;
    for (int col = 0; col < 20; ++col)
        for (int q = 0; q < 10; ++q) {
            const float v = view->indexMap[col][q];
            const CColor corner = screen.getPoint(CPoint(col * 20, q * 20));
            if (v == 0.0f) red += corner == kRedCColor ? 1 : 0;
            if (v == 1.0f) white += corner == kWhiteCColor ? 1 : 0;
            if (v < 0.0f) {
                EXPECT_NE(corner, kRedCColor);
            }
        }
    EXPECT_GT(red, 0);
    EXPECT_GT(white, 0);
}

TEST_F(KxCableViewTest, AStaleMapSteepJumpsAndAMissingQueryStayInsideTheirMemory) {
    KxCableView* view = makeView(CRect(0, 0, 100, 60));
    Cables c(3);
    c.set(0, 30, 0, 60, 1e6f);
    c.set(1, 21, 59, 99, -40);
    c.set(2, 40, NAN, 80, 30);
    c.bind(*view);
    view->setIndexResolution(1);
    rig.idle();
    // A map made for a smaller view.
    view->setViewSize(CRect(0, 0, 300, 200));
    c.set(0, 30, 0, 290, 190);
    c.set(1, 21, 199, 295, 0);
    float qx = 299, qy = 199, *none = nullptr;
    view->setIndexPtr(&qx, &qy, none);
    rig.idle();
    CDrawContext screen(300, 200);
    view->draw(&screen);
    float result = 0;
    view->setIndexPtr(&qx, &qy, &result);
    rig.idle();
    EXPECT_EQ(result, -1.0f);
    EXPECT_EQ(view->evaluateIndex(290, 1), -1.0f);
    view->setIndexResolution(7);
    rig.idle();
    view->draw(&screen);
}

TEST_F(KxCableViewTest, EightCablesWithPlugsMatchTheirGolden) {
    KxCableView* view = makeView(CRect(0, 0, 320, 200));
    Cables c(8);
    const float colours[8][3] = {{230, 60, 60},  {60, 200, 90},  {70, 110, 240}, {240, 200, 40},
                                 {200, 80, 220}, {40, 210, 210}, {250, 140, 30}, {180, 180, 180}};
    for (size_t i = 0; i < 8; ++i) {
        c.r[i] = colours[i][0];
        c.g[i] = colours[i][1];
        c.b[i] = colours[i][2];
    }
    c.set(0, 30, 170, 290, 170);
    c.set(1, 30, 150, 150, 40);
    c.set(2, 150, 40, 290, 120);
    c.set(3, 290, 30, 40, 100);
    // Two cables between the same points, the second spread towards the straight line.
    c.set(4, 60, 30, 260, 110);
    c.set(5, 60, 30, 260, 110);
    c.set(6, 100, 190, 200, 20);
    c.set(7, 250, 150, 280, 150);
    c.bind(*view);
    view->drawPlugs = true;
    rig.idle();
    CDrawContext screen(320, 200);
    screen.setFillColor(CColor{20, 24, 30, 255});
    screen.fillRect(CRect(0, 0, 320, 200));
    view->draw(&screen);
    EXPECT_TRUE(kxtest::matchesGolden(screen.getSurface(), "widgets", "alpha-cable-view-eight-cables",
                                      kxtest::exactWithin(0)));
}

} // namespace
