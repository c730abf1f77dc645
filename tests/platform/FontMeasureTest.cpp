/*
 * Checks how a font's requested name relates to the family it resolves to, and that measured
 * widths follow the text and the size.
 */
#include "CDrawContext.h"
#include "CFontDesc.h"

#include <gtest/gtest.h>

TEST(FontMeasure, ArialAndHelveticaResolveToLiberationSans) {
    CFontDesc arial("Arial", 12, 0), helvetica("Helvetica", 12, kBoldFace);
    EXPECT_EQ(arial.getResolvedFamily(), "Liberation Sans");
    EXPECT_EQ(helvetica.getResolvedFamily(), "Liberation Sans");
    EXPECT_STREQ(arial.getName(), "Arial");
    EXPECT_EQ(arial.getSize(), 12);
}

TEST(FontMeasure, StringWidthGrowsWithTextAndSize) {
    CDrawContext ctx;
    CFontDesc* font = new CFontDesc("Arial", 12, 0);
    ctx.setFont(font);
    // Drops the test's own reference, so the measurements below rely on the one the context holds.
    font->forget();
    EXPECT_EQ(ctx.getStringWidth(""), 0);
    EXPECT_EQ(ctx.getStringWidth(nullptr), 0);
    const CCoord w = ctx.getStringWidth("Hello");
    EXPECT_GT(w, 20.0);
    EXPECT_LT(w, 40.0);
    EXPECT_NEAR(ctx.getStringWidth("HelloHello"), 2 * w, 1e-6);
    EXPECT_LT(ctx.getStringWidth("iiii"), ctx.getStringWidth("MMMM"));
    // Doubles 12 to 24, hence twice the width.
    ctx.setFont(ctx.getFont(), 24);
    EXPECT_NEAR(ctx.getStringWidth("Hello"), 2 * w, 1e-6);
    EXPECT_EQ(ctx.getFontSize(), 24);
}
