// Cell and step edits of the data matrices and the glide table, their clipboards,
// random draws from the library's shared generator, clones and registration.
#include "KxChunk.h"
#include "KxCopyHelper.h"
#include "KxDataMatrixMonoFloat.h"
#include "KxDataMatrixPolyFloat.h"
#include "KxGenericModulator.h"
#include "KxGlideTable.h"
#include "KxLIB.h"
#include "KxLibraryStartup.h"
#include "KxRandStart.h"
#include "KxSystemInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// The clipboards are shared by the whole program, so a clone left by one test could be pasted by a
// later one that uses the same key. Clearing on both sides keeps the tests independent of their
// order.
class StepDataEdits : public ::testing::Test {
protected:
    void SetUp() override { clearClipboards(); }
    void TearDown() override { clearClipboards(); }
    static void clearClipboards()
    {
        for (auto which : {KxStaticCopyHelper::dataMatrix, KxStaticCopyHelper::dataMatrixDimensional,
                           KxStaticCopyHelper::glideTable, KxStaticCopyHelper::glideTableDimensional})
            kxStaticCopyHelper(which).clear();
    }
};

// Step x of a 16-step poly matrix holds (x % 5, (x + 1) % 5) in its two rows.
void fillSteps(KxDataMatrixPolyFloat& m, unsigned long steps = 16, unsigned long rows = 2)
{
    // A failed ASSERT_ returns from this helper only, which must therefore be void; the calling
    // test goes on. The loops fill the current layer, and the second layer keeps what init put
    // there. The values 0 to 4 fit the five allowed.
    ASSERT_TRUE(m.init(steps, rows, 2, 5));
    for (unsigned long x = 0; x < steps; ++x)
        for (unsigned long y = 0; y < rows; ++y)
            m.setValue(x, y, static_cast<int>((x + y) % 5));
}

// Reads one row over all steps of the current layer. To look at another layer, a test sets
// currentLayer first or uses cell.
std::vector<int> row(const KxDataMatrixPolyFloat& m, unsigned long y)
{
    std::vector<int> r;
    for (unsigned long x = 0; x < m.sizeX; ++x)
        r.push_back(m.getValueAnimationState(x, y));
    return r;
}

// 16 steps, values x, flags set on steps 3, 8 and 15.
void fillGlideSteps(KxGlideTable& g)
{
    // maxValue is set above the largest step value, 15. Values and flags are written straight into
    // layer 0, whichever layer is current, and layer 1 stays as init left it.
    ASSERT_TRUE(g.init(16, 2));
    g.maxValue = 20.0f;
    for (unsigned x = 0; x < 16; ++x) {
        g.values[0][x] = static_cast<float>(x);
        g.glides[0][x] = (x == 3 || x == 8 || x == 15) ? 1 : 0;
    }
}

// getYData fills a buffer supplied by the caller, so the vector must have one entry per step
// before the call.
std::vector<float> glideValues(const KxGlideTable& g)
{
    std::vector<float> v(g.steps);
    g.getYData(v.data());
    return v;
}

std::vector<uint64_t> glideFlags(const KxGlideTable& g)
{
    std::vector<uint64_t> f;
    for (unsigned x = 0; x < g.steps; ++x)
        f.push_back(*g.glide(x));
    return f;
}

// Rotates to the left, or to the right for a negative count. The double remainder brings the count
// into range: -1 with 16 values gives (-1 + 16) % 16 = 15, so the last value comes first. v must
// not be empty, since its size is the divisor.
std::vector<int> rotated(std::vector<int> v, int left)
{
    std::rotate(v.begin(), v.begin() + ((left % static_cast<int>(v.size())) + static_cast<int>(v.size())) %
                                            static_cast<int>(v.size()),
                v.end());
    return v;
}

// Maps a signed 32-bit generator state onto 0 to 1: the lowest int gives about 0, a state of 0
// gives 0.5 and the highest int about 1. The draw tests use it to work out expected results apart
// from the library.
float unit(int s) { return static_cast<float>(s) * 2.3283064e-10f + 0.5f; }

// ---- interface defaults and the modulator ------------------------------------------------

TEST_F(StepDataEdits, MatricesStartAtTheInterfaceDefaultsAndBlendAtAlpha128)
{
    // Neither matrix is given cells by init or read, so this is the state right after
    // construction: the sizes already say 16 by 1 by 1 although there is no cell to edit.
    KxDataMatrixPolyFloat poly(nullptr);
    KxDataMatrixMonoFloat mono(nullptr);
    for (KxDataMatrixBase* base : {static_cast<KxDataMatrixBase*>(&poly), static_cast<KxDataMatrixBase*>(&mono)}) {
        EXPECT_EQ(base->editMode, 2u);
        EXPECT_EQ(base->drawMode, 0u);
        EXPECT_EQ(base->sizeX, 16u);
        EXPECT_EQ(base->sizeY, 1u);
        EXPECT_EQ(base->layers, 1u);
        EXPECT_EQ(base->currentLayer, 0u);
        EXPECT_EQ(base->getAlphaDrawValue(), 128);
        // Without cells every cell reads 0 and edits change nothing.
        EXPECT_EQ(base->incValue(0, 0), 0);
        EXPECT_EQ(base->getValueAnimationState(0, 0), 0);
    }
    // These fields must stay eight bytes wide; a narrower type stops the build.
    static_assert(sizeof(poly.sizeX) == 8 && sizeof(poly.currentLayer) == 8 && sizeof(poly.editMode) == 8);
    EXPECT_EQ(poly.numValues, 2u);
    EXPECT_EQ(mono.deIncValue(0, 0), 0);
    EXPECT_EQ(mono.createClone(), nullptr);
}

// Exact float comparison is right here because the stored rate is expected back as it is, negative
// and zero rates included. The second tick shows that the trigger has no delayed effect.
TEST_F(StepDataEdits, RunModulatorTicksItsRateAndATriggerChangesNothing)
{
    for (float rate : {0.0f, 0.25f, -3.5f, 1e6f}) {
        KxRunModulator run(rate);
        KxGenericModulator& modulator = run;
        EXPECT_EQ(modulator.tick(), rate);
        modulator.trigger();
        EXPECT_EQ(run.rate, rate);
        EXPECT_EQ(modulator.tick(), rate);
    }
}

// ---- cell edits -------------------------------------------------------------------------

TEST_F(StepDataEdits, PolyIncrementAndDecrementWrapAtNumValues)
{
    struct Case {
        unsigned numValues;
        int start;
        bool up;
        std::vector<int> expected;
    };
    // Up from the top value goes to 0, and down from 0 goes to numValues - 1: with three values, 0
    // counts down as 2, 1, 0, 2. With a single value the cell stays at 0.
    const Case cases[] = {
        {2, 0, true, {1, 0, 1}},     {3, 0, true, {1, 2, 0, 1}}, {3, 2, true, {0, 1}},
        {3, 0, false, {2, 1, 0, 2}}, {5, 4, false, {3, 2}},      {1, 0, true, {0, 0}},
    };
    for (const Case& c : cases) {
        KxDataMatrixPolyFloat m(nullptr);
        ASSERT_TRUE(m.init(4, 3, 1, c.numValues));
        m.setValue(2, 1, c.start);
        for (size_t k = 0; k < c.expected.size(); ++k) {
            const int got = c.up ? m.incValue(2, 1) : m.deIncValue(2, 1);
            EXPECT_EQ(got, c.expected[k]) << c.numValues << " step " << k;
            EXPECT_EQ(m.getValueAnimationState(2, 1), c.expected[k]);
        }
        // A neighbouring step in the same row must not have moved.
        EXPECT_EQ(m.getValueAnimationState(1, 1), 0);
    }
}

// cell takes layer, step and row, while the edits take step and row and work on currentLayer. The
// swap happens on layer 1, and the same place on layer 0 must still hold 0.
TEST_F(StepDataEdits, PolySwapsTwoCellsAndEditsOnlyTheCurrentLayer)
{
    KxDataMatrixPolyFloat m(nullptr);
    ASSERT_TRUE(m.init(4, 2, 2, 9));
    m.currentLayer = 1;
    m.setValue(0, 0, 7);
    m.setValue(3, 1, 2);
    m.swapValues(0, 0, 3, 1);
    EXPECT_EQ(m.getValueAnimationState(0, 0), 2);
    EXPECT_EQ(m.getValueAnimationState(3, 1), 7);
    EXPECT_EQ(*m.cell(0, 0, 0), 0.0f);
    // Outside the matrix nothing is read or written.
    m.setValue(4, 0, 5);
    // One cell exists and the other does not, as row 2 is past the two rows. The existing one must
    // keep its 2 instead of being half swapped.
    m.swapValues(0, 0, 0, 2);
    EXPECT_EQ(m.getValueAnimationState(0, 0), 2);
    // A layer index equal to the layer count has no cells, so the edit answers 0.
    m.currentLayer = 2;
    EXPECT_EQ(m.incValue(0, 0), 0);
}

// Repeating init with the same arguments leaves edited cells alone. A change of numValues is
// enough to refill them, even though the shape is the same: going from 5 to 6 turns the edited 4
// back into the default 3.
TEST_F(StepDataEdits, PolyInitKeepsCellsWhenNothingChangesAndFillsWithTheDefaultOtherwise)
{
    KxDataMatrixPolyFloat m(nullptr);
    m.defaultValue = 3.0f;
    ASSERT_TRUE(m.init(4, 2, 1, 5));
    EXPECT_EQ(m.getValueAnimationState(3, 1), 3);
    m.setValue(1, 1, 4);
    ASSERT_TRUE(m.init(4, 2, 1, 5));
    EXPECT_EQ(m.getValueAnimationState(1, 1), 4);
    ASSERT_TRUE(m.init(4, 2, 1, 6));
    EXPECT_EQ(m.getValueAnimationState(1, 1), 3);
    // The default is cut to a whole number and not rounded: 1.75 is stored as 1, where rounding
    // would give 2.
    m.defaultValue = 1.75f;
    m.defaultize();
    EXPECT_EQ(*m.cell(0, 1, 1), 1.0f);
}

TEST_F(StepDataEdits, MonoSelectsARowAndCyclesItsCounterBelowMaxValue)
{
    KxDataMatrixMonoFloat m(nullptr);
    KxChunk chunk;
    const uint32_t record[] = {81991464u, 1, 4, 3, 1, 3};
    chunk.setBytes(record, sizeof record);
    chunk.countOnly = false;
    ASSERT_EQ(m.read(chunk, false), 1);
    const struct {
        size_t y;
        int expected;
        float selected;
    } clicks[] = {{2, 0, 2}, {2, 1, 2}, {2, 2, 2}, {2, 1, 2}, {0, 1, 0}, {0, 2, 0}};
    for (const auto& c : clicks) {
        EXPECT_EQ(m.incValue(1, c.y), c.expected);
        EXPECT_EQ(m.selectedRow[1], c.selected);
    }
    m.setValue(3, 2, 2);
    EXPECT_EQ(m.selectedRow[3], 2.0f);
    // The animation state reads 0 even for the row that was just selected and counted.
    EXPECT_EQ(m.getValueAnimationState(1, 0), 0);
    EXPECT_EQ(m.incValue(4, 0), 0); // beyond the steps
}

TEST_F(StepDataEdits, GlideIncrementDecrementAndFlagToggleFollowMaxValue)
{
    KxGlideTable g(nullptr);
    ASSERT_TRUE(g.init(4, 1));
    struct Case {
        float maxValue;
        float start;
        bool up;
        std::vector<float> expected;
    };
    // In these cases, up adds 1 and restarts at 0 only from maxValue itself: 3 gives 4, then 0,
    // while 2.5 steps past 4 to 4.5 and 5.5. Down subtracts 1 from a value above 0 and otherwise
    // goes to maxValue: 0.5 gives -0.5, then 4.
    const Case cases[] = {
        {1.0f, 0.0f, true, {1.0f, 0.0f, 1.0f}},
        {1.0f, 0.0f, false, {1.0f, 0.0f, 1.0f}},
        {4.0f, 2.5f, true, {3.5f, 4.5f, 5.5f}},
        {4.0f, 3.0f, true, {4.0f, 0.0f}},
        {4.0f, 0.5f, false, {-0.5f, 4.0f, 3.0f}},
    };
    for (const Case& c : cases) {
        g.maxValue = c.maxValue;
        *g.value(1) = c.start;
        for (float e : c.expected) {
            c.up ? g.incValue(1) : g.deIncValue(1);
            EXPECT_EQ(*g.value(1), e) << c.maxValue << " from " << c.start;
        }
    }
    // Only a flag of exactly 1 turns to 0 here. The others tried, 0, 7 and all bits set, become 1,
    // so the toggle is neither a bit flip nor a plain test for non-zero.
    for (const auto& [from, to] : {std::pair<uint64_t, uint64_t>{0, 1}, {1, 0}, {7, 1}, {~0ull, 1}}) {
        *g.glide(2) = from;
        g.incBtnValue(2);
        EXPECT_EQ(*g.glide(2), to);
    }
    g.incValue(4); // beyond the steps: nothing
    g.defaultize();
    EXPECT_EQ(glideValues(g), std::vector<float>(4, 0.0f));
    EXPECT_EQ(glideFlags(g), std::vector<uint64_t>(4, 0));
}

// ---- shifts -----------------------------------------------------------------------------

TEST_F(StepDataEdits, PolyShiftsRotateTheStepsOfTheirRange)
{
    // A range runs from a up to but not including b; b = 0 means the end of the table, and a
    // larger b is cut to 16. A left shift moves the first step of the range to its end: row 0
    // holds 4, 0, 1, 2 in steps 4 to 7, which becomes 0, 1, 2, 4.
    struct Case {
        unsigned long a, b;
        bool left;
    };
    for (const Case c : {Case{0, 0, true}, Case{0, 0, false}, Case{4, 8, true}, Case{4, 8, false},
                         Case{15, 0, true}, Case{3, 40, false}, Case{9, 9, true}, Case{20, 0, false}}) {
        KxDataMatrixPolyFloat m(nullptr);
        fillSteps(m);
        std::vector<std::vector<int>> expected = {row(m, 0), row(m, 1)};
        const unsigned long end = std::min<unsigned long>(c.b ? c.b : 16, 16);
        // An empty range such as 9 to 9, or a start past the table such as 20, must change
        // nothing. The guard also keeps the iterators below inside the vector.
        for (auto& r : expected)
            if (c.a < end)
                std::rotate(r.begin() + static_cast<long>(c.a),
                            c.left ? r.begin() + static_cast<long>(c.a) + 1 : r.begin() + static_cast<long>(end) - 1,
                            r.begin() + static_cast<long>(end));
        c.left ? m.leftShift(c.a, c.b) : m.rightShift(c.a, c.b);
        EXPECT_EQ(row(m, 0), expected[0]) << c.a << ".." << c.b << (c.left ? " left" : " right");
        EXPECT_EQ(row(m, 1), expected[1]);
    }
    // The whole-table shifts of the step ring.
    KxDataMatrixPolyFloat m(nullptr);
    fillSteps(m);
    const std::vector<int> w = row(m, 0);
    m.doDimensionalLeftShift(0, 0);
    EXPECT_EQ(row(m, 0), rotated(w, 1));
    // Two right shifts after the one left shift leave the table one step to the right of w.
    m.doDimensionalRightShift(0, 0);
    m.doDimensionalRightShift(0, 0);
    EXPECT_EQ(row(m, 0), rotated(w, -1));
}

// Values and flags behave differently in a left shift. The values rotate, so step 15 receives the
// 0 of step 0. The flags of steps 3 and 8 do not arrive on steps 2 and 7 but are cleared, while
// step 15 keeps its own.
TEST_F(StepDataEdits, GlideLeftShiftClearsTheMovedFlagsAndKeepsTheLastOne)
{
    KxGlideTable g(nullptr);
    fillGlideSteps(g);
    g.leftShift(0, 0);
    std::vector<float> values(16);
    for (unsigned x = 0; x < 16; ++x)
        values[x] = static_cast<float>((x + 1) % 16);
    EXPECT_EQ(glideValues(g), values);
    std::vector<uint64_t> flags(16, 0);
    flags[15] = 1;
    EXPECT_EQ(glideFlags(g), flags);
}

// Each step takes value and flag from the step before it, and step 0 takes those of step 15, so
// the flags on 3, 8 and 15 end up on 4, 9 and 0. They are saved first because the shift overwrites
// them.
TEST_F(StepDataEdits, GlideRightShiftRotatesValuesAndFlagsTogether)
{
    KxGlideTable g(nullptr);
    fillGlideSteps(g);
    const std::vector<uint64_t> before = glideFlags(g);
    g.doDimensionalRightShift(0, 0);
    for (unsigned x = 0; x < 16; ++x) {
        EXPECT_EQ(*g.value(x), static_cast<float>((x + 15) % 16)) << x;
        EXPECT_EQ(*g.glide(x), before[(x + 15) % 16]) << x;
    }
    // A part range: steps 4..7 only.
    fillGlideSteps(g);
    // The end is exclusive: the value of step 7 wraps round to step 4, and step 8 keeps its own.
    g.rightShift(4, 8);
    EXPECT_EQ(glideValues(g), (std::vector<float>{0, 1, 2, 3, 7, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15}));
}

// ---- clipboards -------------------------------------------------------------------------

TEST_F(StepDataEdits, PolyPasteRepeatsACopiedRangeAndAWholeCopyReproducesTheLayer)
{
    KxDataMatrixPolyFloat source(nullptr);
    KxDataMatrixPolyFloat target(nullptr);
    fillSteps(source);
    fillSteps(target);
    source.copyKey = target.copyKey = 7;
    // The source copies from its layer 0 and the target pastes into layer 1, so a paste that wrote
    // to the copied layer's index would be noticed.
    target.currentLayer = 1;

    // Steps 0 to 3 are taken, and a paste over the whole target repeats them: step 6 gets the
    // value of step 2.
    source.copy(0, 4);
    target.paste(0, 0);
    std::vector<int> four;
    for (int k = 0; k < 16; ++k)
        four.push_back(k % 4 % 5);
    EXPECT_EQ(row(target, 0), four);
    EXPECT_EQ(*target.cell(0, 5, 0), 0.0f + 5 % 5); // the other layer is untouched

    source.currentLayer = 0;
    // Equal ends mean the whole table in copy and paste, also when they are not 0. In the shifts
    // such a range is empty.
    source.copy(3, 3);
    target.paste(2, 2);
    EXPECT_EQ(row(target, 0), row(source, 0));
    EXPECT_EQ(row(target, 1), row(source, 1));
    // One clone per key: the second copy replaced the first.
    EXPECT_EQ(kxStaticCopyHelper(KxStaticCopyHelper::dataMatrix).clones.size(), 1u);
}

// The plain and the dimensional clipboard each go by their own key. The target gets nothing while
// its key is 4 against the source's 3, and the whole layer once both are 3.
TEST_F(StepDataEdits, PolyDimensionalClipboardIsKeyedApartAndAnOffKeyCopiesNothing)
{
    KxDataMatrixPolyFloat source(nullptr);
    KxDataMatrixPolyFloat target(nullptr);
    fillSteps(source);
    ASSERT_TRUE(target.init(16, 2, 1, 5));
    source.copy(0, 0); // the plain key is off
    EXPECT_TRUE(kxStaticCopyHelper(KxStaticCopyHelper::dataMatrix).clones.empty());
    source.dimensionalCopyKey = 3;
    target.dimensionalCopyKey = 4;
    source.doDimensionalCopy(0, 0);
    target.doDimensionalPaste(0, 0); // another key: nothing
    EXPECT_EQ(row(target, 0), std::vector<int>(16, 0));
    target.dimensionalCopyKey = 3;
    target.doDimensionalPaste(0, 0);
    EXPECT_EQ(row(target, 1), row(source, 1));
}

TEST_F(StepDataEdits, PolyPasteFromACloneOfAnotherShapeStaysInsideTheClone)
{
    struct Shape {
        unsigned long steps, rows, layers, copyA, copyB;
    };
    for (const Shape s : {Shape{4, 1, 1, 0, 0}, Shape{3, 5, 1, 1, 40}, Shape{32, 2, 3, 20, 40}, Shape{1, 1, 1, 0, 0},
                          Shape{8, 1, 2, 9, 12}}) {
        clearClipboards();
        KxDataMatrixPolyFloat source(nullptr);
        ASSERT_TRUE(source.init(s.steps, s.rows, s.layers, 9));
        // The last layer is filled and copied, so for sources with several layers a paste that
        // read layer 0 of the clone would fail.
        source.currentLayer = s.layers - 1;
        // Filled cells hold 1 to 8, so an expected 0 in the target cannot be mistaken for a pasted
        // value.
        for (unsigned long x = 0; x < s.steps; ++x)
            for (unsigned long y = 0; y < s.rows; ++y)
                source.setValue(x, y, static_cast<int>(1 + (x + y) % 8));
        source.copyKey = 2;
        source.copy(s.copyA, s.copyB);

        KxDataMatrixPolyFloat target(nullptr);
        target.defaultValue = 0;
        ASSERT_TRUE(target.init(16, 3, 1, 9));
        target.copyKey = 2;
        target.paste(0, 0);
        // Works out the copied range: equal ends mean all steps, and the end is cut to the
        // source's size. Three steps copied from 1 to 40 become 1 to 3, so target step x reads
        // source step 1 + x % 2. Eight steps copied from 9 to 12 become 9 to 8, which is empty,
        // and the target keeps its zeros.
        const unsigned long from = s.copyA == s.copyB ? 0 : s.copyA;
        const unsigned long to = s.copyA == s.copyB ? s.steps : std::min(s.copyB, s.steps);
        for (unsigned long x = 0; x < 16; ++x) {
            for (unsigned long y = 0; y < 3; ++y) {
                int expected = 0;
                // Rows the source does not have are left alone: a one-row source fills row 0 only.
                if (from < to && y < s.rows)
                    expected = static_cast<int>(1 + (from + x % (to - from) + y) % 8);
                EXPECT_EQ(target.getValueAnimationState(x, y), expected)
                    << s.steps << "x" << s.rows << " step " << x << " row " << y;
            }
        }
    }
}

TEST_F(StepDataEdits, GlidePasteRepeatsACopiedRangeWithItsFlagsAndStaysInsideTheClone)
{
    KxGlideTable source(nullptr);
    fillGlideSteps(source);
    source.copyKey = 1;
    // Steps 2 to 5 repeat over the target. The only flag in that range is the one on step 3, so it
    // lands on steps 1, 5, 9 and 13.
    source.copy(2, 6);
    KxGlideTable target(nullptr);
    ASSERT_TRUE(target.init(16, 1));
    target.copyKey = 1;
    target.paste(0, 0);
    for (unsigned x = 0; x < 16; ++x) {
        EXPECT_EQ(*target.value(x), static_cast<float>(2 + x % 4)) << x;
        EXPECT_EQ(*target.glide(x), 2 + x % 4 == 3 ? 1u : 0u) << x;
    }
    // A whole copy reproduces the layer; a shorter clone is repeated, never overread.
    source.copy(0, 0);
    target.paste(0, 0);
    EXPECT_EQ(glideValues(target), glideValues(source));
    EXPECT_EQ(glideFlags(target), glideFlags(source));
    KxGlideTable shorter(nullptr);
    ASSERT_TRUE(shorter.init(3, 1));
    *shorter.value(2) = 9.0f;
    shorter.copyKey = 1;
    // The clone holds 0, 0, 9 and the end 30 is cut to 3. That leaves steps 1 and 2, so the pair
    // 0, 9 fills the target.
    shorter.copy(1, 30);
    target.paste(0, 0);
    EXPECT_EQ(glideValues(target), (std::vector<float>{0, 9, 0, 9, 0, 9, 0, 9, 0, 9, 0, 9, 0, 9, 0, 9}));
    // The dimensional clipboard with its own key.
    source.dimensionalCopyKey = target.dimensionalCopyKey = 5;
    source.doDimensionalCopy(0, 0);
    // Writes steps 4 and 5 only, taking them from the start of the clone, so they become 0 and 1.
    // Step 6 keeps the 0 of the paste before; if the end were inclusive it would hold 2.
    target.doDimensionalPaste(4, 6);
    EXPECT_EQ(*target.value(4), 0.0f);
    EXPECT_EQ(*target.value(5), 1.0f);
    EXPECT_EQ(*target.value(6), 0.0f);
}

// ---- random draws -----------------------------------------------------------------------

TEST_F(StepDataEdits, PolyRandomizeDrawsOncePerCellOrTwiceForACellNotEmptied)
{
    for (const float zeroProbability : {0.0f, 0.5f, 0.9f}) {
        KxDataMatrixPolyFloat m(nullptr);
        ASSERT_TRUE(m.init(16, 3, 2, 7));
        m.currentLayer = 1;
        m.zeroProbability = zeroProbability;
        KxLIB::randStart = 12345;
        int s = 12345;
        std::vector<int> expected;
        // The order of these loops matters: each draw follows from the one before, so going row by
        // row would give the cells other values.
        for (int x = 0; x < 16; ++x) {
            for (int y = 0; y < 3; ++y) {
                s = kxNextRandStart(s);
                float u = unit(s);
                if (zeroProbability != 0.0f) {
                    // With a non-zero probability the first draw only decides whether the cell is
                    // emptied. An emptied cell uses that one draw; any other takes its value from
                    // a second one.
                    if (u <= zeroProbability) {
                        expected.push_back(0);
                        continue;
                    }
                    s = kxNextRandStart(s);
                    u = unit(s);
                }
                // Spreads the draw over the seven values 0 to 6: 0.5 gives 3.5, cut to 3, and a
                // draw close to 1 gives about 6.5, cut to 6.
                expected.push_back(static_cast<int>(u * 6.0f + 0.5f));
            }
        }
        m.doDimensionalRandomize();
        // An equal end state shows that the library made just as many draws as this model, which
        // the cell values alone would not prove.
        EXPECT_EQ(KxLIB::randStart.load(), s) << zeroProbability;
        std::vector<int> got;
        for (unsigned long x = 0; x < 16; ++x)
            for (unsigned long y = 0; y < 3; ++y)
                got.push_back(m.getValueAnimationState(x, y));
        EXPECT_EQ(got, expected) << zeroProbability;
        EXPECT_EQ(*m.cell(0, 5, 1), 0.0f);
    }
}

TEST_F(StepDataEdits, GlideRandomizeDrawsValueThenFlagAndMutateFollowsTheGenerator)
{
    for (const float zeroProbability : {0.0f, 0.4f}) {
        KxGlideTable g(nullptr);
        ASSERT_TRUE(g.init(16, 1));
        g.maxValue = 5.0f;
        g.zeroProbability = zeroProbability;
        KxLIB::randStart = -987654;
        int s = -987654;
        std::vector<float> values;
        std::vector<uint64_t> flags;
        for (int x = 0; x < 16; ++x) {
            s = kxNextRandStart(s);
            float u = unit(s);
            if (zeroProbability != 0.0f && u <= zeroProbability) {
                values.push_back(0.0f);
            } else {
                if (zeroProbability != 0.0f) {
                    s = kxNextRandStart(s);
                    u = unit(s);
                }
                values.push_back(std::trunc(u * 5.0f + 0.5f));
            }
            // The flag takes its own draw even when the value was emptied. A step therefore uses
            // two draws, or three when the probability is non-zero and the value was kept.
            s = kxNextRandStart(s);
            flags.push_back(unit(s) > zeroProbability ? 1 : 0);
        }
        g.randomize();
        EXPECT_EQ(KxLIB::randStart.load(), s);
        EXPECT_EQ(glideValues(g), values);
        EXPECT_EQ(glideFlags(g), flags);
        if (zeroProbability == 0.0f) {
            // With probability 0 a flag stays clear only if its draw comes out as exactly 0, so
            // one such step among the 16 is allowed.
            EXPECT_GE(std::count(flags.begin(), flags.end(), 1u), 15);
        }

        // Mutate draws once per non-zero value and leaves the flags.
        for (float& v : values) {
            // Skipped before the draw: drawing for a zero would move the generator on and change
            // the later results.
            if (v == 0.0f)
                continue;
            s = kxNextRandStart(s);
            // The bracket lies between about 0 and 0.5, so a value grows by 0 to 2. A state of 0
            // adds 0.25 * 4 = 1: 3 becomes 4, while 4 reaches the limit of 5 and restarts at 1.
            float next = v + (static_cast<float>(s) * 1.1641532e-10f + 0.25f) * 4.0f;
            if (next >= 5.0f)
                next = 1.0f;
            if (next <= 0.0f)
                next = 4.0f;
            v = next;
        }
        g.mutate();
        EXPECT_EQ(KxLIB::randStart.load(), s);
        EXPECT_EQ(glideValues(g), values);
        EXPECT_EQ(glideFlags(g), flags);
    }
}

// maxValue stays at its default of 1 and the table holds only 0 and 1. The test compares the
// values alone, so it does not settle whether mutate advances the generator here.
TEST_F(StepDataEdits, GlideMutateWithMaxValueOneChangesNothing)
{
    KxGlideTable g(nullptr);
    ASSERT_TRUE(g.init(8, 1));
    for (unsigned x = 0; x < 8; ++x)
        *g.value(x) = x % 2 ? 1.0f : 0.0f;
    const std::vector<float> before = glideValues(g);
    KxLIB::randStart = 99;
    g.mutate();
    EXPECT_EQ(glideValues(g), before);
}

// ---- clones and registration -------------------------------------------------------------

TEST_F(StepDataEdits, ClonesCarryEveryLayerAndKeyAndAreNeverRegistered)
{
    // Declared before the owners so that it is destroyed after them: they take themselves out of
    // its list when they go.
    KxSystemInfo info(4, nullptr, nullptr, nullptr);
    KxDataMatrixPolyFloat poly(&info, 3);
    KxGlideTable glide(&info, 3);
    ASSERT_EQ(info.initModules.size(), 2u);
    fillSteps(poly);
    fillGlideSteps(glide);
    for (KxInitInterface* owner : {static_cast<KxInitInterface*>(&poly), static_cast<KxInitInterface*>(&glide)}) {
        owner->copyKey = 11;
        owner->dimensionalCopyKey = 12;
        // Differs from the layer 3 given to the constructors, so the clones must take the owner's
        // present layer and not its first one.
        owner->setInitLayer(5);
    }
    poly.currentLayer = 1;
    glide.currentLayer = 1;
    // These marks exist on layer 1 only, so a clone that copied layer 0 twice would be noticed.
    glide.values[1][2] = 4.0f;
    glide.glides[1][2] = 1;

    std::unique_ptr<KxInitInterface> polyClone(poly.createClone());
    std::unique_ptr<KxInitInterface> glideClone(glide.createClone());
    EXPECT_EQ(info.initModules.size(), 2u);
    // The casts check the clone's real type and give access to the fields that the common base
    // does not have.
    auto* p = dynamic_cast<KxDataMatrixPolyFloat*>(polyClone.get());
    auto* g = dynamic_cast<KxGlideTable*>(glideClone.get());
    ASSERT_TRUE(p && g);
    for (KxInitInterface* clone : {polyClone.get(), glideClone.get()}) {
        EXPECT_TRUE(clone->noInitModule);
        EXPECT_EQ(clone->initLayer, 5u);
        EXPECT_EQ(clone->copyKey, 11u);
        EXPECT_EQ(clone->dimensionalCopyKey, 12u);
    }
    EXPECT_EQ(p->systemInfo, &info);
    EXPECT_EQ(p->currentLayer, 1u);
    EXPECT_EQ(p->numValues, poly.numValues);
    for (uint64_t l = 0; l < 2; ++l)
        for (uint64_t x = 0; x < 16; ++x)
            for (uint64_t y = 0; y < 2; ++y)
                EXPECT_EQ(*p->cell(l, x, y), *poly.cell(l, x, y));
    EXPECT_EQ(g->currentLayer, 1u);
    // fillGlideSteps set the source to 20, so this shows that maxValue is not carried over, unlike
    // the poly matrix's numValues.
    EXPECT_EQ(g->maxValue, 1.0f); // a clone starts at the defaults
    for (unsigned l = 0; l < 2; ++l)
        for (unsigned x = 0; x < 16; ++x) {
            EXPECT_EQ(g->values[l][x], glide.values[l][x]);
            EXPECT_EQ(g->glides[l][x], glide.glides[l][x]);
        }
    // The clones are not in the list, so destroying them must not take out the entries of the
    // objects they were made from.
    polyClone.reset();
    glideClone.reset();
    EXPECT_EQ(info.initModules.size(), 2u);
}

TEST_F(StepDataEdits, DestroyingARegisteredOwnerRemovesItFromTheContextOnce)
{
    KxSystemInfo info(4, nullptr, nullptr, nullptr);
    auto poly = std::make_unique<KxDataMatrixPolyFloat>(&info);
    auto mono = std::make_unique<KxDataMatrixMonoFloat>(&info);
    auto glide = std::make_unique<KxGlideTable>(&info);
    // Passes true as the last argument and is therefore missing from the list below, although it
    // has the same context.
    KxDataMatrixPolyFloat quiet(&info, 0, true);
    KxInitInterface* p = poly.get();
    KxInitInterface* m = mono.get();
    KxInitInterface* g = glide.get();
    EXPECT_EQ(info.initModules, (std::vector<KxInitInterface*>{p, m, g}));
    // Another entry of the same object stays: the owner takes out only its own one.
    info.addInitModule(p);
    // The list is p, m, g, p at this point. The destructor takes out the first p, and the one
    // added by hand stays at the end.
    poly.reset();
    EXPECT_EQ(info.initModules, (std::vector<KxInitInterface*>{m, g, p}));
    glide.reset();
    mono.reset();
    // The p that is left belongs to a destroyed object: it may be compared here but not followed.
    EXPECT_EQ(info.initModules, (std::vector<KxInitInterface*>{p}));
}

} // namespace
