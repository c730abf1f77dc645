/*
 * Checks a list of memory blocks that are overwritten with a fill value on request. Blocks are
 * registered by address and byte count, and a later reset walks the entries and writes whole
 * floats. The manager keeps addresses only, so registered memory must stay in place until it is
 * removed or the last reset is done.
 */
#include "KxMemoryManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(KxMemoryManager, AddAppendsInOrderWithZeroFillAndNoDuplicateCheck)
{
    KxMemoryManager m;
    float a[4], b[2];
    m.addResetMemory(a, sizeof a);
    m.addResetMemory(b, sizeof b);
    // The same address may be registered again with another size, and both entries are kept.
    m.addResetMemory(a, 8);
    ASSERT_EQ(m.entries.size(), 3u);
    EXPECT_EQ(m.entries[0].pointer, a);
    EXPECT_EQ(m.entries[0].byteCount, 16u);
    EXPECT_EQ(m.entries[0].fill, 0.0f);
    EXPECT_EQ(m.entries[1].pointer, b);
    EXPECT_EQ(m.entries[2].pointer, a);
    EXPECT_EQ(m.entries[2].byteCount, 8u);
}

TEST(KxMemoryManager, RemoveErasesOnlyTheFirstEqualEntryAndKeepsOrder)
{
    KxMemoryManager m;
    float a[1], b[1], c[1];
    m.addResetMemory(a, 4);
    m.addResetMemory(b, 4);
    m.addResetMemory(a, 4);
    m.addResetMemory(c, 4);
    // From a, b, a, c only the first a goes, which leaves b, a, c. A block registered twice
    // therefore needs two removals.
    m.removeResetMemory(a);
    ASSERT_EQ(m.entries.size(), 3u);
    EXPECT_EQ(m.entries[0].pointer, b);
    EXPECT_EQ(m.entries[1].pointer, a);
    EXPECT_EQ(m.entries[2].pointer, c);
    float absent[1];
    m.removeResetMemory(absent);
    EXPECT_EQ(m.entries.size(), 3u);
}

TEST(KxMemoryManager, ResetClearsOrFillsExactlyTheRegisteredBytes)
{
    KxMemoryManager m;
    std::vector<float> cleared(8, 3.0f);
    std::vector<float> filled(8, 3.0f);
    std::vector<float> tiny(2, 3.0f);
    m.addResetMemory(cleared.data(), 5 * sizeof(float));
    // 27 bytes hold 6 whole floats, and the division drops the other 3 bytes.
    m.addResetMemory(filled.data(), 6 * sizeof(float) + 3); // a partial float is left alone
    m.addResetMemory(tiny.data(), 3);                       // less than one float
    // Registration sets the fill to zero, so another value is written into the entry afterwards.
    m.entries[1].fill = -0.5f;
    m.entries[2].fill = 9.0f;
    m.resetMemory();

    const std::vector<float> wantCleared = {0, 0, 0, 0, 0, 3, 3, 3};
    const std::vector<float> wantFilled = {-0.5f, -0.5f, -0.5f, -0.5f, -0.5f, -0.5f, 3, 3};
    EXPECT_EQ(cleared, wantCleared);
    EXPECT_EQ(filled, wantFilled);
    EXPECT_EQ(tiny, (std::vector<float>{3, 3}));
}

TEST(KxMemoryManager, ResetSkipsNullEntries)
{
    KxMemoryManager m;
    m.addResetMemory(nullptr, 64);
    // The null entry claims 64 bytes, yet it is passed over without a write and stays in the list.
    m.resetMemory();
    EXPECT_EQ(m.entries.size(), 1u);
}

} // namespace
