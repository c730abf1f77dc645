/*
 * Checks what KxLibraryStartup leaves in the process-wide globals: the kit fonts, the named
 * colours, the step editor's clipboards and the two interpolation curves. Each test calls the
 * start-up itself before it reads a global, so the tests can run alone or in another order. The
 * last test also shuts the library down, which sets the fonts and curves it looks at to null, and
 * ends with one more start-up so that later tests in the same process find the globals filled.
 */
#include "CGeometry.h"
#include "CKitGlobals.h"
#include "KxCopyHelper.h"
#include "KxInterPolPointCurve.h"
#include "KxLIB.h"
#include "KxLibraryStartup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

TEST(KxWidgetGlobals, StartUpBuildsTheKitFontsAsTabled) {
    KxLibraryStartup();
    struct Case {
        CFontRef* font;
        const char* face;
        int size;
    } cases[] = {{&gSystemFont, "Lucida Grande", 12},     {&gNormalFontVeryBig, "Helvetica", 18},
                 {&gNormalFontBig, "Helvetica", 14},      {&gNormalFont, "Helvetica", 12},
                 {&gNormalFontSmall, "Helvetica", 11},    {&gNormalFontSmaller, "Helvetica", 10},
                 {&gNormalFontVerySmall, "Helvetica", 9}, {&gSymbolFont, "Helvetica", 12}};
    for (const Case& c : cases) {
        // A font that is missing stops the test here, before the lines below dereference it.
        ASSERT_NE(*c.font, nullptr) << c.face << " " << c.size;
        EXPECT_STREQ((*c.font)->getName(), c.face);
        EXPECT_EQ((*c.font)->getSize(), c.size);
        EXPECT_EQ((*c.font)->getStyle(), 0);
        EXPECT_EQ((*c.font)->getNbReference(), 1);
        // Both requested faces resolve to the same installed family, so the test depends on
        // Liberation Sans being what the font lookup finds.
        EXPECT_EQ((*c.font)->getResolvedFamily(), "Liberation Sans");
    }
}

TEST(KxWidgetGlobals, NamedColoursHoldTheirTabledValues) {
    KxLibraryStartup();
    struct Case {
        const CColor* colour;
        CColor expected;
    } cases[] = {{&kTransparentCColor, {255, 255, 255, 0}}, {&kBlackCColor, {0, 0, 0, 255}},
                 {&kWhiteCColor, {255, 255, 255, 255}},     {&kGreyCColor, {127, 127, 127, 255}},
                 {&kRedCColor, {255, 0, 0, 255}},           {&kGreenCColor, {0, 255, 0, 255}},
                 {&kBlueCColor, {0, 0, 255, 255}},          {&kYellowCColor, {255, 255, 0, 255}},
                 {&kMagentaCColor, {255, 0, 255, 255}},     {&kCyanCColor, {0, 255, 255, 255}},
                 {&kYellowCColor3, {255, 255, 100, 0}},     {&kDarkOrange, {245, 127, 55, 0}},
                 {&kBrightBlue, {69, 196, 220, 0}},         {&kKxYellow, {203, 203, 141, 0}},
                 {&kKxRed, {203, 101, 101, 0}},             {&kKxGreen, {101, 203, 101, 0}},
                 {&kKxBlue, {128, 179, 179, 0}},            {&kKxInvalidColor, {1, 1, 1, 0}}};
    // The message is the row's index, since the rows carry no name.
    for (const Case& c : cases) EXPECT_EQ(*c.colour, c.expected) << &c - cases;
    // A black colour set on a menu counts as set.
    EXPECT_NE(kKxInvalidColor, kBlackCColor);
    EXPECT_EQ(KxLIB::getKxColor(kKxColour0), (CColor{150, 150, 150, 50}));
    EXPECT_EQ(KxLIB::getKxColor(kKxColour13), (CColor{250, 250, 10, 0}));
}

TEST(KxWidgetGlobals, TheStepEditorClipboardsAreSixDistinctHelpers) {
    KxLibraryStartup();
    std::set<KxCopyHelper*> helpers;
    for (auto which : {KxStaticCopyHelper::table, KxStaticCopyHelper::tableDimensional,
                       KxStaticCopyHelper::btnlineDimensional, KxStaticCopyHelper::btnlineTable,
                       KxStaticCopyHelper::listlineDimensional, KxStaticCopyHelper::listlineTable}) {
        // Bound by reference: a copy would have an address of its own, and the set below would
        // count six even if two values shared one helper.
        KxCopyHelper& helper = kxStaticCopyHelper(which);
        EXPECT_TRUE(helper.clones.empty());
        helpers.insert(&helper);
    }
    EXPECT_EQ(helpers.size(), 6u);
}

TEST(KxWidgetGlobals, TheTwoCurvesHoldASineAndASigmoid) {
    KxLibraryStartup();
    ASSERT_NE(curve, nullptr);
    ASSERT_NE(curve2, nullptr);
    // Curves built here with the same initialisers and size serve as the reference, so lookups can
    // be compared exactly, without a tolerance.
    KxInterPolPointCurve sine, sigmoid;
    initInterPolCurveSine(sine, 100);
    initInterPolCurveSigmoid(sigmoid, 100);
    ASSERT_EQ(curve->pointCount, sine.pointCount);
    ASSERT_EQ(curve2->pointCount, sigmoid.pointCount);
    for (float x : {0.0f, 0.25f, 0.5f, 0.9f}) {
        EXPECT_EQ(curve->lookup(x), sine.lookup(x)) << x;
        EXPECT_EQ(curve2->lookup(x), sigmoid.lookup(x)) << x;
    }
    // Guards against both globals holding the same shape.
    EXPECT_NE(curve->lookup(0.25f), curve2->lookup(0.25f));
}

TEST(KxWidgetGlobals, StartUpAndShutdownTwiceLeaveNothingBehind) {
    // The second round shows that a start-up after a shutdown builds the fonts and curves again.
    for (int round = 0; round < 2; ++round) {
        KxLibraryStartup();
        EXPECT_NE(gNormalFont, nullptr);
        EXPECT_NE(curve, nullptr);
        KxLibraryShutdown();
        EXPECT_EQ(gSystemFont, nullptr);
        EXPECT_EQ(gSymbolFont, nullptr);
        EXPECT_EQ(curve, nullptr);
        EXPECT_EQ(curve2, nullptr);
        // The colours keep their values between loads.
        EXPECT_EQ(kKxInvalidColor, (CColor{1, 1, 1, 0}));
    }
    // Without this the fonts and curves would stay null for whatever runs next in this process.
    KxLibraryStartup();
}

} // namespace
