// The two-axis scroll pad: drags move the first pair, the right button the
// second pair under its caps, a hidden pad takes no press, and its box.
#include "KxScrollXY.h"
#include "KxWidgetRig.h"

#include <gtest/gtest.h>

namespace {

struct Floats {
    float x = 0.0f;
    float y = 0.0f;
    float x2 = 0.0f;
    float y2 = 0.0f;
};

class KxScrollXYTest : public ::testing::Test {
protected:
    // The pad works on the fixture's floats themselves, not on copies: a test may set f after this
    // call and the pad starts from the new values. So f must stay in place while a pad is in use.
    KxScrollXY* addPad() {
        auto* pad = new KxScrollXY(CRect(20, 20, 40, 32), &rig.listener, 2, rig.frame.get(), f.x, f.y, f.x2, f.y2);
        rig.frame->addView(pad);
        return pad;
    }
    kxtest::WidgetRig rig{200, 200};
    Floats f;
};

TEST_F(KxScrollXYTest, DragsMoveTheFirstPairFromThePressPointAndReportEveryMove)
{
    addPad();
    // 200 pixels of travel span the whole range, so 100 / 200 gives 0.5 and 20 / 200 gives 0.1.
    rig.drag(CPoint(30, 25), {CPoint(80, 25), CPoint(130, 45)});
    EXPECT_FLOAT_EQ(f.x, 0.5f) << "100 pixels right";
    EXPECT_FLOAT_EQ(f.y, 0.1f) << "20 pixels down";
    EXPECT_EQ(f.x2, 0.0f);
    EXPECT_EQ(f.y2, 0.0f);
    EXPECT_EQ(rig.listener.count("changed"), 2);
}

TEST_F(KxScrollXYTest, ValuesStopAtTheEndsAndTheListenerIsStillTold)
{
    addPad();
    f.x = 0.9f;
    f.y = 0.05f;
    // Unclamped, x would reach 0.9 + 1000 / 200 = 5.9 and y 0.05 - 1000 / 200 = -4.95.
    rig.drag(CPoint(30, 25), {CPoint(1030, -975)});
    EXPECT_EQ(f.x, 1.0f);
    EXPECT_EQ(f.y, 0.0f);
    EXPECT_EQ(rig.listener.count("changed"), 1);
}

TEST_F(KxScrollXYTest, TheRightButtonMovesTheSecondPairUnderItsLimits)
{
    struct Case {
        float x2Limit;
        float y2Limit;
        float x2;
        float y2;
    };
    for (const Case c : {Case{1.0f, 1.0f, 0.8f, 0.3f}, Case{0.5f, 1.0f, 0.5f, 0.3f}, Case{1.0f, 0.2f, 0.8f, 0.2f}}) {
        f = Floats{};
        KxScrollXY* pad = addPad();
        pad->x2Limit = c.x2Limit;
        pad->y2Limit = c.y2Limit;
        // The travel is 160 / 200 = 0.8 and 60 / 200 = 0.3; a cap of 0.5 or 0.2 holds its own axis
        // and leaves the other alone.
        rig.drag(CPoint(30, 25), {CPoint(190, 85)}, kRButton);
        EXPECT_FLOAT_EQ(f.x2, c.x2) << c.x2Limit;
        EXPECT_FLOAT_EQ(f.y2, c.y2) << c.y2Limit;
        EXPECT_EQ(f.x, 0.0f);
        EXPECT_EQ(f.y, 0.0f);
        // The next case adds its pad on the same spot, so this one has to go or two pads would lie
        // under the press.
        rig.frame->removeView(pad);
    }
}

TEST_F(KxScrollXYTest, AHiddenPadOrAPressOutsideTakesNoPress)
{
    KxScrollXY* pad = addPad();
    // One pixel right of the box, whose right edge is x = 40.
    CPoint outside(41, 25);
    EXPECT_EQ(pad->onMouseDown(outside, kLButton, 0), kMouseEventNotHandled);
    pad->setVisible(false);
    CPoint inside(30, 25);
    EXPECT_EQ(pad->onMouseDown(inside, kLButton, 0), kMouseEventNotHandled);
    rig.drag(CPoint(30, 25), {CPoint(80, 25)});
    EXPECT_EQ(f.x, 0.0f);
    EXPECT_EQ(rig.listener.count("changed"), 0);
}

TEST_F(KxScrollXYTest, ItsBoxIsFilledInTheSecondColourInsideAFrameOfTheFirst)
{
    KxScrollXY* pad = addPad();
    const CColor first{200, 30, 30, 255};
    const CColor second{30, 30, 200, 255};
    pad->backColor = first;
    pad->fontColor = second;
    CDrawContext ctx(60, 60);
    ctx.setFillColor(kWhiteCColor);
    ctx.fillRect(CRect(0, 0, 60, 60));
    pad->draw(&ctx);
    // The left and top edges show the frame colour while (21, 21) is already fill, so the frame is
    // one pixel thick there.
    EXPECT_EQ(ctx.getPoint(CPoint(20, 26)), first);
    EXPECT_EQ(ctx.getPoint(CPoint(30, 20)), first);
    EXPECT_EQ(ctx.getPoint(CPoint(21, 21)), second);
    EXPECT_EQ(ctx.getPoint(CPoint(38, 30)), second);
    EXPECT_EQ(ctx.getPoint(CPoint(45, 26)), kWhiteCColor);
}

} // namespace
