/*
 * Checks a stack of equally long value rows: reading between rows, change counting, chunk loading,
 * and copy and paste. The tests build a KxTableXY on the fixture's info, often fill it with
 * fillRows, and compare single values or row copies. Calls that name no row act on the one picked
 * by setPosY, so the order of those calls decides what is touched. Loading tests turn 32-bit words
 * into a KxChunk and pass it to read, which returns 1 for a consumed chunk and 3 for a refused
 * one.
 */
#include "KxTableXY.h"

#include "KxChunkWords.h"
#include "KxCopyHelper.h"
#include "KxSystemInfo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

using kxtest::bits;
using kxtest::chunkWords;
using kxtest::loadWords;
using kxtest::word;

namespace {

class KxTableXYTest : public ::testing::Test {
protected:
    // Googletest builds a new fixture object for each test, so initModules starts empty every
    // time. As a member it also outlives the stacks declared inside a test body.
    KxSystemInfo info{1, nullptr, nullptr, nullptr};

    // Row y holds y * 100 + x at step x.
    static void fillRows(KxTableXY& s)
    {
        // The stack and its rows each have their own max. Setting it here reaches only rows built
        // later, so the loop widens every existing row as well before values such as 1103 are
        // written.
        s.max = 10000.0f;
        for (unsigned long y = 0; y < s.sizeY; ++y) {
            s.rows[y]->max = 10000.0f;
            for (unsigned long x = 0; x < s.size; ++x)
                s.setValue(x, y, static_cast<float>(y * 100 + x));
        }
    }
    // Returns a copy, so a result kept in a variable still holds the old values after the row is
    // written again.
    static std::vector<float> row(const KxTableXY& s, unsigned long y)
    {
        return std::vector<float>(s.rows[y]->values, s.rows[y]->values + s.rows[y]->size);
    }
    // Builds a stored stack by hand: marker, version, the extra word for versions below 1003, max
    // 100, min 0, steps, rows, values, then the name. The values are not checked against steps *
    // rows, which lets callers make chunks that are too short. A null name leaves out even the
    // length word, while an empty name writes a length of 0.
    static std::vector<uint32_t> stackWords(int version, float extra, int steps, int rows,
                                            const std::vector<float>& values, const char* name)
    {
        std::vector<uint32_t> w = {666555777, word(version)};
        if (version < 1003)
            w.push_back(bits(extra));
        w.insert(w.end(), {bits(100.0f), bits(0.0f), word(steps), word(rows)});
        for (float v : values)
            w.push_back(bits(v));
        if (name) {
            const size_t length = std::strlen(name);
            w.push_back(word(static_cast<int>(length)));
            // Text is padded with zero bytes to whole words: "Short" has 5 bytes and takes (5 + 3)
            // / 4 = 2 words. For an empty name the vector has no storage, so the copy below is
            // skipped.
            std::vector<uint32_t> text((length + 3) / 4, 0);
            if (length > 0)
                std::memcpy(text.data(), name, length);
            w.insert(w.end(), text.begin(), text.end());
        }
        return w;
    }
};

TEST_F(KxTableXYTest, AFreshStackHasOneRowAndTheDefaultName)
{
    KxTableXY s(info, 32, 1, false);
    EXPECT_EQ(s.kind, 5);
    EXPECT_EQ(s.sizeY.load(), 1u);
    EXPECT_STREQ(s.getPresetNamePtr(), "Default");
    EXPECT_EQ(s.rows[0]->size, 32u);
    ASSERT_EQ(info.initModules.size(), 1u);
    // The cast gives the address of the base part, which can differ from the address of the whole
    // object, so the pointers are compared as the base type.
    EXPECT_EQ(info.initModules[0], static_cast<KxInitInterface*>(&s));
}

TEST_F(KxTableXYTest, NewRowsHoldZeroAndTakeTheStackFlags)
{
    KxTableXY s(info, 8, 1, true);
    s.min = 0.25f;
    s.max = 2.0f;
    s.flags = 0x60300;
    // Range and flags have to be set before this call, because the rows are built here and take
    // them over. Row 0 already exists, which is why the loop starts at 1. The new rows hold 0
    // although min is 0.25, so the fill is not raised to the range.
    s.setSizeY(12);
    ASSERT_EQ(s.sizeY.load(), 12u);
    for (unsigned long y = 1; y < 12; ++y) {
        EXPECT_EQ(row(s, y), std::vector<float>(8, 0.0f)) << y;
        EXPECT_EQ(s.rows[y]->flags.load(), 0x60300u) << y;
        EXPECT_EQ(s.rows[y]->min, 0.25f);
        EXPECT_EQ(s.rows[y]->max, 2.0f);
    }
    EXPECT_EQ(s.flags.load(), 0x60300u);
}

TEST_F(KxTableXYTest, ReadsInterpolateTowardsTheNextRow)
{
    KxTableXY s(info, 8, 1, true);
    s.setSizeY(12);
    fillRows(s);
    // Position 2.5 selects row 2 and blends halfway into row 3: at step 3 that is (203 + 303) / 2
    // = 253. getCurrentRowValue leaves the fraction out and gives plain 203.
    s.setPosY(2.5f);
    EXPECT_EQ(s.currentRow.load(), 2u);
    EXPECT_EQ(s.getValue(3ul), (203.0f + 303.0f) / 2.0f);
    EXPECT_EQ(s.getValue(3.0f), 253.0f);
    EXPECT_EQ(s.getValue(), 253.0f); // at readPos 3
    EXPECT_EQ(s.getCurrentRowValue(3), 203.0f);
    // Row 11 is the last one, so the half step has nothing to blend with and the read gives row 11
    // alone.
    s.setPosY(11.5f);
    EXPECT_EQ(s.getValue(3ul), 1103.0f);
    s.setPosY(4ul);
    EXPECT_EQ(s.getValue(3ul), 403.0f);
    s.setPosY(12ul); // not a row: ignored
    s.setPosY(-1.0f);
    EXPECT_EQ(s.currentRow.load(), 4u);
    EXPECT_EQ(s.getYChange(), 4u);
    EXPECT_EQ(s.getCurrentTable(), s.rows[4]);
}

// The cases run one after another on the same stack, so each starts from what the earlier ones
// left behind. For example, the selection of row 1 counts as a change because the stack was still
// on row 0. Reordering the table can turn a case into one that changes nothing.
TEST_F(KxTableXYTest, EveryChangeThatAReaderCouldSeeMovesTheStacksChangeCount)
{
    KxTableXY s(info, 8, 0, true);
    s.setSizeY(3);
    const struct {
        const char* change;
        void (*apply)(KxTableXY&);
    } cases[] = {
        {"a write to the current row", [](KxTableXY& t) { t.setValue(2ul, 0.5f); }},
        {"a write to another row", [](KxTableXY& t) { t.setValue(2ul, 1ul, 0.5f); }},
        {"a relative write", [](KxTableXY& t) { t.setValueRelative(3ul, 0.25f); }},
        {"a write straight to a row", [](KxTableXY& t) { t.rows[2]->setValue(1ul, 0.75f); }},
        {"pushed values", [](KxTableXY& t) { const float v[8] = {1.0f}; t.setPushValues(v); }},
        {"a pattern selection", [](KxTableXY& t) { t.setPosY(1ul); }},
        {"a fractional pattern selection", [](KxTableXY& t) { t.setPosY(1.5f); }},
        {"a resize", [](KxTableXY& t) { t.setSize(16, kxTableKeep); }},
        {"a row count change", [](KxTableXY& t) { t.setSizeY(4); }},
        {"a rebuild of one row", [](KxTableXY& t) { t.rows[0]->normalize(); }},
        {"a shift", [](KxTableXY& t) { t.upShift(0, 4); }},
    };
    for (const auto& c : cases) {
        // The count is read again before each case, so every change has to move it by itself. Only
        // a difference is asked for, since one call may count more than once.
        const unsigned long before = s.changeCount();
        c.apply(s);
        EXPECT_NE(s.changeCount(), before) << c.change;
    }
    const unsigned long still = s.changeCount();
    (void)s.getValue(3ul);
    (void)s.getValue(3ul, 1ul);
    EXPECT_EQ(s.changeCount(), still) << "reads change nothing";
}

TEST_F(KxTableXYTest, StacksThatShareACounterMoveItWithEveryChangeOfTheirRowsOldAndNew)
{
    // The stacks go on counting into this variable after the switch, so it is declared before them
    // and is destroyed after them.
    std::atomic<unsigned long> shared{0};
    KxTableXY a(info, 8, 0, true);
    KxTableXY b(info, 8, 0, true);
    // Stack a gets its second row before the switch and stack b its rows 1 and 2 after it. The
    // cases write straight to a.rows[1] and b.rows[2], so both the rewiring of old rows and the
    // wiring of new ones are covered.
    a.setSizeY(2);
    a.countChangesInto(shared);
    b.countChangesInto(shared);
    b.setSizeY(3); // rows built after the switch count into it as well
    const struct {
        const char* change;
        void (*apply)(KxTableXY&, KxTableXY&);
    } cases[] = {
        {"a write to the first stack", [](KxTableXY& x, KxTableXY&) { x.setValue(2ul, 0.5f); }},
        {"a write to a row made before", [](KxTableXY& x, KxTableXY&) { x.rows[1]->setValue(1ul, 0.75f); }},
        {"a write to the second stack", [](KxTableXY&, KxTableXY& y) { y.setValue(3ul, 0.25f); }},
        {"a write to a row made after", [](KxTableXY&, KxTableXY& y) { y.rows[2]->setValue(1ul, 0.75f); }},
    };
    for (const auto& c : cases) {
        const unsigned long before = shared.load();
        c.apply(a, b);
        EXPECT_NE(shared.load(), before) << c.change;
        EXPECT_EQ(a.changeCount(), shared.load()) << c.change;
        EXPECT_EQ(b.changeCount(), shared.load()) << c.change;
    }
}

TEST_F(KxTableXYTest, TwoDimensionalAccessMapsMissingRows)
{
    KxTableXY s(info, 8, 1, true);
    s.setSizeY(4);
    fillRows(s);
    EXPECT_EQ(s.getValue(5ul, 2ul), 205.0f);
    // What a missing row gives depends on the type of the step argument: with an integer step row
    // 9 falls back to row 0, while the float step reads below give 0 for rows 4 and 7.
    EXPECT_EQ(s.getValue(5ul, 9ul), 5.0f); // row 0
    EXPECT_EQ(s.getValue(5.0f, 1.5f), 155.0f);
    EXPECT_EQ(s.getValue(5ul, 3.5f), 305.0f); // the last row has no next row
    EXPECT_EQ(s.getValue(5.0f, 4.0f), 0.0f);
    EXPECT_EQ(s.getValue(5.0f, 3ul), 305.0f);
    EXPECT_EQ(s.getValue(5.0f, 7ul), 0.0f);
    EXPECT_EQ(s.getValueRelative(5ul, 2ul), 205.0f / 10000.0f);
    s.setValue(1ul, 9ul, 7.0f); // no such row: nothing
    EXPECT_EQ(s.getValue(1ul, 0ul), 1.0f);
    // Unlike the absolute write above, a relative write to a missing row lands in row 0. The value
    // is scaled by the range: 0.5 * 10000 = 5000.
    s.setValueRelative(1ul, 9ul, 0.5f); // row 0
    EXPECT_EQ(s.getValue(1ul, 0ul), 5000.0f);
}

TEST_F(KxTableXYTest, ShrinkingKeepsTheCurrentRowInside)
{
    KxTableXY s(info, 8, 1, true);
    s.setSizeY(12);
    s.setPosY(9ul);
    s.setSizeY(4);
    // Row 9 is gone after the shrink, so the selection moves to the last row, 3. posY is held at
    // the row count instead, 4.0, and a read from there must still work.
    EXPECT_EQ(s.currentRow.load(), 3u);
    EXPECT_EQ(s.posY.load(), 4.0f);
    EXPECT_EQ(s.getValue(1ul), 0.0f);
    s.setSizeY(0); // ignored
    EXPECT_EQ(s.sizeY.load(), 4u);
}

TEST_F(KxTableXYTest, ResizingReachesEveryRow)
{
    KxTableXY s(info, 8, 1, true);
    s.setSizeY(3);
    fillRows(s);
    s.setDimension(16, 5, kxTableResample);
    EXPECT_EQ(s.size, 16u);
    EXPECT_EQ(s.sizeY.load(), 5u);
    for (unsigned long y = 0; y < 5; ++y)
        EXPECT_EQ(s.rows[y]->size, 16u);
    // Going from 8 to 16 steps, new step 5 takes old step 5 * 8 / 16 = 2, rounded down. Row 2
    // therefore gives 202, not a mean of steps 2 and 3.
    EXPECT_EQ(s.rows[2]->values[5], 202.0f);
    s.setIntegerMode(true);
    EXPECT_TRUE(s.rows[4]->flags.load() & KxTable::kIntegerMode);
}

TEST_F(KxTableXYTest, TheTableInterfaceWritesTheCurrentRow)
{
    KxTableXY s(info, 8, 1, true);
    s.setSizeY(3);
    s.setPosY(1ul);
    s.setValue(2ul, 0.5f);
    s.setValueRelative(3ul, 0.25f);
    // The end of the range is exclusive: step 2 rises from 0.5 to 0.55 and step 3 keeps 0.25.
    s.upShift(2, 3);
    EXPECT_EQ(row(s, 1), (std::vector<float>{0, 0, 0.55f, 0.25f, 0, 0, 0, 0}));
    EXPECT_EQ(row(s, 0), std::vector<float>(8, 0.0f));
    s.defaultValue = 0.75f;
    s.doDimensionalInit();
    EXPECT_EQ(row(s, 1), std::vector<float>(8, 0.75f));
    EXPECT_EQ(row(s, 0), std::vector<float>(8, 0.0f));
    std::vector<float> pushed = {1, 0, 1, 0, 1, 0, 1, 0};
    s.setPushValues(pushed.data());
    std::vector<float> out(8);
    s.getYData(out.data());
    EXPECT_EQ(out, pushed);
    EXPECT_EQ(s.getYDataRaw(), s.rows[1]->values);
    // An empty range means the whole row. The shift rotates by one step, so the 1 that leaves at
    // the front comes back in at step 7.
    s.doDimensionalLeftShift(0, 0);
    EXPECT_EQ(row(s, 1), (std::vector<float>{0, 1, 0, 1, 0, 1, 0, 1}));
}

TEST_F(KxTableXYTest, ChunkHoldsEveryRowAndTheName)
{
    KxTableXY s(info, 32, 1, true);
    s.setSizeY(12);
    fillRows(s);
    const std::vector<uint32_t> w = chunkWords(s);
    // Six header words, 12 rows of 32 values, then one length word and two words for the seven
    // letters of the name. The rows are stored one after another, so row 5, step 7 is at 6 + 5 *
    // 32 + 7.
    ASSERT_EQ(w.size(), 6u + 384u + 3u);
    EXPECT_EQ(w[0], 666555777u);
    EXPECT_EQ(w[1], 1003u);
    EXPECT_EQ(w[2], bits(10000.0f));
    EXPECT_EQ(w[3], bits(0.0f));
    EXPECT_EQ(w[4], 32u);
    EXPECT_EQ(w[5], 12u);
    EXPECT_EQ(w[6 + 5 * 32 + 7], bits(507.0f));
    EXPECT_EQ(w[390], 7u);
    EXPECT_EQ(std::memcmp(&w[391], "Default", 7), 0);

    // The target differs in steps, row count, range and name, so each match below has to come from
    // the chunk.
    KxTableXY copy(info, 8, 1, true);
    copy.setPresetName("Other");
    KxChunk chunk;
    loadWords(chunk, w);
    EXPECT_EQ(copy.read(chunk, false), 1);
    EXPECT_EQ(copy.size, 32u);
    EXPECT_EQ(copy.sizeY.load(), 12u);
    EXPECT_EQ(copy.max, 10000.0f);
    EXPECT_STREQ(copy.getPresetNamePtr(), "Default");
    for (unsigned long y = 0; y < 12; ++y)
        EXPECT_EQ(row(copy, y), row(s, y)) << y;
    EXPECT_FALSE(copy.flags.load() & KxTable::kBusy);
}

// A stored row of 16 steps meets a stack of 32. Mode 0 takes over the stored length, mode 1 keeps
// 32 and repeats each value twice, and mode 2 keeps 32 and writes only the first 16, so the old
// 0.5 stays behind them.
TEST_F(KxTableXYTest, LoadModesFitStoredRowsToTheStack)
{
    std::vector<float> sixteen;
    for (int x = 0; x < 16; ++x)
        sixteen.push_back(static_cast<float>(x + 1));
    const std::vector<uint32_t> w = stackWords(1003, 0, 16, 1, sixteen, "Short");
    struct Case {
        unsigned long mode;
        unsigned long size;
        std::vector<float> row;
    };
    std::vector<float> doubled, padded = sixteen;
    for (float v : sixteen)
        doubled.insert(doubled.end(), {v, v});
    padded.resize(32, 0.5f);
    const Case cases[] = {{0, 16, sixteen}, {1, 32, doubled}, {2, 32, padded}};
    for (const Case& c : cases) {
        KxTableXY s(info, 32, 1, true);
        s.max = 100.0f;
        s.rows[0]->max = 100.0f;
        for (unsigned long x = 0; x < 32; ++x)
            s.setValue(x, 0.5f);
        s.loadMode = c.mode;
        KxChunk chunk;
        loadWords(chunk, w);
        EXPECT_EQ(s.read(chunk, false), 1) << c.mode;
        EXPECT_EQ(s.size, c.size) << c.mode;
        EXPECT_EQ(row(s, 0), c.row) << c.mode;
        EXPECT_STREQ(s.getPresetNamePtr(), "Short");
    }
}

// Mode 1 in the other direction: 64 stored steps shrink to 32. Squares make the mean differ from
// both of its sources, so picking one of the two would show: step 3 must be (36 + 49) / 2 = 42.5.
TEST_F(KxTableXYTest, LongerStoredRowsAreAveragedInPairs)
{
    std::vector<float> sixtyFour;
    for (int x = 0; x < 64; ++x)
        sixtyFour.push_back(static_cast<float>(x * x));
    KxTableXY s(info, 32, 1, true);
    s.rows[0]->max = 10000.0f;
    s.loadMode = 1;
    KxChunk chunk;
    loadWords(chunk, stackWords(1003, 0, 64, 1, sixtyFour, ""));
    EXPECT_EQ(s.read(chunk, false), 1);
    for (unsigned long k = 0; k < 32; ++k)
        EXPECT_EQ(s.rows[0]->values[k], (sixtyFour[2 * k] + sixtyFour[2 * k + 1]) / 2.0f) << k;
    EXPECT_STREQ(s.getPresetNamePtr(), "Default"); // an empty stored name is not taken
}

TEST_F(KxTableXYTest, OlderVersionsLoadFieldByField)
{
    struct Case {
        int version;
        const char* name;
        std::vector<float> stored;
        std::vector<float> row;
        const char* expectedName;
    };
    const Case cases[] = {
        {1002, "Abs", {25, 50}, {25, 50}, "Abs"},
        {1001, "Rel", {0.25f, 0.5f}, {25, 50}, "Rel"},
        {1000, nullptr, {0.25f, 1.0f}, {25, 100}, "Default"},
    };
    for (const Case& c : cases) {
        KxTableXY s(info, 8, 1, true);
        s.setPresetName("Before");
        s.max = 100.0f; // rows built from here on take the range
        KxChunk chunk;
        // Only the header comes from stackWords here, since values and name are added by hand
        // below.
        std::vector<uint32_t> w = stackWords(c.version, 0.4f, 2, 2, {}, nullptr);
        // two rows: row 0 as given, row 1 the same values
        for (int rep = 0; rep < 2; ++rep)
            for (float v : c.stored)
                w.push_back(bits(v));
        if (c.name) {
            w.push_back(3);
            uint32_t text = 0;
            std::memcpy(&text, c.name, 3);
            w.push_back(text);
        }
        // A word behind the stack. Reading 99 afterwards proves that each version consumed exactly
        // its own fields, neither more nor less.
        w.push_back(99);
        loadWords(chunk, w);
        EXPECT_EQ(s.read(chunk, false), 1) << c.version;
        EXPECT_EQ(s.sizeY.load(), 2u);
        // Row 1 is checked because the stack starts with one row: this one is built during the
        // load and so takes the range set above, while row 0 was built before it.
        EXPECT_EQ(s.getValue(0ul, 1ul), c.row[0]) << c.version;
        EXPECT_EQ(s.getValue(1ul, 1ul), c.row[1]) << c.version;
        EXPECT_STREQ(s.getPresetNamePtr(), c.expectedName) << c.version;
        EXPECT_EQ(chunk.getInt(), 99) << c.version;
    }
}

TEST_F(KxTableXYTest, OldSingleTableChunksAreDroppedOrReadIntoTheCurrentRow)
{
    KxTableXY s(info, 8, 1, true);
    s.setSizeY(3);
    s.setPosY(1ul);
    KxChunk dropped;
    // These chunks lack the 666555777 marker. The one starting with 0.4 is read past and not
    // stored: the next word is 77 and the stack keeps its 8 steps.
    loadWords(dropped, {bits(0.4f), bits(1), bits(0), 0xFFCB4286u, 1, 2, bits(0.3f), bits(0.6f), 77});
    EXPECT_EQ(s.read(dropped, false), 1);
    EXPECT_EQ(dropped.getInt(), 77);
    EXPECT_EQ(s.size, 8u);

    KxChunk table;
    loadWords(table, {bits(0.0f), bits(4.0f), bits(0.0f), 0xFFCB4286u, 1, 4, bits(1), bits(2), bits(3), bits(4)});
    // The values go to the current row only, but its length of 4 applies to all rows, because the
    // rows of a stack must stay equally long.
    EXPECT_EQ(s.read(table, false), 1);
    EXPECT_EQ(s.size, 4u);
    EXPECT_EQ(s.max, 4.0f);
    for (unsigned long y = 0; y < 3; ++y)
        EXPECT_EQ(s.rows[y]->size, 4u);
    EXPECT_EQ(row(s, 1), (std::vector<float>{1, 2, 3, 4})); // absolute values, not clamped
    EXPECT_EQ(row(s, 0), (std::vector<float>{0, 0, 0, 0}));
}

TEST_F(KxTableXYTest, HostileChunksAreRefusedAndLeaveTheStackAlone)
{
    struct Case {
        const char* what;
        std::vector<uint32_t> words;
    };
    // Each chunk fails a different check. The huge sizes matter because 0x40000000 * 0x40000000 is
    // 2^60, which is 0 when cut to 32 bits, so a narrow product would look like an empty stack.
    // "values cut short" announces 4 * 2 = 8 values and brings 5.
    const Case cases[] = {
        {"zero steps", stackWords(1003, 0, 0, 2, {}, "x")},
        {"zero rows", stackWords(1003, 0, 4, 0, {}, "x")},
        {"negative steps", stackWords(1003, 0, -4, 2, {1, 2, 3}, "x")},
        {"negative rows", stackWords(1003, 0, 2, -1, {1, 2}, "x")},
        {"huge sizes", stackWords(1003, 0, 0x40000000, 0x40000000, {1, 2}, "x")},
        {"values cut short", stackWords(1003, 0, 4, 2, {1, 2, 3, 4, 5}, nullptr)},
        {"no name word", stackWords(1002, 0, 1, 1, {1}, nullptr)},
        {"cut in the header", {666555777, 1003, bits(1)}},
        {"old table, huge count", {bits(0.4f), 0, 0, 0x7fffffff, 1}},
        {"single table, zero steps", {bits(0.5f), bits(1), bits(0), 0}},
    };
    // Skip mode has to refuse the same chunks, since it needs valid sizes to know how far to read.
    for (bool skip : {false, true}) {
        for (const Case& c : cases) {
            KxTableXY s(info, 8, 1, true);
            s.setSizeY(2);
            s.setValue(3ul, 0.5f);
            KxChunk chunk;
            loadWords(chunk, c.words);
            EXPECT_EQ(s.read(chunk, skip), 3) << c.what;
            EXPECT_EQ(s.size, 8u) << c.what;
            EXPECT_EQ(s.sizeY.load(), 2u) << c.what;
            // The stackWords chunks carry a max of 100, so 1.0 here shows that a refused load
            // leaves no part of the header behind.
            EXPECT_EQ(s.max, 1.0f) << c.what;
            EXPECT_EQ(s.rows[0]->values[3], 0.5f) << c.what;
            EXPECT_FALSE(s.flags.load() & KxTable::kBusy) << c.what;
        }
    }
}

TEST_F(KxTableXYTest, SkipModeConsumesTheStackAndChangesNothing)
{
    KxTableXY source(info, 4, 1, true);
    source.setSizeY(3);
    std::vector<uint32_t> w = chunkWords(source);
    w.push_back(31);
    KxTableXY s(info, 8, 1, true);
    KxChunk chunk;
    loadWords(chunk, w);
    EXPECT_EQ(s.read(chunk, true), 1);
    EXPECT_EQ(s.size, 8u);
    EXPECT_EQ(s.sizeY.load(), 1u);
    // The stack is skipped to its exact end, so whatever follows it in the chunk can still be
    // read.
    EXPECT_EQ(chunk.getInt(), 31);
}

TEST_F(KxTableXYTest, RangePasteTilesTheCopiedRange)
{
    KxTableXY a(info, 16, 1, true), b(info, 16, 1, true);
    // Both stacks need the same key, since that is how the paste in b finds what a copied.
    a.copyKey = b.copyKey = 501;
    a.max = b.max = 100.0f;
    a.rows[0]->max = b.rows[0]->max = 100.0f;
    for (unsigned long x = 0; x < 16; ++x)
        a.setValue(x, static_cast<float>(10 + x));
    KxInitInterface* clone = a.copy(0, 2);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->copyStart, 0u);
    EXPECT_EQ(clone->copyEnd, 2u);
    // The copied steps 0 and 1 hold 10 and 11. Tiling starts at the paste position, so step 4 gets
    // 10, step 5 gets 11, and step 12 is already outside.
    b.paste(4, 12);
    EXPECT_EQ(row(b, 0), (std::vector<float>{0, 0, 0, 0, 10, 11, 10, 11, 10, 11, 10, 11, 0, 0, 0, 0}));
    b.paste(0, 0); // no range: the whole row, tiled from the copied range
    EXPECT_EQ(row(b, 0)[15], 11.0f);
}

TEST_F(KxTableXYTest, WithoutAKeyPasteCopiesTheLastCopiedRowInsideTheStack)
{
    KxTableXY s(info, 4, 1, true);
    s.setSizeY(3);
    fillRows(s);
    s.setPosY(2ul);
    // Without a key no clone is made. The stack only remembers the row number, and paste later
    // copies from that row into the one selected by then.
    EXPECT_EQ(s.copy(0, 0), nullptr);
    EXPECT_EQ(s.copiedRow, 2u);
    s.setPosY(0ul);
    s.paste(0, 0);
    EXPECT_EQ(row(s, 0), (std::vector<float>{200, 201, 202, 203}));
}

TEST_F(KxTableXYTest, DimensionalPasteWritesARowGroup)
{
    KxTableXY a(info, 4, 1, true), b(info, 4, 1, true);
    for (KxTableXY* s : {&a, &b}) {
        s->setSizeY(8);
        s->dimensionalCopyKey = 9001;
        s->rowGroup = 2;
    }
    fillRows(a);
    a.setPosY(5ul);
    // The group start is the selected row rounded down to a multiple of rowGroup: 5 gives 4 here,
    // and 3 gives 2 in the paste below. Rows 4 and 5 thus land in rows 2 and 3, and row 4 of b
    // stays at 0.
    a.doDimensionalCopy(0, 0); // the clone starts at row 4, the group's first
    EXPECT_EQ(a.copiedRow, 5u);
    for (unsigned long y = 0; y < 8; ++y)
        b.rows[y]->max = 10000.0f;
    b.setPosY(3ul);
    b.doDimensionalPaste(0, 0);
    EXPECT_EQ(row(b, 2), (std::vector<float>{400, 401, 402, 403}));
    EXPECT_EQ(row(b, 3), (std::vector<float>{500, 501, 502, 503}));
    EXPECT_EQ(row(b, 4), std::vector<float>(4, 0.0f));
}

TEST_F(KxTableXYTest, OneSlotCopyPasteMovesTheCurrentRow)
{
    KxTableXY a(info, 4, 1, true), b(info, 4, 1, true);
    a.setSizeY(2);
    b.setSizeY(2);
    fillRows(a);
    b.rows[1]->max = 1000.0f;
    a.setPosY(1ul);
    b.setPosY(1ul);
    a.copy();
    b.paste();
    EXPECT_EQ(row(b, 1), (std::vector<float>{100, 101, 102, 103}));
}

TEST_F(KxTableXYTest, AClipboardCloneOutlivesItsInstance)
{
    auto* context = new KxSystemInfo(1, nullptr, nullptr, nullptr);
    auto* source = new KxTableXY(*context, 4, 1, false);
    source->dimensionalCopyKey = 9002;
    source->setSizeY(2);
    fillRows(*source);
    source->setPosY(1ul);
    source->doDimensionalCopy(0, 0);
    // The stack was built on the context, so it goes first. With both gone before the paste, the
    // clone may not depend on either of them.
    delete source;
    delete context;

    KxTableXY target(info, 4, 1, false);
    target.dimensionalCopyKey = 9002;
    target.setSizeY(2);
    target.rows[0]->max = 1000.0f;
    // rowGroup was left as built, so just the selected row was copied: row 1 of the source arrives
    // in row 0 of the target.
    target.doDimensionalPaste(0, 0);
    EXPECT_EQ(row(target, 0), (std::vector<float>{100, 101, 102, 103}));
    getStaticTableDimensionalCopyHelper().clear();
}

TEST_F(KxTableXYTest, TouchingMarksTheNameOnce)
{
    KxTableXY s(info, 4, 1, true);
    s.setTouched();
    s.setTouched();
    EXPECT_STREQ(s.getPresetNamePtr(), "Default*");
}

TEST_F(KxTableXYTest, RandomiseAndMutateWriteOnlyTheCurrentRow)
{
    KxTableXY s(info, 8, 1, true);
    s.setSizeY(3);
    s.setPosY(2ul);
    s.doDimensionalRandomize();
    EXPECT_NE(row(s, 2), std::vector<float>(8, 0.0f));
    EXPECT_EQ(row(s, 1), std::vector<float>(8, 0.0f));
    const std::vector<float> before = row(s, 2);
    s.doDimensionalMutate();
    EXPECT_NE(row(s, 2), before);
    // A busy flag left set would make later engine reads return 0, so both operations must clear
    // it when they finish.
    EXPECT_FALSE(s.flags.load() & KxTable::kBusy);
}

TEST_F(KxTableXYTest, WhileTheStackIsBusyTheEngineReadsZero)
{
    KxTableXY s(info, 4, 1, true);
    s.setValue(1ul, 0.5f);
    EXPECT_EQ(s.getCurrentRowValue(1), 0.5f);
    s.flags.fetch_or(KxTable::kBusy);
    EXPECT_EQ(s.getCurrentRowValue(1), 0.0f);
    // Each flag is cleared before the next check, so every 0 has a single cause: the stack's flag,
    // then the row's flag, and last step 9 in a row of 4.
    s.flags.fetch_and(~KxTable::kBusy);
    s.rows[0]->flags.fetch_or(KxTable::kBusy);
    EXPECT_EQ(s.getCurrentRowValue(1), 0.0f);
    s.rows[0]->flags.fetch_and(~KxTable::kBusy);
    EXPECT_EQ(s.getCurrentRowValue(9), 0.0f);
}

TEST_F(KxTableXYTest, PeekReadsTheCurrentRowWithoutMovingTheReadPosition)
{
    KxTableXY s(info, 8, 1, true);
    s.setSizeY(2);
    s.setValue(2ul, 1ul, 0.75f);
    s.setPosY(1ul);
    // The position is set to a step other than the one peeked at, so a peek that stored its own
    // step would be noticed.
    s.readPos.store(6.0f);
    EXPECT_FLOAT_EQ(s.peekValue(2), 0.75f);
    EXPECT_FLOAT_EQ(s.readPos.load(), 6.0f);
    s.setPosY(0.5f); // halfway towards the next row
    EXPECT_FLOAT_EQ(s.peekValue(2), 0.375f);
}

} // namespace
