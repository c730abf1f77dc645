/*
 * Checks the system version Gestalt reports by default, within a scope that overrides it and after
 * that scope, and that failed calls leave the response untouched.
 */
#include "Gestalt.h"

#include <gtest/gtest.h>

namespace {

TEST(MacGestalt, ASystemOf10_7IsReportedUntilATestSetsAnother) {
    SInt32 v = 0;
    ASSERT_EQ(Gestalt(gestaltSystemVersion, &v), noErr);
    EXPECT_EQ(v, 0x1070);
    {
        // Hex digits spell the version: 0x1068 is 10.6.8. The override ends with this block.
        kxmac::SystemVersionScope older(0x1068);
        ASSERT_EQ(Gestalt(gestaltSystemVersion, &v), noErr);
        EXPECT_EQ(v, 0x1068);
    }
    ASSERT_EQ(Gestalt(gestaltSystemVersion, &v), noErr);
    EXPECT_EQ(v, 0x1070);
}

TEST(MacGestalt, AnUnknownSelectorOrANullResponseWritesNothing) {
    SInt32 v = 77;
    EXPECT_EQ(Gestalt(0x71717171u, &v), gestaltUndefSelectorErr);
    EXPECT_EQ(v, 77);
    EXPECT_EQ(Gestalt(gestaltSystemVersion, nullptr), gestaltUndefSelectorErr);
}

} // namespace
