// What the envelope editor draws for four flag sets: the bare outline with its
// cursor, the filled curve over a grid, the side bar with its toggles and
// sustain markers, and the info and zoom bars. The graph is compared exactly;
// where labels are drawn the whole picture is compared by its mean difference.
#include "KxFlexEnvelopeTestKit.h"
#include "KxFlexEnvelopeView.h"
#include "KxWidgetRig.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <string>

namespace {

class FlexEnvelopeDrawTest : public ::testing::Test {
protected:
    void show(std::uint32_t flags) {
        envelope.flags = flags;
        envelope.cursorPosition = 1200;
        CRect r(0, 0, 320, 160);
        view = new KxFlexEnvelopeView(r, &rig.listener, 7, rig.frame.get());
        rig.frame->addView(view);
        view->setEnvelope(&envelope);
        rig.frame->CFrame::redrawAll();
        rig.frame->updateWindow();
    }
    cairo_surface_t* picture() { return rig.frame->getBackBuffer()->getSurface(); }
    CColor at(long x, long y) { return rig.pixel(CPoint(x, y)); }

    kxtest::WidgetRig rig{320, 160};
    kxtest::EnvelopeContext context;
    KxFlexEnvelope envelope{context.info};
    KxFlexEnvelopeView* view = nullptr;
    float beat = 60.0f; // grid step 240, full range 7680
};

TEST_F(FlexEnvelopeDrawTest, OutlineWithCursor) {
    show(0);
    // Graph (4, 4, 316, 156): nothing under the curve is filled.
    EXPECT_TRUE(at(60, 140) == at(250, 60));
    EXPECT_TRUE(kxtest::matchesGolden(picture(), "widgets", "flex-envelope-outline", kxtest::exactWithin(0)));
}

TEST_F(FlexEnvelopeDrawTest, FilledCurveOverTheGrid) {
    envelope.beatLength = &beat;
    show(kFlexFilled | kFlexGrid);
    EXPECT_GT(view->pos2pix(240), view->graphRect.left);
    EXPECT_FALSE(at(60, 140) == at(250, 60)); // under the curve is filled
    EXPECT_TRUE(kxtest::matchesGolden(picture(), "widgets", "flex-envelope-filled-grid", kxtest::exactWithin(0)));
}

TEST_F(FlexEnvelopeDrawTest, SideBarWithTogglesAndSustainMarkers) {
    envelope.beatLength = &beat;
    show(kFlexSideBar | kFlexGrid | kFlexSustain | kFlexRelease | kFlexSync);
    const CRect graph = view->graphRect;
    EXPECT_TRUE(kxtest::matchesGolden(picture(), "widgets", "flex-envelope-side-bar",
                                      kxtest::fewPixelsDiffer(0, 0.0, CRect(graph.left - 1, 0, 320, 160))));
    EXPECT_TRUE(kxtest::matchesGolden(picture(), "widgets", "flex-envelope-side-bar", kxtest::meanBelow(0.5)));
}

TEST_F(FlexEnvelopeDrawTest, InfoAndZoomBarsWithACentredEnd) {
    show(kFlexInfoBar | kFlexZoomBar | kFlexCentredEnd);
    envelope.setValueRelativ(3, 0.0f);
    rig.click(CPoint(view->pos2pix(1600), view->val2pix(0.6f))); // the displays show point 2
    rig.frame->CFrame::redrawAll();
    rig.frame->updateWindow();
    const CRect graph = view->graphRect;
    EXPECT_TRUE(kxtest::matchesGolden(picture(), "widgets", "flex-envelope-info-zoom",
                                      kxtest::fewPixelsDiffer(0, 0.0, CRect(0, graph.top - 1, 320, 160))));
    EXPECT_TRUE(kxtest::matchesGolden(picture(), "widgets", "flex-envelope-info-zoom", kxtest::meanBelow(0.5)));
}

TEST_F(FlexEnvelopeDrawTest, TheKeptPictureDrawsTheSameAsANewOne) {
    envelope.beatLength = &beat;
    show(kFlexSideBar | kFlexGrid | kFlexInfoBar | kFlexZoomBar);
    const auto drawn = [this] {
        CDrawContext screen(320, 160);
        view->draw(&screen);
        cairo_surface_flush(screen.getSurface());
        const unsigned char* data = cairo_image_surface_get_data(screen.getSurface());
        return std::string(reinterpret_cast<const char*>(data),
                           static_cast<size_t>(cairo_image_surface_get_stride(screen.getSurface())) * 160);
    };
    const std::string first = drawn();
    envelope.mirror();
    EXPECT_NE(drawn(), first);
    envelope.mirror();
    EXPECT_EQ(drawn(), first);
}

} // namespace
