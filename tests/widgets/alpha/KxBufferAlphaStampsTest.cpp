/*
 * Stamps small coverage maps, ramps and strokes into little pictures and checks which pixels they
 * reach and with what alpha. The tests follow one path: make a rig, clear its alpha, draw, then
 * read pixels back singly, as a set of inked cells or as raw bytes. The clear comes first because
 * ink is recognised by an alpha other than 0. The helpers build maps whose bytes tell where they
 * came from, so a wrong offset shows up as a wrong value. Expected positions are written out by
 * hand here rather than taken from the drawing code.
 */
#include "KxAlphaMaps.h"
#include "KxAlphaPixel.h"
#include "KxAlphaTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace kxtest::alpha;

const CColor kWhite{255, 255, 255, 255};

using Cells = std::set<std::pair<int, int>>; // (x, y)

// Every pixel whose alpha is not 0.
Cells drawnCells(const KxBufferAlpha& b) {
    // The set sorts by x, then y, so two results compare equal whatever the scan order, and
    // std::includes can take them as they are.
    Cells out;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            if (pixelOf(b, x, y)[3] != 0) out.insert({x, y});
    return out;
}

// A map of n x n distinct coverages 1, 2, 3, ... row after row.
std::vector<unsigned char> countingMap(unsigned n) {
    std::vector<unsigned char> map(n * n);
    // The modulo keeps values in 1 .. 255, so no cell is 0 and an untouched pixel cannot pass for
    // a stamped one. Values stay distinct up to n = 15 (225 cells); at n = 16 the last cell wraps
    // back to 1.
    for (unsigned i = 0; i < n * n; ++i) map[i] = static_cast<unsigned char>(1 + i % 255);
    return map;
}

TEST(KxBufferAlphaStamps, AMapAtTheCornerStampsOnlyItsPartInsideThePicture) {
    AlphaRig r(20, 20);
    r->clearAlpha();
    const auto map = countingMap(14);
    // A map of even size n starts at column x - n/2 + 1 and row y - n/2 - 1. Here that is column
    // -6 and row -8, so pixel (0, 0) shows map cell 8 * 14 + 6 = 118, whose value is 119.
    r->drawAlphaMap(kWhite, 0, 0, map.data(), 14);
    // Map rows 8 .. 13 and columns 6 .. 13 land on rows 0 .. 5, columns 0 .. 7.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const int expected = y <= 5 && x <= 7 ? map[(y + 8) * 14 + x + 6] : 0;
            EXPECT_EQ(pixelOf(*r, x, y)[3], expected) << x << "," << y;
        }
    // The source term keeps only the high byte of colour x coverage: 255 shows as 253.
    EXPECT_EQ(pixelOf(*r, 0, 0), (Rgba{253, 253, 253, map[8 * 14 + 6]}));
}

TEST(KxBufferAlphaStamps, EveryCoverageOverEveryKindOfPixelBlendsByTheOverBlendRule) {
    // Full, partial and no coverage over pixels of every alpha, bare and opaque
    // ones among them, in colours with and without 255s.
    std::mt19937 random(68);
    std::vector<unsigned char> map(16 * 16);
    // About a third of the cells are forced to 255, since plain random bytes would seldom give
    // full coverage. The seed is fixed, so a failure can be repeated.
    for (unsigned char& k : map) k = random() % 3 == 0 ? 255 : static_cast<unsigned char>(random());
    for (const CColor colour : {kWhite, CColor{200, 17, 0, 0}, CColor{0, 0, 0, 255}}) {
        AlphaRig r(18, 18);
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 18; ++x) {
                // Alpha runs along diagonals: every fourth one is 0, the next is 255 and the other
                // two are random, so both extremes are sure to meet many coverages.
                const int alpha = (x + y) % 4 == 0 ? 0 : (x + y) % 4 == 1 ? 255 : static_cast<int>(random() & 255);
                // A braced list is evaluated from left to right, so the three draws keep a fixed
                // order; as function arguments they could be drawn in another order.
                setPixel(*r, x, y, Rgba{int(random() & 255), int(random() & 255), int(random() & 255), alpha});
            }
        // The copy must be taken before the stamp, because the expected result is blended onto the
        // same starting pixels.
        std::vector<unsigned char> expected = kxtest::bytesOf(*r);
        for (int i = 0; i < 16; ++i)
            for (int j = 0; j < 16; ++j)
                if (const unsigned k = map[static_cast<size_t>(i) * 16 + j]; k != 0)
                    kxalpha::overBlend(&expected[(static_cast<size_t>(i + 1) * 18 + j + 1) * 4], colour, k);
        r->drawAlphaMap(colour, 8, 10, map.data(), 16); // map from (1, 1)
        EXPECT_EQ(kxtest::bytesOf(*r), expected);
    }
}

TEST(KxBufferAlphaStamps, AnEvenMapCentresOneColumnRightAndOneRowDown) {
    AlphaRig r(30, 30);
    r->clearAlpha();
    std::vector<unsigned char> map(14 * 14, 0);
    // Only cell (7, 7) has ink. The map starts at column 10 - 6 = 4 and row 10 - 8 = 2, which puts
    // the cell at column 11, row 9. Down therefore means a smaller row index.
    map[7 * 14 + 7] = 200;
    r->drawAlphaMap(kWhite, 10, 10, map.data(), 14);
    EXPECT_EQ(drawnCells(*r), (Cells{{11, 9}}));
}

TEST(KxBufferAlphaStamps, AMapFarOutsideThePictureDrawsNothing) {
    const auto map = countingMap(14);
    const int big = std::numeric_limits<int>::max(), small = std::numeric_limits<int>::min();
    // The last two places miss by a single pixel: x = -8 covers columns -14 .. -1, and y = 28
    // covers rows 20 .. 33. At the int limits x - 6 or x + 7 no longer fits an int, so the
    // clipping must cope without computing such sums in int.
    const std::pair<int, int> places[] = {{-100, 5}, {5, -100}, {200, 5}, {5, 200},
                                          {big, big}, {small, small}, {-8, 5}, {5, 28}};
    for (const auto& [x, y] : places) {
        AlphaRig r(20, 20);
        r->clearAlpha();
        r->drawAlphaMap(kWhite, x, y, map.data(), 14);
        EXPECT_TRUE(drawnCells(*r).empty()) << x << "," << y;
    }
}

// A sheet of 10 x 10 maps of size 2 whose every cell holds the map's own
// phases as 1 + fx + 10 fy.
std::vector<unsigned char> phaseSheet() {
    std::vector<unsigned char> sheet(20 * 20);
    for (int row = 0; row < 20; ++row)
        for (int col = 0; col < 20; ++col) sheet[row * 20 + col] = static_cast<unsigned char>(1 + col / 2 + 10 * (row / 2));
    return sheet;
}

TEST(KxBufferAlphaStamps, TheSheetVariantFollowsTheFractionsOfThePoint) {
    const auto sheet = phaseSheet();
    const struct {
        float x, y;
        unsigned char shift;
        // Corner and alpha of the first cell. For size 2 the corner is one right of the whole x
        // and one above the whole y in row index: (10, 4) gives (11, 3). The last case expects a
        // fraction of .5 to choose phase 4, not 5, hence 1 + 9 + 40 = 50. A shift of 1 halves 94
        // to 47.
        int left, top, alpha;
    } cases[] = {
        {10.35f, 4.99f, 0, 11, 3, 1 + 3 + 90}, // phases 3 and 9
        {10.35f, 4.99f, 1, 11, 3, 47},
        {10.35f, 4.99f, 33, 11, 3, 47}, // the shift counts modulo 32
        {6.0f, 7.05f, 0, 7, 6, 1},
        {6.999f, 7.5f, 0, 7, 6, 1 + 9 + 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        AlphaRig r(20, 20);
        r->clearAlpha();
        r->drawAlphaMap2(kWhite, c.x, c.y, sheet.data(), 2, c.shift);
        const Cells expected{{c.left, c.top}, {c.left + 1, c.top}, {c.left, c.top + 1}, {c.left + 1, c.top + 1}};
        EXPECT_EQ(drawnCells(*r), expected);
        EXPECT_EQ(pixelOf(*r, c.left, c.top)[3], c.alpha);
    }
}

// A 7 x 7 sheet whose every map holds `ring` on its outline ring and 255
// elsewhere, so that only the ring can show.
std::vector<unsigned char> ringSheet(unsigned char ring) {
    std::vector<unsigned char> sheet(70 * 70, 255);
    for (int row = 0; row < 70; ++row)
        for (int col = 0; col < 70; ++col) {
            // The remainders repeat the same ring in all 100 maps, so the phase of the point
            // cannot change the result.
            const int i = row % 7, j = col % 7;
            // The ring is the middle three cells of the two outer rows and columns on each side,
            // 24 cells in all. The corners and the 3 x 3 centre are left out.
            const bool onRing = ((i <= 1 || i >= 5) && j >= 2 && j <= 4) || (i >= 2 && i <= 4 && (j <= 1 || j >= 5));
            if (onRing) sheet[row * 70 + col] = ring;
        }
    return sheet;
}

Cells ringAt(int cx, int cy) {
    Cells out;
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 7; ++j) {
            const bool onRing = ((i <= 1 || i >= 5) && j >= 2 && j <= 4) || (i >= 2 && i <= 4 && (j <= 1 || j >= 5));
            // The stamp spans columns cx - 1 .. cx + 5 and rows cy - 3 .. cy + 3, so its middle
            // lies two columns right of the point.
            if (onRing) out.insert({cx - 1 + j, cy - 3 + i});
        }
    return out;
}

TEST(KxBufferAlphaStamps, TheRingStampDrawsTheOutlineAndHalvesOnRequest) {
    const struct {
        unsigned char ring;
        bool half;
        int alpha; // of every ring pixel
    } cases[] = {{200, false, 200}, {200, true, 100}, {3, true, 1}, {1, false, 1}, {1, true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.ring) + (c.half ? " half" : ""));
        const auto sheet = ringSheet(c.ring);
        AlphaRig r(20, 20);
        r->clearAlpha();
        r->drawAlphaMap7x7(kWhite, 10.5f, 8.2f, sheet.data(), c.half);
        EXPECT_EQ(drawnCells(*r), c.alpha == 0 ? Cells{} : ringAt(10, 8));
        if (c.alpha != 0) {
            EXPECT_EQ(pixelOf(*r, 9, 7)[3], c.alpha);
        }
    }
}

TEST(KxBufferAlphaStamps, TheGeneratedDotSheetShiftsItsCoverageWithThePhase) {
    const unsigned char* sheet = kxAlphaDotSheet7x7();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet, kxAlphaDotSheet7x7()); // made once
    // The sheet is 70 bytes wide, so a band of seven rows takes 490. For example, cell(3, 2, 1, 4)
    // reads 980 + 70 + 21 + 4 = 1075.
    const auto cell = [&](int fx, int fy, int i, int j) { return int(sheet[fy * 490 + i * 70 + fx * 7 + j]); };
    // Phase 0 is centred on the middle cell: symmetric, full in the middle,
    // empty in the corners.
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 7; ++j) {
            EXPECT_EQ(cell(0, 0, i, j), cell(0, 0, 6 - i, j)) << i << "," << j;
            EXPECT_EQ(cell(0, 0, i, j), cell(0, 0, i, 6 - j)) << i << "," << j;
            EXPECT_EQ(cell(0, 0, i, j), cell(0, 0, j, i)) << i << "," << j;
        }
    EXPECT_EQ(cell(0, 0, 3, 3), 255);
    EXPECT_EQ(cell(0, 0, 0, 0), 0);
    // A larger horizontal phase moves coverage to the right, a vertical one down.
    const auto columnSum = [&](int fx, int j) {
        int s = 0;
        for (int i = 0; i < 7; ++i) s += cell(fx, 0, i, j);
        return s;
    };
    const auto rowSum = [&](int fy, int i) {
        int s = 0;
        for (int j = 0; j < 7; ++j) s += cell(0, fy, i, j);
        return s;
    };
    for (int f = 1; f < 10; ++f) {
        EXPECT_GT(columnSum(f, 6), columnSum(f - 1, 6)) << f;
        // The left column may stay level from one phase to the next, so the loop only forbids
        // growth; the check after it asks for a real loss between phases 0 and 9.
        EXPECT_LE(columnSum(f, 0), columnSum(f - 1, 0)) << f;
        EXPECT_GT(rowSum(f, 6), rowSum(f - 1, 6)) << f;
    }
    EXPECT_LT(columnSum(9, 0), columnSum(0, 0));
    // Stamped, it shows a ring.
    AlphaRig r(20, 20);
    r->clearAlpha();
    r->drawAlphaMap7x7(kWhite, 10.0f, 10.0f, sheet, false);
    const Cells drawn = drawnCells(*r);
    const Cells ring = ringAt(10, 10);
    EXPECT_TRUE(std::includes(ring.begin(), ring.end(), drawn.begin(), drawn.end()));
    // The ring has 24 cells. Up to four may stay bare, as the dot's coverage can be 0 in some of
    // them.
    EXPECT_GE(drawn.size(), 20u);
}

TEST(KxBufferAlphaStamps, TheStrokeBrightensFromTwentyToTwoHundredTwentyFourOverEightRows) {
    AlphaRig r(12, 14);
    r->clearAlpha();
    r->drawAlphaLine(kWhite, 5.0f, 2.0f, nullptr, 0);
    std::vector<int> column(14, 0);
    // Row k holds 20 + 29.25 k with the fraction dropped: k = 3 gives 107.75, stored as 107.
    const int stroke[] = {20, 49, 78, 107, 137, 166, 195, 224};
    for (int k = 0; k < 8; ++k) column[2 + k] = stroke[k];
    EXPECT_EQ(kxtest::alphasOf(*r, 5), column);
    EXPECT_EQ(kxtest::alphasOf(*r, 6), std::vector<int>(14, 0));
    // Half a pixel on, each of the two columns takes half of every row.
    AlphaRig split(12, 14);
    split->clearAlpha();
    split->drawAlphaLine(kWhite, 5.5f, 2.0f, nullptr, 0);
    for (int k = 0; k < 8; ++k) {
        const int half = static_cast<int>((static_cast<float>(k) * 29.25f + 20.0f) * 0.5f);
        EXPECT_EQ(pixelOf(*split, 5, 2 + k)[3], half) << k;
        EXPECT_EQ(pixelOf(*split, 6, 2 + k)[3], half) << k;
    }
}

TEST(KxBufferAlphaStamps, TheCrossTakesItsCentreThroughFourBlends) {
    AlphaRig r(12, 12);
    r->clearAlpha();
    const unsigned char one[] = {128};
    // With one ramp entry all four arms consist of the centre alone, so it is blended four times.
    // A blend gives k + (old * (255 - k) >> 8): from 191 it is 128 + (191 * 127 >> 8) = 128 + 94 =
    // 222.
    r->drawGradient(kWhite, 5.0f, 5.0f, one, 1);
    // 128, then 128 + 127 x 128 / 256 = 191, then 222, then 238.
    EXPECT_EQ(pixelOf(*r, 5, 5)[3], 238);
    EXPECT_EQ(drawnCells(*r), (Cells{{5, 5}}));
    AlphaRig steps(12, 12);
    steps->clearAlpha();
    int alpha = 0;
    for (const int expected : {128, 191, 222, 238}) {
        // The rectangle covers exactly one pixel, so repeated fills replay the cross's centre one
        // blend at a time.
        steps->fillRect(CPoint(5, 5), CPoint(6, 6), CColor{255, 255, 255, 128});
        alpha = pixelOf(*steps, 5, 5)[3];
        EXPECT_EQ(alpha, expected);
    }
    // The arms: one blend right and left, two along increasing rows.
    AlphaRig arms(12, 12);
    arms->clearAlpha();
    const unsigned char ramp[] = {128, 64, 0, 32};
    arms->drawGradient(kWhite, 5.0f, 5.0f, ramp, 4);
    EXPECT_EQ(pixelOf(*arms, 6, 5)[3], 64);
    EXPECT_EQ(pixelOf(*arms, 4, 5)[3], 64);
    // The second blend over 64 gives 64 + 47 = 111. This arm is covered twice while the row above
    // the centre gets nothing.
    EXPECT_EQ(pixelOf(*arms, 5, 6)[3], 64 + (191 * 64 >> 8));
    EXPECT_EQ(pixelOf(*arms, 5, 4)[3], 0);
    // Entry 2 of the ramp is 0, so the cells at distance 2 stay bare while those at distance 3
    // show.
    EXPECT_EQ(drawnCells(*arms), (Cells{{5, 5}, {6, 5}, {4, 5}, {5, 6}, {8, 5}, {2, 5}, {5, 8}}));
    const unsigned char none[] = {200};
    // The count is 0, so the 200 must not be drawn. Pixel (1, 1) lies off the earlier arms and
    // would reveal it.
    arms->drawGradient(kWhite, 1.0f, 1.0f, none, 0);
    EXPECT_EQ(pixelOf(*arms, 1, 1)[3], 0);
}

// Where a stamp may draw around (x, y): its nominal footprint.
struct Stamp {
    const char* name;
    std::function<void(KxBufferAlpha&, float, float)> draw;
    std::function<bool(int, int, int, int)> inFootprint; // (px, py, cx, cy)
};

TEST(KxBufferAlphaStamps, EveryStampIsCutAtEveryEdgeOfThePicture) {
    // The data is static so that the lambdas below can use it without capturing. None of it is 0
    // where a stamp may draw, so a stray write leaves visible ink.
    static const auto sheet = ringSheet(90);
    static const auto map = countingMap(14);
    static const auto mapSheet = std::vector<unsigned char>(140 * 140, 77);
    static const std::vector<unsigned char> ramp(40, 100);
    // The stroke is drawn half a pixel off so that it inks two columns: at 11 these are 11 and 12,
    // of which only the first is in the picture. The ramp of 40 outruns the 12 pixels of the
    // picture wherever it starts.
    const Stamp stamps[] = {
        {"map", [](KxBufferAlpha& b, float x, float y) { b.drawAlphaMap(kWhite, int(x), int(y), map.data(), 14); },
         [](int px, int py, int cx, int cy) { return px >= cx - 6 && px <= cx + 7 && py >= cy - 8 && py <= cy + 5; }},
        {"sheet", [](KxBufferAlpha& b, float x, float y) { b.drawAlphaMap2(kWhite, x, y, mapSheet.data(), 14, 0); },
         [](int px, int py, int cx, int cy) { return px >= cx - 5 && px <= cx + 8 && py >= cy - 7 && py <= cy + 6; }},
        {"ring", [](KxBufferAlpha& b, float x, float y) { b.drawAlphaMap7x7(kWhite, x, y, sheet.data(), false); },
         [](int px, int py, int cx, int cy) { return px >= cx - 1 && px <= cx + 5 && py >= cy - 3 && py <= cy + 3; }},
        {"stroke", [](KxBufferAlpha& b, float x, float y) { b.drawAlphaLine(kWhite, x < 0 ? x - 0.5f : x + 0.5f, y, nullptr, 0); },
         [](int px, int py, int cx, int cy) { return px >= cx && px <= cx + 1 && py >= cy && py <= cy + 7; }},
        {"cross", [](KxBufferAlpha& b, float x, float y) { b.drawGradient(kWhite, x, y, ramp.data(), 40); },
         [](int px, int py, int cx, int cy) { return (py == cy && std::abs(px - cx) < 40) || (px == cx && py >= cy && py < cy + 40); }},
    };
    const std::pair<int, int> places[] = {{-3, 6}, {-1, 0}, {0, -2}, {11, 6}, {9, 11}, {6, -7},
                                          {6, 12}, {13, 13}, {-6, -6}, {11, 0}, {0, 11}, {14, 6}};
    for (const Stamp& s : stamps)
        for (const auto& [cx, cy] : places) {
            SCOPED_TRACE(std::string(s.name) + " at " + std::to_string(cx) + "," + std::to_string(cy));
            AlphaRig r(12, 12);
            r->clearAlpha();
            s.draw(*r, static_cast<float>(cx), static_cast<float>(cy));
            // This checks only that ink stays within the footprint, not that it fills it. A stamp
            // running past the right edge would come out at the start of the next row, outside its
            // footprint.
            for (const auto& [px, py] : drawnCells(*r)) EXPECT_TRUE(s.inFootprint(px, py, cx, cy)) << px << "," << py;
        }
    // Positions that are not numbers draw nothing.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (const Stamp& s : stamps) {
        // Its lambda casts to int, and casting NaN or infinity to int is undefined in C++.
        if (std::string(s.name) == "map") continue; // it takes whole pixels
        AlphaRig r(12, 12);
        r->clearAlpha();
        s.draw(*r, nan, 3.0f);
        s.draw(*r, 3.0f, inf);
        s.draw(*r, -inf, 3.0f);
        EXPECT_TRUE(drawnCells(*r).empty()) << s.name;
    }
}

} // namespace
