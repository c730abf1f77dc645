// The button and list step rows: their block in a chunk and hostile blocks,
// stepping, shifts, defaults, the random commands on the shared generator,
// the clipboards and the context's init-module list.
#include "KxBtnLine.h"
#include "KxChunk.h"
#include "KxCopyHelper.h"
#include "KxLIB.h"
#include "KxLibraryStartup.h"
#include "KxListLine.h"
#include "KxStepRowFeed.h"
#include "KxSystemInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Reads the current dimension, so a test of a row with several dimensions selects one first.
std::vector<float> rowOf(const KxStepRow& r) {
    std::vector<float> out;
    for (std::uint64_t s = 0; s < r.steps; ++s) out.push_back(r.valueAt(s));
    return out;
}

// Writes into the current dimension from step 0 on; steps beyond the end of v keep what they held.
void setRow(KxStepRow& r, const std::vector<float>& v) {
    for (std::size_t s = 0; s < v.size(); ++s) r.setValueAt(s, v[s]);
}

std::vector<std::uint32_t> written(KxStepRow& r) { return kxtest::stepRowWords(r); }

// The answers seen in these tests are 1 for an accepted block, 3 for one that is malformed or too
// short, and 4 for a later version. pos counts words, not bytes.
struct ReadResult {
    int result;
    std::uint32_t pos;
};

ReadResult readWords(KxStepRow& r, const std::vector<std::uint32_t>& words, bool skip = false) {
    ReadResult out{0, 0};
    out.result = kxtest::readStepRowBytes(r, reinterpret_cast<const std::uint8_t*>(words.data()), words.size() * 4,
                                          skip, &out.pos);
    return out;
}

// Copies the bit pattern instead of converting the number, so 1.0f becomes 0x3F800000 and a NaN
// passes through as it is.
std::uint32_t bitsOf(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Builds a block by hand, independently of the writer: six header words, then the values, one
// dimension after another. The counts are not compared with the number of values, which lets a
// test state a false layout; a count of -1 becomes 0xFFFFFFFF.
std::vector<std::uint32_t> block(int dims, int steps, int current, int maximumWord, const std::vector<float>& values,
                                 int tag = 91851533, int version = 1) {
    std::vector<std::uint32_t> w{static_cast<std::uint32_t>(tag), static_cast<std::uint32_t>(version),
                                 static_cast<std::uint32_t>(dims), static_cast<std::uint32_t>(steps),
                                 static_cast<std::uint32_t>(current), static_cast<std::uint32_t>(maximumWord)};
    for (float v : values) w.push_back(bitsOf(v));
    return w;
}

class StepRowTest : public ::testing::Test {
protected:
    // The clipboards outlive a test, so a copy left there under key 1, say, could be pasted by a
    // later one.
    void TearDown() override {
        for (auto which : {KxStaticCopyHelper::btnlineTable, KxStaticCopyHelper::btnlineDimensional,
                           KxStaticCopyHelper::listlineTable, KxStaticCopyHelper::listlineDimensional})
            kxStaticCopyHelper(which).clear();
    }
    // Rows enter themselves in its module list and leave it when destroyed. As a fixture member it
    // outlives the rows local to a test body.
    KxSystemInfo info{1, nullptr, nullptr, nullptr};
};

TEST_F(StepRowTest, BlockHoldsTagVersionLayoutCurrentDimensionWholeMaximumAndValues) {
    KxBtnLine row(&info, 3, 2);
    row.maximum = 3.7f;
    row.currentDimension = 1;
    setRow(row, {1, 2, 3});
    // The maximum of 3.7 is stored as the whole number 3. Dimension 0 was not written and comes
    // first as three zeros; the values set in dimension 1 follow.
    EXPECT_EQ(written(row), block(2, 3, 1, 3, {0, 0, 0, 1, 2, 3}));
    EXPECT_EQ(row.kind, 8);
    EXPECT_EQ(KxListLine(&info, 1, 1).kind, 9);
}

TEST_F(StepRowTest, ReadRestoresValuesAndCountsButNotTheCurrentDimension) {
    KxBtnLine source(&info, 5, 3);
    source.maximum = 4.0f;
    source.currentDimension = 2;
    setRow(source, {4, 3, 2, 1, 0});
    KxBtnLine target(&info, 2, 1);
    const std::vector<std::uint32_t> words = written(source);
    // The block has 6 + 5 x 3 = 21 words, and the cursor must end right behind them.
    const ReadResult r = readWords(target, words);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.pos, words.size());
    EXPECT_EQ(target.steps, 5u);
    EXPECT_EQ(target.dims, 3u);
    EXPECT_EQ(target.maximum, 4.0f);
    // The block names dimension 2, yet the target stays on its own 0. The test then selects 2
    // itself to see the values the source wrote there.
    EXPECT_EQ(target.currentDimension, 0u);
    target.currentDimension = 2;
    EXPECT_EQ(rowOf(target), (std::vector<float>{4, 3, 2, 1, 0}));

    // The list row keeps its own maximum.
    KxListLine list(&info, 5, 3);
    list.maximum = 7.0f;
    // The block came from a button row: both kinds of row accept the same format.
    EXPECT_EQ(readWords(list, words).result, 1);
    EXPECT_EQ(list.maximum, 7.0f);
}

TEST_F(StepRowTest, FixedLayoutKeepsItsShapeAndConsumesTheWholeBlock) {
    std::vector<float> values;
    for (int i = 0; i < 16; ++i) values.push_back(static_cast<float>(i + 1));
    const std::vector<std::uint32_t> words = block(2, 8, 0, 9, values);
    for (bool list : {false, true}) {
        std::unique_ptr<KxStepRow> row;
        if (list) row = std::make_unique<KxListLine>(&info, 4, 1);
        else row = std::make_unique<KxBtnLine>(&info, 4, 1);
        row->fixedLayout = true;
        // Only the first 4 of the 8 steps of dimension 0 fit. The other 12 values are still passed
        // over, so whatever follows in the chunk would be read from the right place.
        const ReadResult r = readWords(*row, words);
        EXPECT_EQ(r.result, 1);
        EXPECT_EQ(r.pos, 6u + 16u);
        EXPECT_EQ(row->steps, 4u);
        EXPECT_EQ(row->dims, 1u);
        EXPECT_EQ(rowOf(*row), (std::vector<float>{1, 2, 3, 4}));
    }
}

TEST_F(StepRowTest, HostileBlocksAreRefusedAndLeaveTheRowAsItWas) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> words;
        int result;
    };
    // Each entry fails a different check. In the huge case the product of the two counts would
    // wrap to 1 in 32 bits and seem to fit the two values present, so the comparison needs wider
    // arithmetic. A later version has an answer of its own, 4, apart from the 3 for damaged data.
    const std::vector<Case> cases = {
        {"another tag", block(1, 2, 0, 3, {1, 1}, 12345), 3},
        {"a later version", block(1, 2, 0, 3, {1, 1}, 91851533, 2), 4},
        {"negative dimensions", block(-1, 2, 0, 3, {1, 1}), 3},
        {"negative steps", block(1, -5, 0, 3, {1, 1}), 3},
        {"more values than words", block(3, 4, 0, 3, {1, 1}), 3},
        {"huge counts", block(0x7FFFFFFF, 0x7FFFFFFF, 0, 3, {1, 1}), 3},
        {"a cut header", {91851533u, 1u, 1u}, 3},
        {"nothing", {}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KxBtnLine row(&info, 3, 1);
        // Maximum, shape and values are set to something other than a new row's, so a reader that
        // stored part of a block before refusing it would be noticed.
        row.maximum = 2.0f;
        setRow(row, {2, 1, 2});
        EXPECT_EQ(readWords(row, c.words).result, c.result);
        EXPECT_EQ(row.steps, 3u);
        EXPECT_EQ(row.dims, 1u);
        EXPECT_EQ(row.maximum, 2.0f);
        EXPECT_EQ(rowOf(row), (std::vector<float>{2, 1, 2}));
    }
}

TEST_F(StepRowTest, SmallerLayoutKeepsTheCurrentDimensionInsideAndNonFiniteValuesReadAsZero) {
    KxBtnLine row(&info, 2, 4);
    row.currentDimension = 3;
    const float nan = std::nanf("");
    // Dimension 3 does not exist in the new layout of two, so the row moves to the last one, 1.
    // That dimension receives the NaN and the infinity, and both must read as 0.
    EXPECT_EQ(readWords(row, block(2, 2, 0, 1, {1, 0, nan, INFINITY})).result, 1);
    EXPECT_EQ(row.currentDimension, 1u);
    EXPECT_EQ(rowOf(row), (std::vector<float>{0, 0}));
    // A block of no values keeps the layout and reads nothing more.
    EXPECT_EQ(readWords(row, block(0, 5, 0, 1, {})).result, 1);
    EXPECT_EQ(row.dims, 2u);
}

TEST_F(StepRowTest, SkipConsumesTheBlockAndKeepsEverything) {
    KxBtnLine row(&info, 2, 1);
    setRow(row, {1, 1});
    const std::vector<std::uint32_t> words = block(2, 3, 0, 5, {1, 2, 3, 4, 5, 6});
    // All 12 words are consumed, 6 of header and 6 of values, though nothing from them reaches the
    // row.
    const ReadResult r = readWords(row, words, true);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.pos, words.size());
    EXPECT_EQ(row.steps, 2u);
    EXPECT_EQ(row.maximum, 1.0f);
    EXPECT_EQ(rowOf(row), (std::vector<float>{1, 1}));
}

TEST_F(StepRowTest, StepsWrapAsEachTwinCounts) {
    struct Case {
        bool list;
        bool up;
        std::vector<float> walk;
    };
    // With a maximum of 3 the button row counts 0 to 3 and the list row 0 to 2, so the list row
    // wraps one step earlier in both directions.
    const std::vector<Case> cases = {
        {false, true, {0, 1, 2, 3, 0}},
        {false, false, {0, 3, 2, 1, 0}},
        {true, true, {0, 1, 2, 0}},
        {true, false, {0, 2, 1, 0}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<KxStepRow> row;
        if (c.list) row = std::make_unique<KxListLine>(&info, 1, 1);
        else row = std::make_unique<KxBtnLine>(&info, 1, 1);
        row->maximum = 3.0f;
        std::vector<float> seen{row->valueAt(0)};
        for (std::size_t i = 1; i < c.walk.size(); ++i) {
            if (c.up) row->incValue(0);
            else row->deIncValue(0);
            seen.push_back(row->valueAt(0));
        }
        EXPECT_EQ(seen, c.walk) << (c.list ? "list " : "button ") << (c.up ? "up" : "down");
    }
}

TEST_F(StepRowTest, ShiftsRotateARangeAndTheOpenEndDiffersBetweenTheTwins) {
    struct Case {
        bool list;
        bool left;
        std::uint64_t from, to;
        std::vector<float> expected;
    };
    // The end of a range is exclusive, and 0 as the end leaves it open: 1..3 swaps the values 2
    // and 3 and leaves 4 alone. In a left shift the list row's open end stops before the last
    // step, giving 2 3 1 4, while the button row turns the whole row into 2 3 4 1. Open right
    // shifts agree. An end past the row, such as 9, changes nothing.
    const std::vector<Case> cases = {
        {true, true, 0, 0, {2, 3, 1, 4}},   {false, true, 0, 0, {2, 3, 4, 1}},
        {true, false, 0, 0, {4, 1, 2, 3}},  {false, false, 0, 0, {4, 1, 2, 3}},
        {false, true, 1, 3, {1, 3, 2, 4}},  {false, false, 1, 4, {1, 4, 2, 3}},
        {false, true, 2, 3, {1, 2, 3, 4}},  {false, true, 3, 2, {1, 4, 3, 4}},
        {false, false, 2, 3, {1, 2, 3, 4}}, {false, true, 0, 9, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<KxStepRow> row;
        if (c.list) row = std::make_unique<KxListLine>(&info, 4, 1);
        else row = std::make_unique<KxBtnLine>(&info, 4, 1);
        setRow(*row, {1, 2, 3, 4});
        if (c.left) row->leftShift(c.from, c.to);
        else row->rightShift(c.from, c.to);
        EXPECT_EQ(rowOf(*row), c.expected)
            << (c.list ? "list " : "button ") << (c.left ? "left " : "right ") << c.from << ".." << c.to;
    }
}

TEST_F(StepRowTest, PasteTilesTheCopiedRangeOverTheDestination) {
    KxBtnLine source(&info, 6, 2);
    source.currentDimension = 1;
    setRow(source, {0, 0, 5, 6, 0, 0});
    source.copyKey = 7;
    // Takes steps 2 and 3 of the current dimension, the values 5 and 6, since the end is
    // exclusive.
    source.copy(2, 4);
    KxBtnLine target(&info, 6, 1);
    target.copyKey = 7;
    target.paste(0, 0);
    EXPECT_EQ(rowOf(target), (std::vector<float>{5, 6, 5, 6, 5, 6}));
    // A range of its own, and an empty one.
    setRow(target, {1, 1, 1, 1, 1, 1});
    // The pattern starts anew at the first step of the destination, not at step 0, so steps 1 to 3
    // receive 5, 6, 5.
    target.paste(1, 4);
    EXPECT_EQ(rowOf(target), (std::vector<float>{1, 5, 6, 5, 1, 1}));
    target.paste(4, 2);
    EXPECT_EQ(rowOf(target), (std::vector<float>{1, 5, 6, 5, 1, 1}));
    // Another key finds nothing; the list rows have clipboards of their own.
    KxListLine list(&info, 6, 1);
    // The same key as above, so a clipboard shared by both kinds of row would fill this one with 5
    // and 6.
    list.copyKey = 7;
    list.paste(0, 0);
    EXPECT_EQ(rowOf(list), (std::vector<float>(6, 0.0f)));

    // The dimensional clipboard, keyed by the dimensional key.
    source.dimensionalCopyKey = 3;
    // Copies the source's whole current dimension under key 3, so the paste replaces the target's
    // row completely, zeros included.
    source.doDimensionalCopy(0, 0);
    target.dimensionalCopyKey = 3;
    target.doDimensionalPaste(0, 0);
    EXPECT_EQ(rowOf(target), (std::vector<float>{0, 0, 5, 6, 0, 0}));
}

TEST_F(StepRowTest, CopyWithoutAKeyDoesNothing) {
    KxListLine row(&info, 4, 1);
    KxCopyHelper& clipboard = kxStaticCopyHelper(KxStaticCopyHelper::listlineTable);
    KxCopyHelper& dimensional = kxStaticCopyHelper(KxStaticCopyHelper::listlineDimensional);
    // A new row's key counts as none, so neither clipboard may gain an entry.
    row.copy(0, 0);
    row.doDimensionalCopy(0, 0);
    EXPECT_TRUE(clipboard.clones.empty());
    EXPECT_TRUE(dimensional.clones.empty());
    row.copyKey = 1;
    row.copy(0, 0);
    // A second copy under the same key takes the place of the first, so one clone remains, and its
    // start is that of the later range.
    row.copy(1, 2);
    ASSERT_EQ(clipboard.clones.size(), 1u);
    EXPECT_EQ(clipboard.clones[0]->copyStart, 1u);
}

TEST_F(StepRowTest, ClonesNeverJoinTheInitModulesAndARowLeavesThemOnce) {
    const std::size_t before = info.initModules.size();
    {
        KxBtnLine row(&info, 4, 2);
        KxListLine list(&info, 4, 2);
        EXPECT_EQ(info.initModules.size(), before + 2);
        row.copyKey = 2;
        row.currentDimension = 1;
        setRow(row, {1, 2, 3, 0});
        row.maximum = 3.0f;
        row.setInitLayer(5);
        row.copy(0, 0);
        // The caller owns this clone, whereas the one made by copy stays in the clipboard and is
        // merely looked at below.
        std::unique_ptr<KxInitInterface> clone(list.createClone());
        EXPECT_EQ(info.initModules.size(), before + 2);
        auto* copied = dynamic_cast<KxBtnLine*>(kxStaticCopyHelper(KxStaticCopyHelper::btnlineTable).clones.at(0));
        ASSERT_NE(copied, nullptr);
        EXPECT_TRUE(copied->noInitModule);
        EXPECT_EQ(copied->currentDimension, 1u);
        EXPECT_EQ(copied->initLayer, 5u);
        EXPECT_EQ(copied->copyKey, 2u);
        // The source has 3, but the maximum is not carried over: the clone shows the 1 that a new
        // button row starts with.
        EXPECT_EQ(copied->maximum, 1.0f);
        EXPECT_EQ(rowOf(*copied), (std::vector<float>{1, 2, 3, 0}));
        // The same object registered twice leaves one entry per destruction.
        info.addInitModule(&row);
    }
    // The list had three new entries: row twice and list once. Each destructor took out one, so a
    // single entry for row is left.
    EXPECT_EQ(info.initModules.size(), before + 1);
    // The entry still points at the destroyed row, so it is dropped before anything can walk the
    // list.
    info.initModules.resize(before);
}

TEST_F(StepRowTest, DefaultsAreAlternatingOnlyForTheButtonRowWithItsFlag) {
    KxBtnLine row(&info, 5, 1);
    // With the flag set, even steps get 1 and odd steps 0, and defaultValue has no say. Once it is
    // cleared, defaultValue fills the row.
    row.alternateDefault = true;
    row.defaultize();
    EXPECT_EQ(rowOf(row), (std::vector<float>{1, 0, 1, 0, 1}));
    row.alternateDefault = false;
    row.defaultValue = 2.0f;
    row.doFullInit();
    EXPECT_EQ(rowOf(row), (std::vector<float>(5, 2.0f)));
    KxListLine list(&info, 3, 1);
    list.defaultValue = 1.0f;
    list.doDimensionalInit();
    EXPECT_EQ(rowOf(list), (std::vector<float>(3, 1.0f)));
}

// The generator as the library states it, written out independently.
struct Generator {
    int s;
    // The product wraps modulo 2^32 in unsigned arithmetic, where a signed one would be undefined
    // on overflow. It is then taken as signed, so the state can go negative. From 12345 the first
    // state is 209684132.
    int next() {
        const auto t = static_cast<std::int32_t>(static_cast<std::uint32_t>(s) * 16807u + 2201717u);
        s = t % 2147483647;
        return s;
    }
    // Maps the state, which lies within about 2.1 thousand million either side of 0, onto 0 to 1.
    // The state 209684132 gives about 0.549; half maps the same state onto 0 to 0.5.
    float unit() { return static_cast<float>(next()) * 2.3283064e-10f + 0.5f; }
    float half() { return static_cast<float>(next()) * 1.1641532e-10f + 0.25f; }
};

TEST_F(StepRowTest, RandomCommandsFollowTheSharedGeneratorExactly) {
    struct Case {
        bool list;
        float density;
        float maximum;
    };
    const std::vector<Case> cases = {{false, 0.0f, 3.0f},  {false, 0.4f, 5.0f}, {true, 0.0f, 6.0f},
                                     {true, -1.0f, 6.0f}, {true, 0.5f, 4.0f},  {false, 0.0f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.list ? "list " : "button ") << c.density << " " << c.maximum);
        std::unique_ptr<KxStepRow> row;
        if (c.list) row = std::make_unique<KxListLine>(&info, 32, 1);
        else row = std::make_unique<KxBtnLine>(&info, 32, 1);
        row->density = c.density;
        row->maximum = c.maximum;
        row->defaultValue = 2.0f;
        KxLIB::randStart = 12345;
        Generator g{12345};
        row->randomize();
        for (std::uint64_t s = 0; s < 32; ++s) {
            // One number is drawn for each step whatever the density is. A second draw happens
            // only in some branches below, and leaving one out or adding one would shift the steps
            // that follow.
            const float u1 = g.unit();
            float expected;
            if (!c.list) {
                // With a density the first draw decides whether the step is 0, and the second
                // gives the value. At density 0 the first draw is the value itself: about 0.549
                // with maximum 3 gives 3 x 0.549 + 0.5 = 2.15, cut to 2.
                expected = c.density != 0.0f && u1 <= c.density ? 0.0f
                                                                : std::trunc(c.maximum * (c.density == 0.0f ? u1 : g.unit()) + 0.5f);
                EXPECT_LE(row->valueAt(s), c.maximum);
            } else if (c.density == 0.0f) {
                expected = std::trunc((c.maximum - 1.0f) * u1 + 0.5f);
            } else if (c.density == -1.0f) {
                // At density -1 the first draw goes unused. With a maximum of 6 the result is the
                // whole part of 4u, plus 1, so 1 to 4 for any u below 1.
                expected = std::trunc((c.maximum - 2.0f) * g.unit()) + 1.0f;
                EXPECT_GE(row->valueAt(s), 1.0f);
                EXPECT_LE(row->valueAt(s), c.maximum - 2.0f);
            } else {
                // A first draw at or below the density leaves the step at the default value, 2,
                // and takes no second number.
                expected = u1 > c.density ? std::trunc((c.maximum - 1.0f) * g.unit() + 0.5f) : 2.0f;
            }
            EXPECT_EQ(row->valueAt(s), expected) << s;
            EXPECT_GE(row->valueAt(s), 0.0f);
        }
        // Equal states show that the row drew exactly as many numbers as this copy did, which
        // equal values alone would not prove.
        EXPECT_EQ(KxLIB::randStart.load(), g.s);

        // mutate draws only for steps that are not 0, and stays below the maximum.
        row->setValueAt(0, 0.0f);
        const std::vector<float> before = rowOf(*row);
        row->mutate();
        for (std::uint64_t s = 0; s < 32; ++s) {
            if (before[s] == 0.0f) {
                EXPECT_EQ(row->valueAt(s), 0.0f);
                continue;
            }
            // The draw adds up to half of maximum - 1. With maximum 6, a 5 and a draw of 0.4 give
            // 7, which reaches the maximum and so becomes 1.
            float t = before[s] + g.half() * (c.maximum - 1.0f);
            if (t >= c.maximum) t = 1.0f;
            if (t <= 0.0f) t = c.maximum - 1.0f;
            EXPECT_EQ(row->valueAt(s), t) << s;
            // At maximum 1 the overflow result 1 equals the maximum, so the strict bound can't
            // hold there.
            if (c.maximum > 1.0f) {
                EXPECT_LT(row->valueAt(s), c.maximum);
            }
        }
        EXPECT_EQ(KxLIB::randStart.load(), g.s);
        row->doDimensionalRandomize();
    }
}

TEST_F(StepRowTest, ListRowShiftsEntriesUpAndDownAndHandsOutItsYDataRow) {
    KxListLine row(&info, 4, 3);
    row.maximum = 3.0f;
    setRow(row, {0, 1, 2, 2});
    // Moving up lowers a value: steps 1 and 2 go from 1, 2 to 0, 1, and step 3 lies outside the
    // range. downShift raises values and wraps at the maximum, so the last 2 becomes 0.
    row.upShift(1, 3);
    EXPECT_EQ(rowOf(row), (std::vector<float>{0, 0, 1, 2}));
    row.downShift(0, 4);
    EXPECT_EQ(rowOf(row), (std::vector<float>{1, 1, 2, 0}));
    // A range whose start lies after its end leaves the row alone.
    row.downShift(3, 1);
    EXPECT_EQ(rowOf(row), (std::vector<float>{1, 1, 2, 0}));
    row.yDataDimension = 0;
    // No row value here is -1, so a step that getYData left unwritten would show.
    std::vector<float> out(4, -1.0f);
    row.getYData(out.data());
    EXPECT_EQ(out, (std::vector<float>{1, 1, 2, 0}));
    // Dimension 2 was never written. The buffer still holds the earlier row, so the zeros prove
    // that it is overwritten.
    row.yDataDimension = 2;
    row.getYData(out.data());
    EXPECT_EQ(out, (std::vector<float>(4, 0.0f)));
}

TEST_F(StepRowTest, InitKeepsAnEqualLayoutAndRefusesAnImpossibleOne) {
    KxBtnLine row(&info, 3, 1);
    setRow(row, {1, 2, 3});
    EXPECT_TRUE(row.init(3, 1));
    EXPECT_EQ(rowOf(row), (std::vector<float>{1, 2, 3}));
    EXPECT_FALSE(row.init(KxStepRow::kMaxCount + 1, 1));
    EXPECT_EQ(row.steps, 3u);
    // With its storage released the row has no current row, and the three commands after this must
    // do nothing instead of reaching into it. A later init gives fresh zeroed values.
    row.deInit();
    EXPECT_EQ(row.currentRow(), nullptr);
    row.incValue(0);
    row.randomize();
    row.leftShift(0, 0);
    EXPECT_TRUE(row.init(2, 2));
    EXPECT_EQ(rowOf(row), (std::vector<float>{0, 0}));
}

} // namespace
