#include "AppKit.h"
#include "HostParentView.h"
#include "KitScalingFixtures.h"
#include "host/AAXHostInstance.h"
#include "host/AAXHostLinked.h"
#include "host/AAXHostPlugin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

// The host's parent view through the host stand-in: the fake effect's small
// editor (FakeAAXEditor.h) opened on a parent record, drawn into its pixels
// and driven by its queued events when the host wakes the view's timer, in
// process and through the bundle loaded with dlopen (its own copy of the
// platform code).

namespace {

using kxtest::mouseEvent;
using kxtest::ParentRecord;

constexpr std::uint32_t kBackground = 0xFF141E28; // 20, 30, 40
constexpr std::uint32_t kPadGrey = 0xFF808080;
constexpr std::uint32_t kGreen = 0xFF00FF00;
constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kBlue = 0xFF0000FF;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;

class AAXHostView : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        std::string error;
        plugin = GetParam() ? AAXHostPlugin::Load(KX_FAKE_AAX_BUNDLE, &error)
                            : AAXHostPlugin::Create(AAXHostLinkedEntryPoints(), &error);
        ASSERT_TRUE(plugin) << error;
        instance = AAXHostInstance::Create(*plugin, 0, 1, {}, &error);
        ASSERT_TRUE(instance) << error;
    }
    void TearDown() override {
        instance.reset();
        plugin.reset();
    }
    // One wake-up of the view's timer.
    void wake() { ASSERT_EQ(instance->TimerWakeup(), AAX_SUCCESS); }
    std::unique_ptr<AAXHostPlugin> plugin;
    std::unique_ptr<AAXHostInstance> instance;
};

TEST_P(AAXHostView, TheEditorDrawsAtTheBackingScaleSharpAndTheSameElsewhere) {
    ParentRecord one(400, 300, 1.0f), two(400, 300, 2.0f);
    ASSERT_EQ(instance->OpenView(&one.record), AAX_SUCCESS);
    wake();
    EXPECT_GT(one.record.drawCount, 0u);
    EXPECT_EQ(one.pixel(5, 5), kBackground);
    EXPECT_EQ(one.pixel(50, 50), kPadGrey);
    EXPECT_EQ(one.pixel(10, 10), kWhite); // the outline
    EXPECT_EQ(one.pixel(200, 150), kWhite); // the line
    EXPECT_EQ(one.pixel(300, 200), 0xFFFAC800); // the checker's light square
    EXPECT_EQ(one.pixel(301, 200), 0xFF00005A);
    ASSERT_EQ(instance->CloseView(), AAX_SUCCESS);

    ASSERT_EQ(instance->OpenView(&two.record), AAX_SUCCESS);
    wake();
    ASSERT_EQ(two.record.pixelWidth, 800);
    // Every point outside the text is a 2 x 2 block of the point's colour;
    // the text is drawn at the finer resolution, not enlarged.
    const int textLeft = 150, textTop = 100, textRight = 350, textBottom = 130;
    int textDiffers = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            const bool inText = x >= textLeft && x < textRight && y >= textTop && y < textBottom;
            for (int d = 0; d < 4; ++d) {
                const std::uint32_t fine = two.pixel(2 * x + d % 2, 2 * y + d / 2);
                if (inText) textDiffers += fine != one.pixel(x, y);
                else if (fine != one.pixel(x, y)) {
                    ADD_FAILURE() << "point " << x << "," << y << ": " << std::hex << fine << " vs "
                                  << one.pixel(x, y);
                    return;
                }
            }
        }
    EXPECT_GT(textDiffers, 100);
    ASSERT_EQ(instance->CloseView(), AAX_SUCCESS);
}

TEST_P(AAXHostView, ClicksAndControlClicksReachTheEditorThroughTheQueue) {
    ParentRecord parent(400, 300, 2.0f);
    ASSERT_EQ(instance->OpenView(&parent.record), AAX_SUCCESS);
    wake();
    EXPECT_EQ(parent.pixel(100, 100), kPadGrey);
    struct Case {
        int button;
        std::uint32_t modifiers;
        int clicks;
        std::uint32_t colour;
    };
    for (const Case c : {Case{0, 0, 1, kGreen}, Case{0, kKxHostControl, 1, kRed}, Case{0, 0, 1, kGreen},
                         Case{1, 0, 1, kRed}, Case{0, 0, 2, kBlue}}) {
        parent.post(mouseEvent(kKxHostMouseDown, 50, 50, c.button, c.modifiers, c.clicks));
        parent.post(mouseEvent(kKxHostMouseUp, 50, 50, c.button, c.modifiers, c.clicks));
        wake();
        EXPECT_EQ(parent.record.eventCount, 0u);
        EXPECT_EQ(parent.pixel(100, 100), c.colour) << c.button << " " << c.modifiers << " " << c.clicks;
        EXPECT_EQ(parent.pixel(239, 159), c.colour);
        EXPECT_EQ(parent.pixel(240, 160), kBackground);
    }
    // A press outside the pad changes nothing.
    parent.post(mouseEvent(kKxHostMouseDown, 200, 250));
    wake();
    EXPECT_EQ(parent.pixel(100, 100), kBlue);
    ASSERT_EQ(instance->CloseView(), AAX_SUCCESS);
}

TEST_P(AAXHostView, ClosedAndReopenedTheEditorStartsAfreshAndLeavesNothingBehind) {
    kxmac::mainLoopTurn(); // what earlier views left for the next turn
    const long live = kxmac::liveObjects();
    ParentRecord parent(400, 300);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(instance->OpenView(&parent.record), AAX_SUCCESS);
        wake();
        EXPECT_EQ(parent.pixel(50, 50), kPadGrey);
        parent.post(mouseEvent(kKxHostMouseDown, 50, 50));
        wake();
        EXPECT_EQ(parent.pixel(50, 50), kGreen);
        const std::uint32_t draws = parent.record.drawCount;
        ASSERT_EQ(instance->CloseView(), AAX_SUCCESS);
        wake(); // no view: the timer finds nothing to draw
        instance->Idle();
        EXPECT_EQ(parent.record.drawCount, draws);
        std::fill(parent.pixels.begin(), parent.pixels.end(), 0);
    }
    instance->DestroyView();
    // In process the platform objects are ours to count; the bundle's own
    // copy is checked by the leak sanitizer at exit.
    if (!GetParam()) {
        kxmac::mainLoopTurn();
        EXPECT_EQ(kxmac::liveObjects(), live);
        EXPECT_EQ(kxmac::hostParentViewCount(), 0);
    }
}

TEST_P(AAXHostView, ARecordOfAnotherVersionIsRefused) {
    ParentRecord parent(400, 300);
    parent.record.version = KX_HOST_VIEW_VERSION + 1;
    EXPECT_EQ(instance->OpenView(&parent.record), AAX_ERROR_INVALID_ARGUMENT);
    EXPECT_FALSE(instance->ViewOpen());
    instance->Idle();
    EXPECT_EQ(parent.record.drawCount, 0u);
    EXPECT_EQ(parent.pixel(50, 50), 0u);
    parent.record.version = 0;
    EXPECT_EQ(instance->OpenView(&parent.record), AAX_ERROR_INVALID_ARGUMENT);
    // The plug-in side refuses it too: no host view is made on it.
    EXPECT_EQ(kxmac::hostParentView(&parent.record), nullptr);
    parent.record.version = KX_HOST_VIEW_VERSION;
    ASSERT_EQ(instance->OpenView(&parent.record), AAX_SUCCESS);
    wake();
    EXPECT_EQ(parent.pixel(50, 50), kPadGrey);
    ASSERT_EQ(instance->CloseView(), AAX_SUCCESS);
}

// The bundle's copy of the kit keeps its own fonts; unloading it must leave the
// program's fonts, and the libraries' caches behind them, whole.
TEST(AAXHostViewFonts, TextStillDrawsInTheProgramAfterABundleThatDrewTextIsUnloaded) {
    auto drawAndCountText = [](bool bundle) {
        std::string error;
        auto plugin = bundle ? AAXHostPlugin::Load(KX_FAKE_AAX_BUNDLE, &error)
                             : AAXHostPlugin::Create(AAXHostLinkedEntryPoints(), &error);
        EXPECT_TRUE(plugin) << error;
        if (!plugin) return -1;
        auto instance = AAXHostInstance::Create(*plugin, 0, 1, {}, &error);
        EXPECT_TRUE(instance) << error;
        if (!instance) return -1;
        ParentRecord parent(400, 300, 1.0f);
        EXPECT_EQ(instance->OpenView(&parent.record), AAX_SUCCESS);
        EXPECT_EQ(instance->TimerWakeup(), AAX_SUCCESS);
        int lit = 0;
        for (int y = 100; y < 130; ++y)
            for (int x = 150; x < 350; ++x)
                lit += parent.pixel(x, y) != kBackground ? 1 : 0;
        EXPECT_EQ(instance->CloseView(), AAX_SUCCESS);
        return lit;
    };
    const int before = drawAndCountText(false);
    EXPECT_GT(before, 50);
    EXPECT_EQ(drawAndCountText(true), before);
    EXPECT_EQ(drawAndCountText(false), before);
}

INSTANTIATE_TEST_SUITE_P(InProcessAndBundle, AAXHostView, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Bundle") : std::string("InProcess");
                         });

} // namespace
