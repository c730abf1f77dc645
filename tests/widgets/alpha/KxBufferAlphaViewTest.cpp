#include "KxAlphaTestKit.h"
#include "KxBufferAlphaView.h"
#include "KxWidgetRig.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace kxtest::alpha;

// A condition that answers from a script and counts the questions.
class ScriptedCondition : public KxCondition {
public:
    ScriptedCondition(int* asked, bool* answer, bool* deleted = nullptr)
        : asked(asked), answer(answer), deleted(deleted) {}
    ~ScriptedCondition() override {
        if (deleted != nullptr) *deleted = true;
    }
    bool isTrue() override {
        ++*asked;
        return *answer;
    }
    int* asked;
    bool* answer;
    bool* deleted;
};

struct ViewRig {
    kxtest::WidgetRig rig{200, 160};
    KxBufferAlphaView* view;
    explicit ViewRig(CRect size) : view(new KxBufferAlphaView(size, &rig.listener, 7, rig.frame.get())) {
        rig.frame->addView(view);
    }
    // The view's graph data, one row position per column and the entry after.
    std::vector<float> data() const {
        return std::vector<float>(view->buffer->internBuffer, view->buffer->internBuffer + view->buffer->width + 1);
    }
};

TEST(KxBufferAlphaView, OneValuePerColumnMapsBipolarValuesAroundTheMiddleRow) {
    ViewRig r(CRect(0, 0, 20, 102));
    std::vector<float> values(20, 0.0f);
    values[1] = 1.0f;
    values[2] = -1.0f;
    values[3] = 0.5f;
    float bipolar = 1.0f, gain = 1.0f;
    r.view->setExternBuffer(values.data(), 20);
    r.view->gainSource = &gain;
    r.view->bipolarSource = &bipolar;
    r.rig.idle();
    ASSERT_TRUE(r.view->hasImage);
    const auto d = r.data();
    EXPECT_EQ(d[0], 50.0f); // the bipolar fill's centre row, H/2 - 1
    EXPECT_EQ(d[1], 100.0f);
    EXPECT_EQ(d[2], 0.0f);
    EXPECT_NEAR(d[3], 75.0f, 1.0f);
    EXPECT_EQ(d[20], d[19]);
    // The line runs through row 50 of the picture.
    EXPECT_GT(pixelOf(*r.view->buffer, 0, 50)[3], 0);
}

TEST(KxBufferAlphaView, OtherCountsAreResampledAcrossTheWidth) {
    ViewRig r(CRect(0, 0, 100, 50));
    float values[] = {0.0f, 1.0f};
    float gain = 1.0f, bipolar = 1.0f; // the bipolar mapping is for one value per column only
    r.view->setExternBuffer(values, 2);
    r.view->gainSource = &gain;
    r.view->bipolarSource = &bipolar;
    r.rig.idle();
    const auto d = r.data();
    EXPECT_EQ(d[0], 0.0f);
    EXPECT_NEAR(d[99], 49.0f * 0.99f, 1e-3f);
    EXPECT_EQ(d[100], d[99]);
    for (int x = 1; x < 100; ++x) EXPECT_NEAR(d[x] - d[x - 1], 0.49f, 1e-3f) << x;
}

TEST(KxBufferAlphaView, GainScalesBeforeTheValuesAreKeptInsideThePicture) {
    const struct {
        float gain;
        bool perColumn;
        float expected; // row of the value 0.8
    } cases[] = {{0.5f, true, 0.4f * 38.0f}, {2.0f, true, 38.0f},  {1.0f, true, 0.8f * 38.0f},
                 {0.5f, false, 0.4f * 39.0f}, {2.0f, false, 39.0f}, {-1.0f, false, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.gain) + (c.perColumn ? " per column" : " resampled"));
        ViewRig r(CRect(0, 0, 10, 40));
        std::vector<float> values(c.perColumn ? 10 : 5, 0.8f);
        float gain = c.gain;
        r.view->setExternBuffer(values.data(), static_cast<unsigned>(values.size()));
        r.view->gainSource = &gain;
        r.view->update(nullptr);
        r.view->transferExternToInternBuffer(); // also when the gain did not change
        EXPECT_NEAR(r.data()[4], c.expected, 1e-4f);
    }
}

TEST(KxBufferAlphaView, ANegativeBipolarSourceTurnsTheBipolarFillIntoTheFillUnder) {
    const struct {
        int fillType;
        float source;
        int expected;
    } cases[] = {{2, -1.0f, 1}, {2, 1.0f, 2}, {1, 0.5f, 2}, {0, -1.0f, 0}, {0, 1.0f, 0}, {2, 0.0f, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.fillType) + " " + std::to_string(c.source));
        ViewRig r(CRect(0, 0, 10, 20));
        r.view->buffer->fillType = c.fillType;
        float bipolar = c.source;
        r.view->bipolarSource = &bipolar;
        r.rig.idle();
        EXPECT_EQ(r.view->buffer->fillType, c.expected);
        EXPECT_EQ(r.view->hasImage, c.source != 0.0f); // 0 is what it had seen
    }
}

TEST(KxBufferAlphaView, WithoutSourcesOrAConditionNothingRenders) {
    ViewRig r(CRect(10, 10, 60, 40));
    std::vector<float> values(50, 0.5f);
    r.view->setExternBuffer(values.data(), 50);
    const CColor before = r.rig.pixel(CPoint(30, 39));
    r.rig.idle(5);
    EXPECT_FALSE(r.view->hasImage);
    EXPECT_EQ(r.rig.pixel(CPoint(30, 39)), before);
    // A condition is asked on every update and renders when it says so.
    int asked = 0;
    bool answer = false;
    r.view->setCondition(new ScriptedCondition(&asked, &answer), true);
    r.rig.idle(3);
    EXPECT_EQ(asked, 3);
    EXPECT_FALSE(r.view->hasImage);
    answer = true;
    r.rig.idle();
    EXPECT_TRUE(r.view->hasImage);
    // An invisible view asks nothing.
    r.view->setVisible(false);
    r.rig.idle(2);
    EXPECT_EQ(asked, 4);
}

TEST(KxBufferAlphaView, ConditionsAreDeletedOnlyWhenOwned) {
    int asked = 0;
    bool answer = false, ownedGone = false, lentGone = false;
    ScriptedCondition lent(&asked, &answer, &lentGone);
    {
        ViewRig r(CRect(0, 0, 10, 10));
        r.view->setCondition(new ScriptedCondition(&asked, &answer, &ownedGone), true);
        r.view->setCondition(&lent, false);
        EXPECT_TRUE(ownedGone);
    }
    EXPECT_FALSE(lentGone);
}

TEST(KxBufferAlphaView, NoAutoDirtyLeavesTheRedrawToTheOwner) {
    for (const bool noAutoDirty : {false, true}) {
        SCOPED_TRACE(noAutoDirty);
        ViewRig r(CRect(0, 0, 30, 20));
        r.rig.idle(); // the frame's first full draw
        float gain = 0.5f;
        std::vector<float> values(30, 1.0f);
        r.view->setExternBuffer(values.data(), 30);
        r.view->gainSource = &gain;
        r.view->noAutoDirty = noAutoDirty;
        r.view->update(nullptr);
        EXPECT_TRUE(r.view->hasImage);
        EXPECT_EQ(r.view->isDirty(), !noAutoDirty);
    }
}

TEST(KxBufferAlphaView, AResizeGivesANewBlackPictureAndTheSameSizeRebuildsNothing) {
    ViewRig r(CRect(0, 0, 30, 20));
    float gain = 0.5f;
    std::vector<float> values(30, 1.0f);
    r.view->setExternBuffer(values.data(), 30);
    r.view->gainSource = &gain;
    r.rig.idle();
    const unsigned char* pixels = r.view->buffer->pixels;
    const auto picture = kxtest::bytesOf(*r.view->buffer);
    // Moved, not resized: the same picture and graph data.
    r.view->setViewSize(CRect(5, 5, 35, 25));
    EXPECT_EQ(r.view->buffer->pixels, pixels);
    EXPECT_EQ(kxtest::bytesOf(*r.view->buffer), picture);
    EXPECT_EQ(r.view->getViewSize(), CRect(5, 5, 35, 25));
    // Resized: opaque black of the new size, zeroed data, the old image flag.
    r.view->setViewSize(CRect(5, 5, 45, 17));
    KxBufferAlpha& b = *r.view->buffer;
    EXPECT_EQ(b.width, 40);
    EXPECT_EQ(b.height, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(pixelOf(b, x, y), (Rgba{0, 0, 0, 255})) << x << "," << y;
    EXPECT_EQ(r.data(), std::vector<float>(41, 0.0f));
    EXPECT_TRUE(r.view->hasImage);
    EXPECT_EQ(r.view->getMouseableArea(), CRect(5, 5, 45, 17));
    // The next rendering fills the new picture (the array now resampled).
    gain = 1.0f;
    r.rig.idle();
    EXPECT_EQ(r.data()[39], 11.0f);
}

TEST(KxBufferAlphaView, FewerThanTwoValuesNeverReadPastTheArray) {
    for (const unsigned count : {1u, 3u}) {
        ViewRig r(CRect(0, 0, 37, 20));
        // Exactly count values on the heap, so that a read past them is caught.
        std::unique_ptr<float[]> values(new float[count]);
        for (unsigned i = 0; i < count; ++i) values[i] = 0.25f * static_cast<float>(i + 1);
        float gain = 2.0f;
        r.view->setExternBuffer(values.get(), count);
        r.view->gainSource = &gain;
        r.rig.idle();
        EXPECT_TRUE(r.view->hasImage);
        if (count == 1) {
            EXPECT_EQ(r.data(), std::vector<float>(38, 0.5f * 19.0f));
        }
    }
    // No array, or an empty one, leaves the data alone.
    ViewRig r(CRect(0, 0, 10, 10));
    r.view->setExternBuffer(nullptr, 5);
    r.view->transferExternToInternBuffer();
    float one = 1.0f;
    r.view->setExternBuffer(&one, 0);
    r.view->transferExternToInternBuffer();
    EXPECT_EQ(r.data(), std::vector<float>(11, 0.0f));
}

// The view at (4, 3) in a white screen of 48 x 36 after rendering a rising,
// dipping curve with the fill under it.
struct Screen {
    ViewRig r{CRect(4, 3, 44, 33)};
    std::vector<float> values;
    float gain = 0.9f;
    Screen() {
        for (int x = 0; x < 40; ++x) values.push_back(0.1f + 0.8f * static_cast<float>(x) / 39.0f * (x % 13 < 9 ? 1.0f : 0.6f));
        KxBufferAlpha& b = *r.view->buffer;
        b.fillType = 1;
        b.setFillColor(CColor{240, 120, 0, 255}, 160);
        r.view->setExternBuffer(values.data(), 40);
        r.view->gainSource = &gain;
        r.view->update(nullptr);
    }
    static std::unique_ptr<CDrawContext> white() {
        auto screen = std::make_unique<CDrawContext>(48, 36);
        screen->setFillColor(CColor{255, 255, 255, 255});
        screen->fillRect(CRect(0, 0, 48, 36));
        return screen;
    }
    static std::vector<unsigned char> bytes(CDrawContext& c) {
        c.flush();
        cairo_surface_t* s = c.getSurface();
        cairo_surface_flush(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        return std::vector<unsigned char>(data, data + cairo_image_surface_get_stride(s) * 36);
    }
};

TEST(KxBufferAlphaView, TheBlitShowsThePicturesFirstRowAtTheBottom) {
    Screen s;
    auto screen = Screen::white();
    s.r.view->draw(screen.get());
    EXPECT_TRUE(kxtest::matchesGolden(screen->getSurface(), "widgets", "alpha-buffer-view-mirrored",
                                      kxtest::exactWithin(0)));
    // Picture row 0 (all fill) is the view's bottom row; its top row is free.
    const CColor bottom = screen->getPoint(CPoint(20, 32)), top = screen->getPoint(CPoint(20, 3));
    EXPECT_NE(bottom, (CColor{255, 255, 255, 255}));
    EXPECT_EQ(top, (CColor{255, 255, 255, 255}));
}

TEST(KxBufferAlphaView, APartialRedrawMirrorsAboutTheViewsMiddle) {
    Screen s;
    auto whole = Screen::white();
    s.r.view->draw(whole.get());
    // Three bands and a corner outside the view redrawn one by one give the same screen.
    auto parts = Screen::white();
    for (const CRect& part : {CRect(0, 0, 48, 10), CRect(10, 10, 30, 21), CRect(0, 10, 10, 21),
                              CRect(30, 10, 48, 21), CRect(0, 21, 48, 36)})
        s.r.view->drawRect(parts.get(), part);
    EXPECT_EQ(Screen::bytes(*parts), Screen::bytes(*whole));
    // Before its first rendering, or invisible, the view draws nothing.
    ViewRig idle(CRect(4, 3, 44, 33));
    auto blank = Screen::white();
    const auto white = Screen::bytes(*blank);
    idle.view->draw(blank.get());
    EXPECT_EQ(Screen::bytes(*blank), white);
    s.r.view->setVisible(false);
    s.r.view->draw(blank.get());
    EXPECT_EQ(Screen::bytes(*blank), white);
}

TEST(KxBufferAlphaView, TheViewTakesNoMouseInput) {
    ViewRig r(CRect(10, 10, 60, 40));
    EXPECT_FALSE(r.view->getMouseEnabled());
    EXPECT_EQ(r.rig.press(CPoint(20, 20)), kMouseEventNotHandled);
    r.rig.release(CPoint(20, 20));
    EXPECT_EQ(r.rig.listener.count("changed"), 0);
}

} // namespace
