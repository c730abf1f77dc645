/*
 * Exercises KxTable, a row of float steps with a guard entry behind the last one, a value range
 * and a set of flags. The tests write through the table's methods and compare the raw values
 * array, so they fix both the arithmetic and what happens to the guard. The busy flag runs through
 * many of them: while it is set, indexed reads give 0 and indexed writes are dropped. Random fills
 * and the copy source are process-wide state, so tests that need them set them up themselves.
 */
#include "KxTable.h"

#include "KxChunkWords.h"
#include "KxLIB.h"
#include "KxMemoryManager.h"
#include "KxRandStart.h"
#include "KxSystemInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using kxtest::bits;
using kxtest::chunkWords;
using kxtest::loadWords;
using kxtest::word;

namespace {

class KxTableTest : public ::testing::Test {
protected:
    // gtest makes a new fixture for each test, so changes to countWrap, tickLength or
    // memoryManager do not reach the next one.
    KxSystemInfo info{1, nullptr, nullptr, nullptr};

    // Takes size + 1 values, so expected lists have one more entry than the table has steps, the
    // guard being last.
    static std::vector<float> entries(const KxTable& t)
    {
        return std::vector<float>(t.values, t.values + t.size + 1);
    }
    // Goes through setValue, so writing step 0 also sets the guard; after a ramp it holds 0.
    static void fillRamp(KxTable& t, float scale = 1.0f)
    {
        for (unsigned long i = 0; i < t.size; ++i)
            t.setValue(i, static_cast<float>(i) * scale);
    }
};

TEST_F(KxTableTest, ConstructionGivesDefaultsFlagsAndLength)
{
    KxTable t(info, 16);
    EXPECT_EQ(t.kind, 4);
    // Bits 3, 7, 8, 17 and 18. Interpolation, bit 3, is therefore on in a new table, while the
    // repeat nudge, bit 12, is off.
    EXPECT_EQ(t.flags.load(), 0x60188u);
    EXPECT_EQ(t.size, 16u);
    EXPECT_EQ(t.loopEnd, 16.0f);
    EXPECT_EQ(entries(t), std::vector<float>(17, 0.0f));
    // 16 steps of 200 samples are 3200 samples, or 0.145 of a beat of 22050.
    EXPECT_EQ(t.lengthInBeats, 16.0f * 200.0f / 22050.0f);
    // A 16-byte boundary is what aligned loads of four floats require.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(t.values) % 16, 0u);
}

TEST_F(KxTableTest, ResampleResizeWalksTheOldSteps)
{
    KxTable t(info, 16);
    t.max = 100.0f;
    fillRamp(t);
    t.values[16] = 50.0f; // a guard that differs from step 0 shows where it goes
    t.setSize(32, kxTableResample);
    // Each new step copies an old one with no blending: new step 5 takes old step 2. Halving the
    // size then picks every second entry, which restores the ramp.
    for (unsigned long k = 0; k < 32; ++k)
        EXPECT_EQ(t.values[k], static_cast<float>(k / 2)) << k;
    EXPECT_EQ(t.values[32], 50.0f);
    t.setSize(16, kxTableResample);
    for (unsigned long k = 0; k < 16; ++k)
        EXPECT_EQ(t.values[k], static_cast<float>(k)) << k;
    EXPECT_EQ(t.values[16], 50.0f);
}

TEST_F(KxTableTest, KeepResizeCarriesTheFirstStepsOver)
{
    KxTable t(info, 8);
    t.max = 100.0f;
    t.defaultValue = 9.0f;
    fillRamp(t);
    t.setSize(12, kxTableKeep);
    // The added steps and the guard take the default. The old guard, 0 after the ramp, does not
    // slip in as step 8.
    EXPECT_EQ(entries(t), (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7, 9, 9, 9, 9, 9}));
    t.setSize(8, kxTableKeep);
    EXPECT_EQ(entries(t), (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7, 9}));
}

TEST_F(KxTableTest, ResetResizeFillsTheDefaultClampedToTheRange)
{
    KxTable t(info, 8);
    t.defaultValue = 3.0f; // above max: the final clamp brings it to 1
    t.setSize(4, kxTableReset);
    EXPECT_EQ(entries(t), std::vector<float>(5, 1.0f));
    EXPECT_EQ(t.lengthInBeats, 4.0f * 200.0f / 22050.0f);
}

TEST_F(KxTableTest, ResizingToZeroLeavesTheTableBusyUntilItHasStepsAgain)
{
    KxTable t(info, 8);
    t.setSize(0, kxTableReset);
    EXPECT_EQ(t.values, nullptr);
    // The flag stays set on purpose: there is no array now, and it is what keeps a reader off the
    // null pointer.
    EXPECT_TRUE(t.flags.load() & KxTable::kBusy);
    EXPECT_EQ(t.getValue(0ul), 0.0f);
    t.defaultValue = 0.25f;
    t.setSize(4, kxTableResample); // no old values: the default
    EXPECT_FALSE(t.flags.load() & KxTable::kBusy);
    EXPECT_EQ(entries(t), std::vector<float>(5, 0.25f));
}

TEST_F(KxTableTest, ShiftsStepByTheRangeUnit)
{
    struct Case {
        float max;
        float start;
        float up;
        float down;
    };
    // The step is 0.05 when max is 1 and a whole unit otherwise, held to the range: 0.98 goes up
    // to 1 and down to 0.93.
    const Case cases[] = {{1.0f, 0.5f, 0.55f, 0.45f}, {1.0f, 0.98f, 1.0f, 0.93f}, {24.0f, 3.0f, 4.0f, 2.0f},
                          {24.0f, 23.5f, 24.0f, 22.5f}};
    for (const Case& c : cases) {
        KxTable t(info, 4);
        t.max = c.max;
        for (unsigned long i = 0; i < 4; ++i)
            t.setValue(i, c.start);
        // The end is exclusive, so only steps 1 and 2 move. An end past the table, like the 99
        // below, is held to its size.
        t.upShift(1, 3);
        EXPECT_EQ(t.values[0], c.start);
        EXPECT_EQ(t.values[1], std::min(c.max, c.start + (c.max == 1.0f ? 0.05f : 1.0f)));
        EXPECT_EQ(t.values[2], c.up);
        EXPECT_EQ(t.values[3], c.start);
        t.setValue(2ul, c.start);
        t.downShift(2, 99);
        EXPECT_EQ(t.values[2], c.down);
    }
}

TEST_F(KxTableTest, RelativeWritesAreClampedAndIntegerModeRoundsDown)
{
    KxTable t(info, 8);
    t.max = 12.0f;
    // A relative value is a fraction of the range, limited to 0..1: with max 12, 1.5 stores 12 and
    // 0.5 stores 6.
    t.setValueRelative(3ul, 1.5f);
    EXPECT_EQ(t.values[3], 12.0f);
    t.setValueRelative(3ul, -1.0f);
    EXPECT_EQ(t.values[3], 0.0f);
    t.setValueRelative(3ul, 0.5f);
    EXPECT_EQ(t.values[3], 6.0f);
    t.setValue(4ul, 6.6f);
    // Switching the mode on also converts what is already stored, 6.6 becoming 7. Later a relative
    // 0.1 is 1.2 and stored as 1; with the mode off it stays 1.2.
    t.setIntegerMode(true);
    EXPECT_TRUE(t.flags.load() & KxTable::kIntegerMode);
    EXPECT_EQ(t.values[4], 7.0f);
    const std::pair<float, float> cases[] = {{0.5f, 6.0f}, {1.0f, 12.0f}, {0.1f, 1.0f}, {0.0f, 0.0f}};
    for (auto [r, v] : cases) {
        t.setValueRelative(2ul, r);
        EXPECT_EQ(t.values[2], v) << r;
    }
    t.setIntegerMode(false);
    t.setValueRelative(2ul, 0.1f);
    EXPECT_FLOAT_EQ(t.values[2], 1.2f);
}

TEST_F(KxTableTest, RepeatNudgeSeparatesEqualNeighbours)
{
    KxTable t(info, 8);
    t.flags.fetch_or(KxTable::kRepeatNudge);
    t.setValue(2ul, 0.5f);
    // A value equal to the step before it is moved by 0.0001.
    t.setValue(3ul, 0.5f);
    EXPECT_EQ(t.values[3], 0.5001f);
    t.setValue(4ul, 1.0f);
    t.setValue(5ul, 1.0f);
    // At the top of the range setValue nudges downwards. The relative writer below nudges upwards
    // instead and stores 1.0001, so with this flag a step can lie above max.
    EXPECT_EQ(t.values[5], 1.0f - 0.0001f);
    t.setValueRelative(6ul, 1.0f);
    t.setValueRelative(7ul, 1.0f);
    EXPECT_EQ(t.values[7], 1.0001f);
}

TEST_F(KxTableTest, StepZeroMirrorsIntoTheGuardForInterpolatedReads)
{
    KxTable t(info, 8);
    t.setValue(7ul, 0.2f);
    t.setValue(0ul, 0.6f);
    EXPECT_EQ(t.values[8], 0.6f);
    // Position 7.5 blends step 7 with the guard: (0.2 + 0.6) / 2. The call without an argument
    // reads again at the position just stored.
    EXPECT_FLOAT_EQ(t.getValue(7.5f), 0.4f);
    EXPECT_FLOAT_EQ(t.getValue(), 0.4f);
    t.flags.fetch_and(~KxTable::kInterpolate);
    EXPECT_EQ(t.getValue(7.5f), 0.2f);
    // Without interpolation the truncated position is stored, 7 and not 7.5, so it is also what a
    // later getValue() uses.
    EXPECT_EQ(t.readPos.load(), 7.0f);
    EXPECT_FLOAT_EQ(t.getValue(), 0.2f);
    EXPECT_EQ(t.getValue(-1.0f), 0.0f);
    EXPECT_EQ(t.getValue(8.0f), 0.0f);
    // A NaN compares false with both bounds, so a test for "below 0 or at least size" would let it
    // through to the index.
    EXPECT_EQ(t.getValue(NAN), 0.0f);
    EXPECT_EQ(t.getValue(9ul), 0.0f);
}

TEST_F(KxTableTest, RelativeReadsScaleByTheRange)
{
    KxTable t(info, 4);
    t.min = 2.0f;
    t.max = 6.0f;
    t.setValue(1ul, 3.0f);
    t.setValue(2ul, 5.0f);
    // (3 - 2) / (6 - 2) = 0.25. Between steps 1 and 2 the value is 4, which gives 0.5.
    EXPECT_EQ(t.getValueRelative(1ul), 0.25f);
    EXPECT_EQ(t.getValueRelative(1.5f), 0.5f); // interpolated: bit 3 is set
    t.flags.fetch_and(~KxTable::kInterpolate);
    EXPECT_EQ(t.getValueRelative(1.5f), 0.25f);
    t.setValue(3ul, 9.0f);
    EXPECT_EQ(t.getValueRelative(3ul), 1.0f);
}

TEST_F(KxTableTest, WritePositionWritersAndTheirGuard)
{
    KxTable t(info, 4);
    // A lone float picks the overload that writes at writePos, still 0 here, whereas an unsigned
    // long as first argument names the step.
    t.setValue(0.7f);
    EXPECT_EQ(t.values[0], 0.7f);
    EXPECT_EQ(t.values[4], 0.7f);
    // The write position is truncated, so 2.9 addresses step 2.
    t.writePos = 2.9f;
    t.setValueFloat(0.3f);
    EXPECT_EQ(t.values[2], 0.3f);
    t.max = 10.0f;
    // Rounds a half upwards; rounding to even would give 4.
    t.setValueInteger(4.5f);
    EXPECT_EQ(t.values[2], 5.0f);
    // Position 4 is the guard's slot. The write has to be ignored, or the guard would no longer
    // match step 0.
    t.writePos = 4.0f;
    t.setValue(0.9f);
    EXPECT_EQ(t.values[4], 0.7f);
}

TEST_F(KxTableTest, WhileBusyReadersGiveZeroAndWritersDoNothing)
{
    KxTable t(info, 4);
    t.setValue(1ul, 0.5f);
    t.flags.fetch_or(KxTable::kBusy);
    EXPECT_EQ(t.getValue(1ul), 0.0f);
    EXPECT_EQ(t.getValue(1.0f), 0.0f);
    EXPECT_EQ(t.getValueRelative(1ul), 0.0f);
    // Writes made while the flag is set are lost, not queued: once it is cleared, step 1 still
    // holds 0.5.
    t.setValue(1ul, 0.9f);
    t.setValueRelative(1ul, 0.9f);
    t.flags.fetch_and(~KxTable::kBusy);
    EXPECT_EQ(t.getValue(1ul), 0.5f);
}

TEST_F(KxTableTest, RotationsSmoothingAndRepeatCheck)
{
    KxTable t(info, 6);
    t.max = 10.0f;
    fillRamp(t);
    // Rotates steps 1 to 3 only, the end being exclusive: 1, 2, 3 becomes 2, 3, 1.
    t.leftShift(1, 4);
    EXPECT_EQ(entries(t), (std::vector<float>{0, 2, 3, 1, 4, 5, 0}));
    // An end of 0 stands for the whole table. The last value, 5, comes round to step 0, and the
    // guard follows it.
    t.rightShift(0, 0);
    EXPECT_EQ(entries(t), (std::vector<float>{5, 0, 2, 3, 1, 4, 5}));
    t.middlefilter(0, 6);
    // new k = 0.1 * (new k-1 + old k+1) + 0.8 * old k
    float expected[7] = {5, 0, 2, 3, 1, 4, 5};
    // Works in place from left to right, so the left neighbour is already smoothed. Step 1 becomes
    // 0.1 * (5 + 2) + 0.8 * 0 = 0.7, and step 2 then uses that 0.7. Step 0 is left alone, and step
    // 5 takes the guard as its right neighbour.
    for (int k = 1; k < 6; ++k)
        expected[k] = 0.1f * (expected[k - 1] + expected[k + 1]) + 0.8f * expected[k];
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(t.values[k], expected[k]) << k;

    KxTable r(info, 4);
    r.checkForRepeat(); // bit 12 off: nothing
    EXPECT_EQ(entries(r), std::vector<float>(5, 0.0f));
    r.flags.fetch_or(KxTable::kRepeatNudge);
    r.checkForRepeat();
    // Each step is compared with its already nudged neighbour: step 1 moves to 0.0001, step 2 now
    // differs and stays 0, and step 3 equals step 2 and moves again.
    EXPECT_EQ(entries(r), (std::vector<float>{0.0f, 0.0001f, 0.0f, 0.0001f, 0.0f}));
}

TEST_F(KxTableTest, CleanUpsClampOrResetStrayValues)
{
    KxTable t(info, 3);
    t.defaultValue = 0.5f;
    // Written straight into the array to get past the checks in the setters.
    t.values[0] = 2.0f;
    t.values[1] = NAN;
    t.values[2] = -1.0f;
    // Stray values, NaN included, are replaced by the default rather than by the nearest bound,
    // and the guard is not touched.
    t.outofrangefix();
    EXPECT_EQ(entries(t), (std::vector<float>{0.5f, 0.5f, 0.5f, 0.0f}));
    t.values[0] = 2.0f;
    t.values[3] = -3.0f;
    t.flags.fetch_or(KxTable::kBusy);
    // Clamps to the nearest bound instead, 2 to 1 and -3 to 0, with the guard included. It also
    // clears a busy flag that was set before the call.
    t.normalize();
    EXPECT_EQ(entries(t), (std::vector<float>{1.0f, 0.5f, 0.5f, 0.0f}));
    EXPECT_FALSE(t.flags.load() & KxTable::kBusy);
}

TEST_F(KxTableTest, CountingTablesCountUpAndWrap)
{
    // The first number is countWrap, at which counting starts again from 0: 3 gives 0, 1, 2, 0, 1.
    // A negative one gives zeros. Only the first five expected values are compared.
    const std::pair<float, std::vector<float>> cases[] = {
        {100.0f, {0, 1, 2, 3, 4, 5}},
        {3.0f, {0, 1, 2, 0, 1, 0}},
        {-100.0f, {0, 0, 0, 0, 0, 0}},
    };
    for (const auto& [wrap, expected] : cases) {
        info.countWrap = wrap;
        KxTable t(info, 5);
        // Raised above the highest count, so the range cannot cut the sequence short.
        t.max = 16.0f;
        // This default makes defaultize count upwards instead of storing the default itself.
        t.defaultValue = -0.33f;
        t.defaultize();
        std::vector<float> got(t.values, t.values + 5);
        EXPECT_EQ(got, std::vector<float>(expected.begin(), expected.begin() + 5)) << wrap;
        EXPECT_EQ(t.values[5], 0.0f) << "the guard follows step 0";
    }
}

TEST_F(KxTableTest, RandomFillFollowsTheSharedGenerator)
{
    const float expected[8] = {0.7530030012130737f, 0.7225879430770874f, 0.5362088680267334f,
                               0.06324711441993713f, 0.9949955940246582f, 0.8909057378768921f,
                               0.45307302474975586f, 0.7989413738250732f};
    // The generator state is shared by the whole process, so it is set right before use. The table
    // is built after that, which means construction must not draw a number either.
    KxLIB::randStart = 64523;
    KxTable t(info, 8);
    t.randomize();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(t.values[i], expected[i]) << i;
    EXPECT_EQ(KxLIB::randStart.load(), 1283943275);
    EXPECT_FALSE(t.flags.load() & KxTable::kBusy);

    KxLIB::randStart = 64523;
    t.max = 24.0f;
    t.randomize();
    // The same draw as before, scaled to the range: 24 * 0.753.
    EXPECT_EQ(t.values[0], 24.0f * expected[0]);

    KxLIB::randStart = 64523;
    t.defaultProbability = 1.0f; // every second draw decides, and always for the default
    t.defaultValue = 2.0f;
    t.randomize();
    EXPECT_EQ(entries(t), std::vector<float>(9, 2.0f));
    int r = 64523;
    // Two draws for each of the 8 steps. The decision uses up a number even though its outcome is
    // certain, so the generator ends 16 draws on.
    for (int draw = 0; draw < 16; ++draw)
        r = kxNextRandStart(r);
    EXPECT_EQ(KxLIB::randStart.load(), r);
}

TEST_F(KxTableTest, MutationMovesEveryStepByLessThanATenth)
{
    // Each step moves by (draw - 0.5) * 0.2, with the same draws as the random fill: 0.5 + (0.7530
    // - 0.5) * 0.2 = 0.5506.
    const float expected[4] = {0.5506005883216858f, 0.5445175766944885f, 0.5072417855262756f,
                               0.4126494228839874f};
    KxTable t(info, 4);
    for (unsigned long i = 0; i < 4; ++i)
        t.setValue(i, 0.5f);
    KxLIB::randStart = 64523;
    t.mutate();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(t.values[i], expected[i]) << i;
}

TEST_F(KxTableTest, PasteNeedsATableOfTheSameSize)
{
    KxTable a(info, 4), b(info, 4), c(info, 8);
    fillRamp(a, 0.25f);
    a.copy();
    // Copying remembers the table itself, not its values, so the source has to exist when paste is
    // called.
    EXPECT_EQ(getCopyTable(), &a);
    b.paste();
    c.paste();
    EXPECT_EQ(entries(b), entries(a));
    EXPECT_EQ(entries(c), std::vector<float>(9, 0.0f));
    auto* gone = new KxTable(info, 4);
    gone->copy();
    // The destructor must clear the remembered pointer if it is its own, or a later paste would
    // read freed memory.
    delete gone;
    EXPECT_EQ(getCopyTable(), nullptr);
}

TEST_F(KxTableTest, LoopPointsAndBeatLengths)
{
    KxTable t(info, 8);
    t.setLoopS(3.0f);
    // A loop point outside the table is dropped, not clamped: 9 in a table of 8 steps leaves the
    // start at 3.
    t.setLoopS(9.0f);
    t.setLoopE(-1.0f);
    t.setLoopE(6.0f);
    EXPECT_EQ(t.loopStart, 3.0f);
    EXPECT_EQ(t.loopEnd, 6.0f);
    // Set before setBeats, which uses it to turn beats into steps; the fraction of the result is
    // cut off.
    info.tickLength = 64.0f;
    t.setBeats(0.5f, kxTableReset); // 22050 * 0.5 / 64 = 172.27
    EXPECT_EQ(t.size, 172u);
    t.setBars(-1.0f, kxTableReset);
    EXPECT_EQ(t.size, 172u);
}

TEST_F(KxTableTest, RegisteredValuesFollowEveryResize)
{
    // Declared outside the inner block so that it outlives the table, whose destructor still has
    // to remove its entry.
    KxMemoryManager registry;
    info.memoryManager = &registry;
    {
        KxTable t(info, 4);
        // Set after construction, so the first array was not registered; the entry comes from the
        // resize.
        t.flags.fetch_or(KxTable::kRegisterMemory);
        t.setSize(8, kxTableKeep);
        ASSERT_EQ(registry.entries.size(), 1u);
        EXPECT_EQ(registry.entries[0].pointer, t.values);
        // Eight steps and the guard. A second resize must replace this entry, as one left behind
        // would point to the old array.
        EXPECT_EQ(registry.entries[0].byteCount, 9 * sizeof(float));
        t.setSize(6, kxTableKeep);
        ASSERT_EQ(registry.entries.size(), 1u);
        EXPECT_EQ(registry.entries[0].pointer, t.values);
    }
    EXPECT_TRUE(registry.entries.empty());
}

TEST_F(KxTableTest, ChunkStoresRangeMarkerVersionAndRelativeSteps)
{
    KxTable t(info, 3);
    t.defaultValue = 1.0f;
    t.max = 4.0f;
    t.setValue(0ul, 1.0f);
    t.setValue(1ul, 2.0f);
    t.setValue(2ul, 4.0f);
    // The order is default, max, min, marker, version, step count, then the steps as fractions of
    // the range: 2 of 4 is stored as 0.5. The guard is not written.
    const std::vector<uint32_t> expected = {bits(1.0f), bits(4.0f), bits(0.0f), 0xFFCB4286u, 1, 3,
                                            bits(0.25f), bits(0.5f), bits(1.0f)};
    EXPECT_EQ(chunkWords(t), expected);
}

TEST_F(KxTableTest, ChunkReaderTakesAbsoluteOrRelativeValuesByLayout)
{
    struct Case {
        const char* what;
        std::vector<uint32_t> words;
        std::vector<float> values;
    };
    // The fourth word decides the layout. If it is not the marker, it is already the step count,
    // with no version before it. Relative steps are scaled on reading, 0.25 * 4 = 1, while with
    // version 1 the 3 is taken as it stands.
    const Case cases[] = {
        {"version 1: absolute", {bits(0), bits(4), bits(0), 0xFFCB4286u, 1, 2, bits(1), bits(3)}, {1, 3}},
        {"version 0: relative", {bits(0), bits(4), bits(0), 0xFFCB4286u, 0, 2, bits(0.25f), bits(0.5f)}, {1, 2}},
        {"no marker: relative", {bits(0), bits(4), bits(0), 2, bits(0.25f), bits(1)}, {1, 4}},
    };
    for (const Case& c : cases) {
        KxTable t(info, 8);
        KxChunk chunk;
        loadWords(chunk, c.words);
        EXPECT_EQ(t.read(chunk, false), 1) << c.what;
        EXPECT_EQ(t.max, 4.0f);
        ASSERT_EQ(t.size, c.values.size()) << c.what;
        EXPECT_EQ(std::vector<float>(t.values, t.values + t.size), c.values) << c.what;
        EXPECT_FALSE(t.flags.load() & KxTable::kBusy);
    }
}

TEST_F(KxTableTest, HostileChunksAreRefusedAndLeaveTheTableAlone)
{
    struct Case {
        const char* what;
        std::vector<uint32_t> words;
    };
    // The count must be checked against the data left in the chunk before anything is allocated;
    // the huge one has a single value behind it.
    const Case cases[] = {
        {"zero steps", {bits(0), bits(4), bits(0), 0xFFCB4286u, 1, 0}},
        {"negative steps", {bits(0), bits(4), bits(0), 0xFFCB4286u, 1, word(-4)}},
        {"huge steps", {bits(0), bits(4), bits(0), 0xFFCB4286u, 1, 0x7fffffff, bits(1)}},
        {"more steps than data", {bits(0), bits(4), bits(0), 3, bits(1), bits(1)}},
        {"cut in the header", {bits(0), bits(4)}},
    };
    for (bool skip : {false, true}) {
        for (const Case& c : cases) {
            KxTable t(info, 4);
            t.setValue(1ul, 0.5f);
            KxChunk chunk;
            loadWords(chunk, c.words);
            EXPECT_EQ(t.read(chunk, skip), 3) << c.what;
            EXPECT_EQ(t.size, 4u) << c.what;
            // The header with max 4 comes before the bad count, so its fields may be applied only
            // once the count has passed. The result is 3 for a refused chunk and 1 for an accepted
            // one.
            EXPECT_EQ(t.max, 1.0f) << c.what;
            EXPECT_EQ(t.values[1], 0.5f) << c.what;
            EXPECT_FALSE(t.flags.load() & KxTable::kBusy) << c.what;
        }
    }
}

TEST_F(KxTableTest, SkipModeConsumesTheStepsOnly)
{
    KxTable t(info, 4);
    KxChunk chunk;
    loadWords(chunk, {bits(0), bits(4), bits(0), 0xFFCB4286u, 1, 2, bits(1), bits(3), 55});
    EXPECT_EQ(t.read(chunk, true), 1);
    EXPECT_EQ(t.size, 4u);
    EXPECT_EQ(t.max, 1.0f);
    // The word after the steps must be next in line. Skipping one word too many or too few would
    // shift everything read after it.
    EXPECT_EQ(chunk.getInt(), 55);
}

TEST_F(KxTableTest, MorphChunksCarryRelativeValues)
{
    KxTable t(info, 3);
    KxMorphChunk morph;
    KxChunk chunk;
    // This layout has no version and no step count: the three values follow the marker directly,
    // and their number comes from the table's size.
    loadWords(chunk, {bits(0), bits(1), bits(0), 0xFFCB4286u, bits(0.1f), bits(0.2f), bits(0.3f)});
    // Fills the morph object from the chunk; readMorphChunk then carries it into the table. With a
    // range of 0 to 1, relative and stored values are the same.
    t.writeMorphChunk(chunk, morph);
    EXPECT_EQ(morph.values, (std::vector<float>{0.1f, 0.2f, 0.3f}));
    t.readMorphChunk(morph);
    EXPECT_EQ(std::vector<float>(t.values, t.values + 3), morph.values);
}

} // namespace

namespace {

TEST(KxTablePeek, PeekReadsAStepAsStoredWithoutMovingTheReadPosition)
{
    KxSystemInfo info(1, nullptr, nullptr, nullptr);
    KxTable table(info, 8);
    table.max = 10.0f;
    table.setValue(3ul, 7.5f);
    // Placed away from step 3, so a peek that moved the position would be noticed. It matters
    // because getValue() without an argument reads from there.
    table.readPos.store(5.0f);
    EXPECT_FLOAT_EQ(table.peekValue(3), 7.5f);
    EXPECT_FLOAT_EQ(table.peekValue(8), 0.0f); // out of range
    EXPECT_FLOAT_EQ(table.readPos.load(), 5.0f);
    table.flags.fetch_or(KxTable::kBusy);
    EXPECT_FLOAT_EQ(table.peekValue(3), 0.0f); // nothing while the row is rebuilt
    table.flags.fetch_and(~KxTable::kBusy);
    EXPECT_FLOAT_EQ(table.getValue(3ul), 7.5f);
    EXPECT_FLOAT_EQ(table.readPos.load(), 3.0f); // whereas getValue moves it
}

} // namespace
