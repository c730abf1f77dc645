// The step-table editor's drawing: bar geometry, bipolar bars, the polyline
// window, tempo grid, labels, loop strip, position line and the pixel graph,
// and goldens of the product's four table kinds.
#include "KxDrawingFixtures.h"
#include "KxGoldenImage.h"
#include "CKitGlobals.h"
#include "KxLibraryStartup.h"
#include "KxTableViewFixtures.h"
#include "KxTableXY.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using kxtest::TableViewRig;

namespace {

// Renders a step table off screen and compares the pixels with what its values, flags and size
// should give. A test builds a rig, writes steps and style bits into the table, calls draw() and
// reads back single pixels, runs of colour or a whole golden picture. The style bits live in the
// table's own flag word, so they must be set before the draw. Many expected columns rest on 576
// pixels over 32 steps, which is 18 pixels a step. Bitmaps and the glide value are lent to the
// view as bare pointers and taken back before a test ends.
constexpr unsigned kEditable = 0x20000;

// One bar style and its geometry. With 0x10 a bar fills 17 of its 18 columns and leaves a gap;
// without it neighbouring bars touch.
struct BarCase {
    unsigned flags;
    int barWidth; // filled columns of each bar
    int pitch;
};

TEST(KxTableViewDraw, ThirtyTwoStepsInFiveHundredSeventySixPixelsGiveBarsAtAPitchOfEighteen) {
    for (const BarCase& c : {BarCase{kEditable, 18, 18}, BarCase{kEditable | 0x10, 17, 18}}) {
        TableViewRig rig(32, c.flags);
        rig.table.lengthInBeats = 0.0f; // no tempo grid over the bars of 0x10
        rig.setAll(1.0f);
        rig.draw();
        const int row = 50; // the bottom row of the graph
        for (int i = 0; i < 32; ++i) {
            // Bars start one column in from the left edge: bar 0 at 1, bar 1 at 19, and bar 31 at
            // 559, whose 18 filled columns end at 576.
            const int x = 1 + i * c.pitch;
            for (int k = 0; k < c.barWidth; ++k) ASSERT_EQ(rig.at(x + k, row), kxtest::kTvBar) << "bar " << i << " +" << k;
            // In the touching style x + 18 is already the next bar's first column, so a gap is
            // looked for only when the bar is narrower than the pitch.
            if (c.barWidth < c.pitch) {
                ASSERT_NE(rig.at(x + c.barWidth, row), kxtest::kTvBar) << "gap after bar " << i;
            }
        }
    }
}

// The 40 x 60 bitmap is larger than a bar both ways, so the bar's own size must limit what shows:
// columns 1 to 17 carry the picture and column 18 stays background.
TEST(KxTableViewDraw, BarBitmapsAreOneColumnNarrowerThanFilledBars) {
    TableViewRig rig(32, kEditable);
    auto bitmap = kxtest::solidBitmap(40, 60, CColor{10, 200, 10, 255});
    rig.view->barBitmap = bitmap.get();
    rig.setAll(1.0f);
    rig.draw();
    EXPECT_EQ(rig.countInRow(50, 1, 19, CColor{10, 200, 10, 255}), 17);
    EXPECT_EQ(rig.at(18, 50), kxtest::kTvBackground);
    // The bitmap is declared after the rig and so dies first; the view must let go of the pointer
    // while its target still exists.
    rig.view->barBitmap = nullptr;
}

// A full bar is 50 rows, not 51, because row 0 stays free. The count follows 50 * value: 0.5 gives
// 25 rows and 0.02 gives a single one.
TEST(KxTableViewDraw, UnipolarBarHeightFollowsTheValueAndZeroDrawsNoBar) {
    struct Case {
        float value;
        int rows; // coloured rows of the bar in a 51-pixel graph
    } cases[] = {{1.0f, 50}, {0.0f, 0}, {0.5f, 25}, {0.02f, 1}};
    for (const Case& c : cases) {
        TableViewRig rig(32, kEditable);
        rig.setAll(c.value);
        rig.draw();
        int rows = 0;
        // Column 5 lies inside the first bar, which spans columns 1 to 18.
        for (int y = 0; y < 51; ++y) rows += rig.at(5, y) == kxtest::kTvBar ? 1 : 0;
        EXPECT_EQ(rows, c.rows) << c.value;
        if (c.rows > 0) {
            // Bars stand on row 50, so n rows begin at row 51 - n: 25 rows cover 26 to 50, and row
            // 25 just above must be background. With no rows, 51 - 0 would fall below the graph,
            // hence the guard.
            EXPECT_EQ(rig.at(5, 51 - c.rows), kxtest::kTvBar) << c.value;
        }
        if (c.rows < 50) {
            EXPECT_EQ(rig.at(5, 50 - c.rows), kxtest::kTvBackground) << c.value;
        }
    }
}

// A bar spans the rows between the middle, H / 2, and H - h, where h is the value's height in
// pixels. For H = 32, value 0 runs from 16 to 32 and value 1 from 16 up to 1. When h equals H / 2
// the bar is empty: at H = 51 and value 0.5, H - h is 26, and without that rule row 25 would be
// coloured.
TEST(KxTableViewDraw, BipolarBarsGrowFromTheMiddleRow) {
    struct Case {
        int height;
        float value;
        int top, bottom; // coloured rows top .. bottom - 1
    } cases[] = {
        {51, 0.5f, 0, 0},   // h = 25 = H / 2: empty
        {32, 0.5f, 16, 17}, // h = 15, middle row 16: one pixel
        {32, 0.0f, 16, 32}, // below the middle: downward
        {32, 1.0f, 1, 16},  // h = 31
    };
    for (const Case& c : cases) {
        TableViewRig rig(32, kEditable | 0x400, CRect(0, 0, 576, c.height));
        rig.setAll(c.value);
        rig.draw();
        for (int y = 0; y < c.height; ++y) {
            // The range is half open, so top equal to bottom, as in the first case, expects no
            // coloured row at all.
            const bool inBar = y >= c.top && y < c.bottom;
            ASSERT_EQ(rig.at(5, y) == kxtest::kTvBar, inBar) << "height " << c.height << " value " << c.value << " row " << y;
        }
    }
}

// The topmost row of the polyline's colour in column x.
int polylineTop(TableViewRig& rig, int x) {
    for (int y = 0; y < 60; ++y)
        if (rig.at(x, y) == kxtest::kTvBar) return y;
    // A column without the line gives -1. That is 3 rows from the smallest row expected below, 2,
    // so a missing line also fails the comparisons with their tolerance of 2.
    return -1;
}

// The steps form a rising ramp, so the height of the line tells which step a column shows.
// Unzoomed, column 540 is 540 / 18 = step 30. At zoom 0.5 sixteen steps share the width at 36
// pixels each, and the same column is step 15.
TEST(KxTableViewDraw, HalfHorizontalZoomShowsSixteenStepsFromThePosition) {
    TableViewRig rig(32, kEditable | 0x8);
    for (unsigned long i = 0; i < 32; ++i) rig.table.setValueRelative(i, static_cast<float>(i) / 31.0f);
    // (The polyline reads between steps; column 540 lies on step 30, or 15 when zoomed.)
    rig.draw();
    const int fullRight = polylineTop(rig, 540);
    rig.view->horizontalZoom = 0.5f;
    rig.draw();
    const int zoomedLeft = polylineTop(rig, 2), zoomedRight = polylineTop(rig, 540);
    // The position runs over the steps the window leaves out: 1.0 * (32 - 16) puts step 16 at the
    // left edge.
    rig.view->horizontalPosition = 1.0f;
    rig.draw();
    const int shiftedLeft = polylineTop(rig, 2);
    // Steps 0..15 across the width: column 540 shows step 15, not 30.
    EXPECT_NEAR(fullRight, 51 - static_cast<int>(30.0f / 31.0f * 51.0f), 2);
    EXPECT_NEAR(zoomedLeft, 51 - 0, 2);
    EXPECT_NEAR(zoomedRight, 51 - static_cast<int>(15.0f / 31.0f * 51.0f), 2);
    // Position 1 starts the window at step 16.
    EXPECT_NEAR(shiftedLeft, 51 - static_cast<int>(16.0f / 31.0f * 51.0f), 2);
    // The mapping agrees: the pixel columns address steps 16..32.
    EXPECT_FLOAT_EQ(rig.view->recttotablex(0), 16.0f);
    EXPECT_FLOAT_EQ(rig.view->recttotablex(576), 32.0f);
}

// Columns of row y in the grid colour.
std::vector<int> gridColumns(TableViewRig& rig, int y) {
    std::vector<int> out;
    for (int x = 0; x < 576; ++x)
        if (rig.at(x, y) == kxtest::kTvGrid) out.push_back(x);
    return out;
}

// A quarter of a beat would be 9 pixels, below the 16 needed, so the half beat with its 18 is
// taken. Lines come at 18, 36 and so on up to 558; column 0 gets none here.
TEST(KxTableViewDraw, TempoGridTakesTheFinestLengthSixteenPixelsApart) {
    TableViewRig rig(32, kEditable | 0x10 | 0x8);
    rig.table.lengthInBeats = 16.0f; // 36 px a beat: eighths (0.5) are the first 16 px apart, 18 px
    rig.draw();
    std::vector<int> expected;
    for (int x = 18; x < 576; x += 18) expected.push_back(x);
    EXPECT_EQ(gridColumns(rig, 10), expected);
}

// The spacing starts at 576 / 2000 * 0.25 = 0.072 pixels. Six doublings give 4.608, still under 8,
// and the seventh gives 9.216, which lands on whole columns as gaps of 9 or 10.
TEST(KxTableViewDraw, TempoGridFallsBackToTheFirstLengthAndDoublesItsStepToEightPixels) {
    TableViewRig rig(32, kEditable | 0x10 | 0x8);
    rig.table.lengthInBeats = 2000.0f; // no length spaces 16 px: 0.25, spacing 0.072, doubled 7 times
    rig.draw();
    const std::vector<int> columns = gridColumns(rig, 10);
    // About 63 lines fit at 9.216 pixels. The check is an ASSERT because front() below may not be
    // called on an empty vector.
    ASSERT_GE(columns.size(), 50u);
    EXPECT_EQ(columns.front(), 0);
    for (size_t i = 1; i < columns.size(); ++i) {
        const int gap = columns[i] - columns[i - 1];
        EXPECT_TRUE(gap == 9 || gap == 10) << "gap " << gap << " at " << columns[i];
    }
}

// The strip and the position line share one colour, so they are told apart by row: row 45 crosses
// the strip, row 20 the graph above it. The loop end is exclusive, so column 287 is filled and 288
// is not.
TEST(KxTableViewDraw, LoopStripFillsTheLoopAndThePositionLineMarksThePlayedStep) {
    TableViewRig rig(32, kEditable | 0x8 | 0x80 | 0x40000);
    rig.table.setLoopS(8.0f);
    rig.table.setLoopE(16.0f);
    rig.table.readPos.store(16.0f);
    rig.draw();
    // Strip rows 41..50 (height 10 below a 41-pixel graph), x from 8 * 18 to 16 * 18.
    EXPECT_EQ(rig.countInRow(45, 0, 576, kxtest::kTvMarker), 144);
    EXPECT_EQ(rig.at(144, 45), kxtest::kTvMarker);
    EXPECT_EQ(rig.at(287, 45), kxtest::kTvMarker);
    EXPECT_NE(rig.at(288, 45), kxtest::kTvMarker);
    // The position line: one marker column near step 16's pixel, rows 1 .. 39.
    const std::vector<int> none;
    // -1 means no column was found yet. A later hit while it is set to a column reports a line
    // wider than one pixel.
    int line = -1;
    for (int x = 0; x < 576; ++x)
        if (rig.at(x, 20) == kxtest::kTvMarker) {
            EXPECT_EQ(line, -1) << "a second column at " << x;
            line = x;
        }
    EXPECT_NEAR(line, 288, 2);
    EXPECT_EQ(rig.at(line, 1), kxtest::kTvMarker);
    EXPECT_EQ(rig.at(line, 39), kxtest::kTvMarker);
}

// Each of the 4 steps gets 64 / 4 = 16 columns. A glide of 0.5 spends the first 8 on a ramp from
// the previous step's value and holds the step's own value for the other 8.
TEST(KxTableViewDraw, PixelGraphRampsTheGlideFractionOfEachStep) {
    TableViewRig rig(4, kEditable | 0x100000, CRect(0, 0, 64, 20));
    const float values[4] = {1.0f, 0.5f, 0.5f, 0.0f};
    for (unsigned long i = 0; i < 4; ++i) rig.table.setValueRelative(i, values[i]);
    float glide = 0.5f;
    rig.view->glideSource = &glide;
    rig.draw();
    const float* columns = rig.view->renderer.values;
    // Step 0 has no predecessor and ramps up from 0. Step 1 then goes from 1.0 to 0.5: its column
    // 0 still holds 1.0 and its column 4 is 1.0 - 4 * 0.5 / 8 = 0.75.
    float previous = 0.0f;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 8; ++j)
            EXPECT_FLOAT_EQ(columns[i * 16 + j], previous + static_cast<float>(j) * (values[i] - previous) / 8.0f)
                << "step " << i << " column " << j;
        for (int j = 8; j < 16; ++j) EXPECT_FLOAT_EQ(columns[i * 16 + j], values[i]) << "step " << i << " column " << j;
        previous = values[i];
    }
    EXPECT_FLOAT_EQ(rig.view->lastGlide, 0.5f);
    // The buffer holds the curve: step 0's flat part is filled to the top.
    EXPECT_NE(rig.view->renderer.blit->pixels, nullptr);
    // The view points at a local that is destroyed before the rig, so the pointer is cleared
    // first.
    rig.view->glideSource = nullptr;
}

// kBusy belongs to the table's side of the handshake and kViewReading to the view's. A draw that
// meets kBusy must give up before painting, and must not leave its own bit raised.
TEST(KxTableViewDraw, ADrawWhileTheTableRebuildsDrawsNothingAndLeavesBitOneLowered) {
    TableViewRig rig(32, kEditable);
    rig.setAll(1.0f);
    rig.table.flags.fetch_or(KxTable::kBusy);
    // Cleared first, so that the dirty state found afterwards comes from the refused draw, which
    // has to ask for another one.
    rig.view->setDirty(false);
    rig.draw();
    // White is neither the bar nor the background colour, so not even the background was painted.
    EXPECT_EQ(rig.countInRow(50, 0, 600, kxtest::kTvWhite), 600);
    EXPECT_EQ(rig.table.flags.load() & KxTable::kViewReading, 0u);
    EXPECT_TRUE(rig.view->isDirty());
    EXPECT_TRUE(rig.view->firstDraw); // nothing of the first draw ran
    // Once the table is free again, the same view draws normally and the dirty state is gone; the
    // refusal left nothing that blocks it.
    rig.table.flags.fetch_and(~KxTable::kBusy);
    rig.draw();
    EXPECT_EQ(rig.at(5, 50), kxtest::kTvBar);
    EXPECT_EQ(rig.table.flags.load() & KxTable::kViewReading, 0u);
    EXPECT_FALSE(rig.view->isDirty());
}

TEST(KxTableViewDraw, AnEmptyTableDrawsNothingAndStaysDirty) {
    TableViewRig rig(32, kEditable);
    rig.table.setSize(0, kxTableReset);
    rig.table.flags.fetch_and(~KxTable::kBusy); // an empty row keeps bit 0; the view checks the size too
    rig.view->setDirty(false);
    rig.draw();
    EXPECT_EQ(rig.countInRow(50, 0, 600, kxtest::kTvWhite), 600);
    EXPECT_EQ(rig.table.flags.load() & KxTable::kViewReading, 0u);
    EXPECT_TRUE(rig.view->isDirty());
}

// The result is three times a width plus 2. 481 mod 32 is 1, so the width becomes 481 + 31 - 1 =
// 511, one less than 16 * 32, and the result 1535. With no steps there is nothing to take the
// remainder by, and the present width comes back.
TEST(KxTableViewDraw, OptimalWidthFitsWholeBarsAndAnEmptyTableKeepsTheWidth) {
    TableViewRig rig(32, kEditable);
    // a = 576 - 96 + 1 = 481; 3 * (481 + 31 - 481 mod 32) + 2 = 3 * 511 + 2.
    EXPECT_EQ(rig.view->getOptimalWidth(), 3 * (481 + 31 - 481 % 32) + 2);
    rig.table.setSize(0, kxTableReset);
    EXPECT_EQ(rig.view->getOptimalWidth(), 576);
}

// Frame i of a 16-frame strip of 18 x 20 cells.
CColor stripFrame(int i) { return CColor{static_cast<unsigned char>(10 + 15 * i), 90, static_cast<unsigned char>(250 - 15 * i), 255}; }

// A strip stacks 16 frames, and a step shows frame trunc(15 * value). The frames differ in colour,
// so one pixel in the middle of an 18-pixel cell (columns 9, 27, 45, 63) names the frame that was
// used.
TEST(KxTableViewDraw, StepStripsShowTheFrameOfEachStepsValueAndTheCurrentStepsOwnStrip) {
    std::vector<kxtest::Block> frames, current;
    for (int i = 0; i < 16; ++i) {
        frames.push_back({CRect(0, i * 20, 18, (i + 1) * 20), stripFrame(i)});
        current.push_back({CRect(0, i * 20, 18, (i + 1) * 20), CColor{255, 0, static_cast<unsigned char>(i), 255}});
    }
    auto strip = kxtest::blockBitmap(18, 320, frames);
    auto currentStrip = kxtest::blockBitmap(18, 320, current);
    TableViewRig rig(4, kEditable, CRect(0, 0, 72, 20));
    rig.view->stepBitmap = strip.get();
    rig.view->currentStepBitmap = currentStrip.get();
    const float values[4] = {0.0f, 1.0f, 0.5f, 0.2f};
    for (unsigned long i = 0; i < 4; ++i) rig.table.setValueRelative(i, values[i]);
    // Step 3 becomes the current step and takes its frame from the other strip, whose blue part is
    // the frame number.
    rig.table.readPos.store(3.0f);
    rig.draw();
    EXPECT_EQ(rig.at(9, 10), stripFrame(0));
    EXPECT_EQ(rig.at(27, 10), stripFrame(15));
    EXPECT_EQ(rig.at(45, 10), stripFrame(7)); // trunc(15 x 0.5)
    EXPECT_EQ(rig.at(63, 10), (CColor{255, 0, 3, 255})); // the current step: trunc(15 x 0.2)
    rig.view->stepBitmap = rig.view->currentStepBitmap = nullptr;
}

// The product's table kinds drawn over one fixed pattern of values.
void patternValues(KxTable& t) {
    // 7 shares no factor with 8 or 32, so at those sizes each level from 0 to 1 turns up exactly
    // once. With 8 steps the numerators begin 3, 2, 1, 0, 7. The size must be at least 2, or the
    // division is by zero.
    for (unsigned long i = 0; i < t.size; ++i)
        t.setValueRelative(i, static_cast<float>((i * 7 + 3) % t.size) / static_cast<float>(t.size - 1));
}

struct GoldenCase {
    const char* name;
    unsigned flags;
    unsigned long steps;
    bool text; // compared as text (labels drawn)
};

TEST(KxTableViewDraw, ProductTableKindsMatchTheirGoldens) {
    KxLibraryStartup();
    const GoldenCase cases[] = {
        {"tableview_modulation_20200", 0x20200, 32, false},
        {"tableview_stutter_bipolar_60700", 0x60700, 8, false},
        {"tableview_stutter_60300", 0x60300, 8, false},
        {"tableview_fresh_60188", 0x60188, 32, false},
    };
    for (const GoldenCase& c : cases) {
        // The view sits 4 pixels in from the corner, so drawing that ignores its origin would
        // shift the picture and miss the golden.
        TableViewRig rig(c.steps, c.flags, CRect(4, 4, 580, 73));
        rig.view->font = gNormalFontVerySmall;
        rig.view->fontSize = 9;
        rig.table.lengthInBeats = 16.0f;
        rig.table.setLoopS(4.0f);
        // Tied to the step count so that the loop fits either size: 4 to 30 with 32 steps, 4 to 6
        // with 8.
        rig.table.setLoopE(static_cast<float>(c.steps) - 2.0f);
        rig.table.readPos.store(3.0f);
        patternValues(rig.table);
        rig.draw();
        const auto tolerance = c.text ? kxtest::meanBelow(0.5) : kxtest::exactWithin(0);
        EXPECT_TRUE(kxtest::matchesGolden(rig.context.getSurface(), "widgets", c.name, tolerance)) << c.name;
    }
}

// The three lengths divide 576 pixels into beats of 36, 18 and 24, so the label layout is seen at
// three densities. Text is held to a mean difference below 0.5 instead of an exact match.
TEST(KxTableViewDraw, LabelsFollowTheBeatWidthAsTextGoldens) {
    KxLibraryStartup();
    struct Case {
        const char* name;
        float beats; // 16: 36 px a beat, 32: 18 px, 24: 24 px
    } cases[] = {{"tableview_labels_36px", 16.0f}, {"tableview_labels_18px", 32.0f}, {"tableview_labels_24px", 24.0f}};
    for (const Case& c : cases) {
        TableViewRig rig(32, kEditable | 0x40 | 0x8, CRect(4, 4, 580, 73));
        rig.view->font = gNormalFontVerySmall;
        rig.view->fontSize = 9;
        rig.table.lengthInBeats = c.beats;
        rig.draw();
        EXPECT_TRUE(kxtest::matchesGolden(rig.context.getSurface(), "widgets", c.name, kxtest::meanBelow(0.5))) << c.name;
    }
}

// Writes without a row go to the row chosen by setPosY, so row 1 is filled with ones while row 0
// keeps its zeros. One pixel at the foot of the first bar then tells which row was drawn.
TEST(KxTableViewDraw, AStackDrawsItsCurrentRow) {
    KxSystemInfo info(1, nullptr, nullptr, nullptr);
    KxTableXY stack(info, 32, 1, true);
    stack.setSizeY(2);
    stack.flags.store(kEditable);
    stack.setPosY(1ul);
    for (unsigned long i = 0; i < 32; ++i) stack.setValueRelative(i, 1.0f);
    stack.setPosY(0ul);
    TableViewRig rig(32, kEditable);
    rig.view->setTable(&stack);
    rig.draw();
    EXPECT_EQ(rig.at(5, 50), kxtest::kTvBackground);
    stack.setPosY(1ul);
    // Changing the row alone redraws nothing; update() compares it with the row last seen and
    // marks the view dirty.
    rig.view->update(nullptr);
    EXPECT_TRUE(rig.view->isDirty()); // the row changed
    rig.draw();
    EXPECT_EQ(rig.at(5, 50), kxtest::kTvBar);
    rig.view->setTable(nullptr);
}

} // namespace
