// How the step-row views, the value menu and the data-matrix view draw, with
// synthetic strips whose frames are solid colours of their own (so a drawn
// frame is named by its colour): exact goldens, the blending mode within one
// level per channel.
#include "CDrawContext.h"
#include "KxBtnLine.h"
#include "KxBtnLineView.h"
#include "KxDataMatrixPolyFloat.h"
#include "KxDataMatrixView.h"
#include "KxListLine.h"
#include "KxListLineView.h"
#include "KxListLineViewMenu.h"
#include "KxWidgetRig.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kxtest;
using Picture = std::unique_ptr<CBitmap, void (*)(CBitmap*)>;

// Canvas fills itself with this before a view draws, so the tests read a pixel still equal to it
// as one that no frame covered.
const CColor kGround{20, 20, 40, 255};

struct Canvas {
    CDrawContext context;
    Canvas(int w, int h) : context(w, h) {
        context.setFillColor(kGround);
        context.fillRect(CRect(0, 0, w, h));
    }
    CColor at(CCoord x, CCoord y) { return context.getPoint(CPoint(x, y)); }
};

// Six steps of 20 x 20 holding 0, 80, 160, 240, 80, 0; a strip of 241 frames, so
// that the frames shown differ to the eye as well.
class StepRowDrawTest : public ::testing::Test {
protected:
    // The button row counts from 0 to maximum inclusive and the list row from 0 to maximum - 1, so
    // the maxima 240 and 241 give both rows the same top value, 240, which is the last of the
    // strip's 241 frames.
    StepRowDrawTest() {
        const float v[] = {0, 80, 160, 240, 80, 0};
        for (int s = 0; s < 6; ++s) {
            buttons.setValueAt(s, v[s]);
            list.setValueAt(s, v[s]);
        }
        buttons.maximum = 240.0f;
        list.maximum = 241.0f;
    }
    Picture strip = stripBitmap(241, 20, 20);
    KxBtnLine buttons{nullptr, 6, 1};
    KxListLine list{nullptr, 6, 1};
};

TEST_F(StepRowDrawTest, ButtonRowDrawsValueFramesWithAndWithoutTheZeroFrame) {
    for (bool zero : {true, false}) {
        SCOPED_TRACE(zero);
        KxBtnLineView view(CRect(0, 0, 120, 20), nullptr, 1, nullptr);
        view.model = &buttons;
        view.bitmap = strip.get();
        view.drawZero = zero;
        Canvas canvas(120, 20);
        view.draw(&canvas.context);
        // Without the zero frame the strip begins at value 1, so value v shows frame v - 1: 80
        // shows frame 79, while 0 has no frame and must leave the ground visible.
        const int shift = zero ? 0 : 1;
        const int values[] = {0, 80, 160, 240, 80, 0};
        for (int s = 0; s < 6; ++s) {
            const CColor c = canvas.at(20 * s + 10, 10);
            if (values[s] - shift < 0) {
                EXPECT_EQ(c, kGround) << s;
            } else {
                EXPECT_EQ(stripFrameOf(c), values[s] - shift) << s;
            }
        }
        EXPECT_TRUE(matchesGolden(canvas.context.getSurface(), "widgets",
                                  zero ? "btn-row-draw-zero-on" : "btn-row-draw-zero-off", exactWithin(0)));
    }
}

TEST_F(StepRowDrawTest, CursorStepDrawsFromTheCursorStrip) {
    // One colour over 241 frames of 20 pixels: whichever frame the view picks from the cursor
    // strip, the pixel names the strip and not the value.
    Picture cursor = solidBitmap(20, 241 * 20, CColor{255, 255, 120, 255});
    KxListLineView view(CRect(0, 0, 120, 20), nullptr, 1, nullptr, true);
    view.model = &list;
    view.bitmap = strip.get();
    view.cursorBitmap = cursor.get();
    list.cursorStep = 2;
    Canvas canvas(120, 20);
    view.draw(&canvas.context);
    // Step 2 covers x 40 to 59, so x = 50 falls on the cursor step; step 3 at x = 70 must still
    // come from the value strip.
    EXPECT_EQ(canvas.at(50, 10), (CColor{255, 255, 120, 255}));
    EXPECT_EQ(stripFrameOf(canvas.at(70, 10)), 240);
    EXPECT_TRUE(matchesGolden(canvas.context.getSurface(), "widgets", "list-row-cursor-strip", exactWithin(0)));
    // One-based: 0 is empty and value v shows frame v - 1.
    view.oneBased = true;
    view.cursorBitmap = nullptr;
    Canvas oneBased(120, 20);
    view.draw(&oneBased.context);
    EXPECT_EQ(oneBased.at(10, 10), kGround);
    EXPECT_EQ(stripFrameOf(oneBased.at(30, 10)), 79);
}

TEST_F(StepRowDrawTest, MenuMarksTheSelectedAndTheHoveredCell) {
    // A 3 x 2 grid of 20-pixel cells from (4, 2): each look has a colour per cell.
    auto looks = [](unsigned char base) {
        std::vector<Block> blocks{{CRect(0, 0, 68, 44), CColor{base, base, base, 255}}};
        for (int i = 0; i < 6; ++i) {
            const long x = 4 + (i % 3) * 20, y = 2 + (i / 3) * 20;
            // Red names the look and green the cell. Cell 3 starts at x = 4, y = 22, so under base
            // 160 its block is (160, 120, 95). The inset of two pixels leaves a grey rim of the
            // base colour around each block.
            blocks.push_back({CRect(x + 2, y + 2, x + 18, y + 18),
                              CColor{base, static_cast<unsigned char>(40 * i), static_cast<unsigned char>(255 - base), 255}});
        }
        return blockBitmap(68, 44, blocks);
    };
    Picture background = looks(60), selected = looks(160), hover = looks(250);
    KxListLineViewMenu menu(CRect(0, 0, 68, 44), nullptr, 0, nullptr);
    menu.columns = 3;
    menu.rows = 2;
    menu.cellWidth = menu.cellHeight = 20;
    menu.gridX = 4;
    menu.gridY = 2;
    menu.backgroundBitmap = background.get();
    menu.selectedBitmap = selected.get();
    menu.hoverBitmap = hover.get();
    menu.model = &list;
    list.setValueAt(1, 3.0f);
    menu.step = 1;    // holds 3: cell 3 (second row, first column) is selected
    // Hover and selection sit on different cells, so each bitmap can be told apart: cell 1 has its
    // middle at (34, 12), the selected cell 3 at (14, 32), and cell 2 at (54, 12) is neither and
    // keeps the background.
    menu.hoverCell = 1;
    Canvas canvas(68, 44);
    menu.draw(&canvas.context);
    EXPECT_EQ(canvas.at(14, 32), (CColor{160, 120, 95, 255}));
    EXPECT_EQ(canvas.at(34, 12), (CColor{250, 40, 5, 255}));
    EXPECT_EQ(canvas.at(54, 12), (CColor{60, 80, 195, 255}));
    EXPECT_TRUE(matchesGolden(canvas.context.getSurface(), "widgets", "list-menu-selected-hovered", exactWithin(0)));
    // One-based: a step holding 0 selects nothing.
    menu.oneBased = 1;
    menu.step = 0;
    // Hovering is switched off as well, since cell 0, probed below, must show the background with
    // no other look over it.
    menu.hoverCell = -1;
    Canvas none(68, 44);
    menu.draw(&none.context);
    EXPECT_EQ(none.at(14, 12), (CColor{60, 0, 195, 255}));
}

TEST(DataMatrixDrawTest, DrawModesPickTheBitmapOperation) {
    KxDataMatrixPolyFloat matrix(nullptr);
    matrix.init(4, 3, 1, 200);
    // The values 0, 60, 120 and 180 run along the diagonals. As value v shows frame v - 1, the
    // highest frame needed is 179, within the strip's 181.
    for (std::size_t c = 0; c < 4; ++c)
        for (std::size_t r = 0; r < 3; ++r) matrix.setValue(c, r, static_cast<int>((c + r) % 4 * 60));
    Picture strip = stripBitmap(181, 20, 10);
    KxDataMatrixView view(CRect(0, 0, 80, 30), nullptr, 1, nullptr, false);
    view.init(&matrix, strip.get());
    const char* names[] = {"matrix-draw-plain", "matrix-draw-transparent", "matrix-draw-alpha"};
    for (std::uint64_t mode = 0; mode < 4; ++mode) {
        SCOPED_TRACE(mode);
        matrix.drawMode = mode;
        Canvas canvas(80, 30);
        view.draw(&canvas.context);
        // Cell (0, 0) holds 0 and shows the background; cell (1, 0) holds 60: frame 59.
        EXPECT_EQ(canvas.at(10, 5), kGround);
        const CColor c = canvas.at(30, 5);
        if (mode < 2) {
            EXPECT_EQ(stripFrameOf(c), 59);
        } else if (mode == 2) {
            // The blend weighs the frame by 128/255 and the ground by 127/255, so the ground's
            // green of 20 adds about 10. The tolerance of 2 leaves room for rounding.
            EXPECT_NEAR(c.green, (stripColour(59).green * 128 + kGround.green * 127) / 255, 2);
        } else {
            // Mode 3 leaves the ground even where a value is held. It has no golden, and the
            // continue also keeps it from indexing past the three names.
            EXPECT_EQ(c, kGround);
            continue;
        }
        EXPECT_TRUE(matchesGolden(canvas.context.getSurface(), "widgets", names[mode], exactWithin(mode == 2 ? 1 : 0)));
    }
}

} // namespace
