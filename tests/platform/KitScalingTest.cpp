/*
 * Exercises KxResizeHelper first on its own, then through a DesignEditor opened on a ParentRecord.
 * The helper tests set the conditions, give the original size and read back factor, size, label
 * and stored value. The editor tests send keys through the frame or call setScaleFactor(), then
 * look at the sizes, the calls the fake host logged and the platform view's place in the view
 * tree. ScalingTest supplies a roomy screen and an agreeing host, so a test changes only the
 * condition it is about.
 */
#include "KitScalingFixtures.h"
#include "KxCocoaGlue.h"
#include "KxCocoaViewZelvatrem.h"

#include <gtest/gtest.h>

// The editor's scale state: start factor from the preferences and the screen,
// labels, the factor list, the zoom keys, the host's window sizing and the
// host view rebuilt when the editor crosses between unscaled and scaled.

namespace {

using kxtest::DesignEditor;
using kxtest::ScalingTest;

// One row of the start table. The label is relative to the default scale while the stored value is
// relative to the design size: 1600 wide with 75 stored gives 1200 pixels, labelled 150 % because
// the default is 0.5. The key ends in the default scale's whole part, 1 for 1.0 and 0 for 0.5.
struct StartCase {
    const char* name;
    int screenWidth, screenHeight; // 0: no main screen
    int width, height;
    int stored;                    // "resizefactor%d", 0: absent
    int force, noresize;
    bool zoom;
    int scaledWidth, scaledHeight;
    float defaultScale;
    const char* label;
    const char* key;
    int written; // the key's value afterwards, -1: absent
};

// Widths above 1500 start at half size. A stored 150 needs 1155 x 787, so 1024 x 768 turns it down
// unless forced, and the 100 applied instead is written back. With noresize or zoom off the size
// stays at 100 % and the preferences are left alone: a stored 150 survives and a missing key stays
// missing. Sizes are cut, not rounded: 525 x 1.5 = 787.5 gives 787.
TEST_F(ScalingTest, TheStartFactorFollowsThePreferencesTheScreenAndTheSwitches) {
    const StartCase cases[] = {
        {"fresh", 1920, 1080, 770, 525, 0, 0, 0, true, 770, 525, 1.0f, "100 %", "resizefactor1", 100},
        {"stored 150", 1920, 1080, 770, 525, 150, 0, 0, true, 1155, 787, 1.0f, "150 %", "resizefactor1", 150},
        {"150 on a small screen", 1024, 768, 770, 525, 150, 0, 0, true, 770, 525, 1.0f, "100 %", "resizefactor1", 100},
        {"150 forced", 1024, 768, 770, 525, 150, 1, 0, true, 1155, 787, 1.0f, "150 %", "resizefactor1", 150},
        {"150 without a screen", 0, 0, 770, 525, 150, 0, 0, true, 1155, 787, 1.0f, "150 %", "resizefactor1", 150},
        {"200 without a screen", 0, 0, 770, 525, 200, 0, 0, true, 770, 525, 1.0f, "100 %", "resizefactor1", 100},
        {"wide fresh", 1920, 1080, 1600, 900, 0, 0, 0, true, 800, 450, 0.5f, "100 %", "resizefactor0", 50},
        {"wide stored 50", 1920, 1080, 1600, 900, 50, 0, 0, true, 800, 450, 0.5f, "100 %", "resizefactor0", 50},
        {"wide stored 75", 1920, 1080, 1600, 900, 75, 0, 0, true, 1200, 675, 0.5f, "150 %", "resizefactor0", 75},
        {"1501 is wide", 1920, 1080, 1501, 100, 0, 0, 0, true, 750, 50, 0.5f, "100 %", "resizefactor0", 50},
        {"1500 is not", 1920, 1080, 1500, 100, 0, 0, 0, true, 1500, 100, 1.0f, "100 %", "resizefactor1", 100},
        {"noresize", 1920, 1080, 770, 525, 150, 0, 1, true, 770, 525, 1.0f, "100 %", "resizefactor1", 150},
        {"noresize fresh", 1920, 1080, 770, 525, 0, 0, 1, true, 770, 525, 1.0f, "100 %", "resizefactor1", -1},
        {"zoom off", 1920, 1080, 770, 525, 150, 0, 0, false, 770, 525, 1.0f, "100 %", "resizefactor1", 150},
        {"zoom off fresh", 1920, 1080, 770, 525, 0, 0, 0, false, 770, 525, 1.0f, "100 %", "resizefactor1", -1},
        // A stored factor outside the list is not applied, even forced.
        {"stored 137 forced", 1920, 1080, 770, 525, 137, 1, 0, true, 770, 525, 1.0f, "100 %", "resizefactor1", 100},
        {"stored 9000 forced", 1024, 768, 770, 525, 9000, 1, 0, true, 770, 525, 1.0f, "100 %", "resizefactor1", 100},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A home per row keeps the factor written by one row from becoming the stored factor of
        // the next.
        kxtest::TempHome home;
        if (c.screenWidth == 0) kxmac::setNoMainScreen();
        else kxmac::setMainScreenSize(c.screenWidth, c.screenHeight);
        // Zero leaves the key absent. The stores come before setOriginalWidthHeight(), which takes
        // the preferences into account.
        if (c.stored != 0) kxtest::storePreference(c.key, c.stored);
        if (c.force != 0) kxtest::storePreference("forceresize", c.force);
        if (c.noresize != 0) kxtest::storePreference("noresize", c.noresize);
        VSTGUI::KxResizeHelper rh;
        rh.zoomEnabled = c.zoom;
        rh.setOriginalWidthHeight(c.width, c.height);
        EXPECT_EQ(rh.unscaledWidth, c.width);
        EXPECT_EQ(rh.scaledWidth, c.scaledWidth);
        EXPECT_EQ(rh.scaledHeight, c.scaledHeight);
        EXPECT_EQ(rh.getDefaultScaleFactor(), c.zoom && c.noresize == 0 ? c.defaultScale : 1.0f);
        EXPECT_EQ(rh.currentFactorString, c.label);
        // Absence is checked apart, because preference() has no way to report a missing key.
        if (c.written < 0) EXPECT_FALSE(kxtest::hasPreference(c.key));
        else EXPECT_EQ(kxtest::preference(c.key), c.written);
    }
}

TEST_F(ScalingTest, LabelsAreComputedInSinglePrecision) {
    VSTGUI::KxResizeHelper rh;
    // 1.3f lies just below 1.3. Multiplied by 100 in float it rounds up to 130, and the cut to int
    // then keeps the expected "130 %".
    EXPECT_EQ(rh.factorStrings, (std::vector<std::string>{"90 %", "100 %", "110 %", "120 %", "130 %", "140 %",
                                                          "150 %", "160 %", "170 %", "180 %", "190 %", "200 %"}));
    // In double precision 1.3f x 100 would give 129.
    EXPECT_EQ(static_cast<int>(static_cast<double>(1.3f) * 100.0), 129);
    EXPECT_EQ(rh.currentFactorString, "100 %");
    EXPECT_EQ(rh.getStringForIndex(11), "200 %");
    // Index 12 is one past the twelve entries. It yields "0%", without the space of the real
    // labels, and a factor of 0.0.
    EXPECT_EQ(rh.getStringForIndex(12), "0%");
    EXPECT_EQ(rh.getFactorScaleforIndex(2), 1.1f);
    EXPECT_EQ(rh.getFactorScaleforIndex(12), 0.0f);
    EXPECT_EQ(rh.getStringVec(), (std::vector<std::string>{"", "Not Supported", ""}));
}

// The result is the factor whose scaled width is less than the tolerance away, or 0.0 if there is
// none. With 770 and a tolerance of 20, width 789 is 19 off and matches 1.0, while 790 is exactly
// 20 off and does not.
TEST_F(ScalingTest, WidthsMatchAFactorOnlyStrictlyWithinTheTolerance) {
    VSTGUI::KxResizeHelper rh;
    rh.setOriginalWidthHeight(770, 525);
    EXPECT_EQ(rh.getFactorForWidth(847, 20), 1.1f);
    EXPECT_EQ(rh.getFactorForWidth(790, 20), 0.0f);
    EXPECT_EQ(rh.getFactorForWidth(789, 20), 1.0f);
    EXPECT_EQ(rh.getFactorForWidth(1540, 1), 2.0f);
    EXPECT_EQ(rh.getFactorForWidth(5000, 20), 0.0f);
}

TEST_F(ScalingTest, NearestIndexAndNeighboursWalkTheList) {
    VSTGUI::KxResizeHelper rh;
    rh.zoomEnabled = true;
    rh.setOriginalWidthHeight(770, 525);
    // The list starts at 0.9, so 1.0 has index 1.
    EXPECT_EQ(rh.getCurrentScaleIndex(), 1);
    // scaleUpDown() only returns the neighbour and does not apply it: after answering 1.1 it still
    // answers 0.9 for the step down. Past either end it returns 0.0, a value setScaleFactor()
    // ignores.
    EXPECT_EQ(rh.scaleUpDown(true), 1.1f);
    EXPECT_EQ(rh.scaleUpDown(false), 0.9f);
    rh.setScaleFactor(2.0f);
    EXPECT_EQ(rh.getCurrentScaleIndex(), 11);
    EXPECT_EQ(rh.scaleUpDown(true), 0.0f);
    rh.setScaleFactor(0.9f);
    EXPECT_EQ(rh.scaleUpDown(false), 0.0f);
    EXPECT_EQ(rh.scaledWidth, 693);
    // Ties keep the earlier entry.
    std::vector<float> two{1.0f, 1.2f};
    // The custom list replaces the twelve standard factors. The 1.1 set next is not in it but is
    // still applied, and the index falls to the nearest entry.
    rh.setCustomResize(two);
    rh.setScaleFactor(1.1f);
    EXPECT_EQ(rh.getCurrentScaleIndex(), 0);
    // 0.0 and a missing size are ignored.
    rh.setScaleFactor(0.0f);
    EXPECT_EQ(rh.scaleFactor, 1.1f);
    VSTGUI::KxResizeHelper none;
    none.zoomEnabled = true;
    none.setScaleFactor(1.5f);
    EXPECT_EQ(none.scaleFactor, 1.0f);
}

// With no factors the current index is 0 although there is no entry 0. Both steps return 0.0, so
// the zoom keys count as handled but leave the width at 770.
TEST_F(ScalingTest, AnEmptyListChangesNothing) {
    DesignEditor* ed = makeEditor(true);
    std::vector<float> none;
    ed->resizeHelper.setCustomResize(none);
    EXPECT_TRUE(ed->resizeHelper.factorStrings.empty());
    EXPECT_EQ(ed->resizeHelper.getCurrentScaleIndex(), 0);
    EXPECT_EQ(ed->resizeHelper.scaleUpDown(true), 0.0f);
    EXPECT_EQ(ed->resizeHelper.scaleUpDown(false), 0.0f);
    EXPECT_EQ(ed->resizeHelper.getStringForIndex(0), "0%");
    kxtest::ParentRecord parent(770, 525);
    ed->open(&parent.record, nullptr);
    for (unsigned char virt : {VKEY_ADD, VKEY_SUBTRACT}) {
        VstKeyCode key{0, virt, MODIFIER_CONTROL};
        EXPECT_EQ(ed->getFrame()->onKeyDown(key), 1);
    }
    EXPECT_EQ(ed->resizeHelper.scaledWidth, 770);
    // Setting a factor renews the label, which now comes from the empty list.
    ed->setScaleFactor(1.0f, false);
    EXPECT_EQ(ed->resizeHelper.currentFactorString, "0%");
}

// The sizes follow 770 x factor: 847 at 1.1, 1540 at 2.0, 693 at 0.9. A zoom key returns 1 even
// when there is no further step, so it goes no further as an ordinary key.
TEST_F(ScalingTest, ZoomKeysStepThroughTheListAndAreHandledAtItsEnds) {
    DesignEditor* ed = makeEditor(true);
    kxtest::ParentRecord parent(770, 525);
    ed->open(&parent.record, nullptr);
    CFrame* frame = ed->getFrame();
    VstKeyCode plus{0, VKEY_ADD, MODIFIER_CONTROL}, minus{0, VKEY_SUBTRACT, MODIFIER_CONTROL};
    EXPECT_EQ(frame->onKeyDown(plus), 1);
    EXPECT_EQ(ed->resizeHelper.scaledWidth, 847);
    EXPECT_EQ(ed->rect.right, 847);
    ed->setScaleFactor(2.0f, false);
    EXPECT_EQ(ed->resizeHelper.scaledWidth, 1540);
    EXPECT_EQ(frame->onKeyDown(plus), 1); // at the end: handled, unchanged
    EXPECT_EQ(ed->resizeHelper.scaledWidth, 1540);
    ed->setScaleFactor(0.9f, false);
    EXPECT_EQ(frame->onKeyDown(minus), 1);
    EXPECT_EQ(ed->resizeHelper.scaledWidth, 693);
    EXPECT_EQ(frame->onKeyDown(plus), 1);
    EXPECT_EQ(ed->resizeHelper.scaledWidth, 770);
    // Only exactly Control: with Shift too the key is the kit's.
    VstKeyCode shifted{0, VKEY_ADD, MODIFIER_CONTROL | MODIFIER_SHIFT};
    EXPECT_EQ(frame->onKeyDown(shifted), -1);
    EXPECT_EQ(ed->resizeHelper.scaledWidth, 770);
    // A factor that does not fit on the screen is refused quietly.
    kxmac::setMainScreenSize(1024, 768);
    ed->setScaleFactor(1.5f, false);
    EXPECT_EQ(ed->resizeHelper.scaledWidth, 770);
    // The second argument forces the factor past the screen check that just refused 1155 x 787 on
    // 1024 x 768.
    ed->setScaleFactor(1.5f, true);
    EXPECT_EQ(ed->resizeHelper.scaledWidth, 1155);
}

TEST_F(ScalingTest, ControlZeroWithScalingOffStillAsksTheHostToSizeTheWindow) {
    DesignEditor* ed = makeEditor(false);
    kxtest::ParentRecord parent(770, 525);
    ed->open(&parent.record, nullptr);
    // Drops the calls logged while opening, so both counts below start at zero.
    host.clear();
    // Control and zero can arrive as the numeric pad's virtual key or as a plain character without
    // one; both have to work.
    for (VstKeyCode key : {VstKeyCode{0, VKEY_NUMPAD0, MODIFIER_CONTROL}, VstKeyCode{'0', 0, MODIFIER_CONTROL}}) {
        const size_t before = sizeWindowQuestions();
        EXPECT_EQ(ed->getFrame()->onKeyDown(key), 1);
        EXPECT_EQ(sizeWindowQuestions(), before + 1);
        // Each press makes one question and one sizing call, so the question count taken before
        // the press serves for both: 0 to 1, then 1 to 2.
        EXPECT_EQ(host.count(audioMasterSizeWindow), before + 1);
        EXPECT_EQ(ed->rect.right, 770);
        EXPECT_EQ(ed->rect.bottom, 525);
    }
    // With scaling off + and - are not zoom keys.
    VstKeyCode plus{0, VKEY_ADD, MODIFIER_CONTROL};
    EXPECT_EQ(ed->getFrame()->onKeyDown(plus), -1);
    EXPECT_FALSE(kxtest::hasPreference("resizefactor1"));
}

// The host starts refusing only after the editor is open. A factor of 1.5 would fit the screen, so
// the refusal alone sends the editor back to 1.0, and 100 rather than 150 stays stored.
TEST_F(ScalingTest, AHostRefusingTheWindowSizeDropsTheEditorToOne) {
    DesignEditor* ed = makeEditor(true);
    kxtest::ParentRecord parent(770, 525);
    ed->open(&parent.record, nullptr);
    host.setAnswer(audioMasterSizeWindow, 0);
    ed->setScaleFactor(1.5f, false);
    EXPECT_EQ(ed->resizeHelper.scaleFactor, 1.0f);
    EXPECT_EQ(ed->rect.right, 770);
    EXPECT_EQ(ed->rect.bottom, 525);
    EXPECT_EQ(kxtest::preference("resizefactor1"), 100);
    // Back at 1.0 the view sits in the parent again, unwrapped.
    auto* view = static_cast<NSView*>(ed->getFrame()->getPlatformView());
    EXPECT_EQ(view->superview(), kxmac::hostParentView(&parent.record));
}

// Only the change between exactly 1.0 and another factor replaces the platform view. Going from
// 1.1 to 1.2 keeps it, 0.9 counts as scaled although it is smaller, and repeating 0.9 does nothing
// to it.
TEST_F(ScalingTest, TheHostViewIsRebuiltExactlyWhenCrossingBetweenUnscaledAndScaled) {
    DesignEditor* ed = makeEditor(true);
    kxtest::ParentRecord parent(770, 525);
    ed->open(&parent.record, nullptr);
    NSView* hostParent = kxmac::hostParentView(&parent.record);
    struct Step {
        float factor;
        bool rebuilt;
        bool inScrollView;
        int width;
    };
    const Step steps[] = {{1.0f, false, false, 770}, {1.1f, true, true, 847}, {1.2f, false, true, 924},
                          {2.0f, false, true, 1540}, {1.0f, true, false, 770}, {0.9f, true, true, 693},
                          {0.9f, false, true, 693}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.factor);
        void* before = ed->getFrame()->getPlatformView();
        ed->setScaleFactor(s.factor, false);
        auto* view = static_cast<KxCocoaViewZelvatrem*>(ed->getFrame()->getPlatformView());
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view != before, s.rebuilt);
        EXPECT_EQ(view->getVstFrame(), ed->getFrame());
        // The view keeps its design size at every factor; the scroll view around it takes the
        // scaled size and magnifies.
        EXPECT_TRUE(NSEqualRects(view->frame(), NSMakeRect(0, 0, 770, 525)));
        if (s.inScrollView) {
            // The direct superview is the scroll view's clip view, hence the two steps up.
            auto* scroll = dynamic_cast<NSScrollView*>(view->superview()->superview());
            ASSERT_NE(scroll, nullptr);
            EXPECT_EQ(scroll->superview(), hostParent);
            EXPECT_EQ(scroll->documentView(), view);
            EXPECT_TRUE(NSEqualRects(scroll->frame(), NSMakeRect(0, 0, s.width, ed->resizeHelper.scaledHeight)));
            EXPECT_FLOAT_EQ(scroll->magnification(), s.factor);
            EXPECT_DOUBLE_EQ(view->scaleInWindow(), s.factor);
        } else {
            EXPECT_EQ(view->superview(), hostParent);
        }
        // A rebuild has to take the old view or scroll view out of the parent, or a second subview
        // would remain.
        EXPECT_EQ(hostParent->subviews().size(), 1u);
    }
    ed->close();
    EXPECT_EQ(kxmac::hostParentViewCount(), 0);
}

} // namespace
