/*
 * Checks how KxCopyHelper collects clones: a copy makes a clone of its source, and a later copy
 * with an equal key replaces the earlier clone instead of adding one. Plain copies compare copyKey
 * and dimensional copies compare dimensionalCopyKey. The int in each test object shows which
 * source a stored clone came from.
 */
#include "KxCopyHelper.h"
#include "KxInitInterface.h"

#include <gtest/gtest.h>

namespace {

// An object with per-pattern data of one int, cloned with its keys.
struct Pattern : KxInitInterface {
    explicit Pattern(int data, unsigned long key = kNoKey, unsigned long dimensionalKey = kNoKey) : data(data)
    {
        copyKey = key;
        dimensionalCopyKey = dimensionalKey;
    }
    KxInitInterface* createClone() override
    {
        // The keys must go along with the data, because the clone stands for its source when keys
        // are compared. The copy range is left out here; the helper sets it on the clone.
        auto* clone = new Pattern(data, copyKey, dimensionalCopyKey);
        clone->initLayer = initLayer;
        return clone;
    }
    int data;
};

// The unchecked cast holds because every clone in these tests was made by Pattern::createClone().
int dataOf(KxInitInterface* clone) { return static_cast<Pattern*>(clone)->data; }

TEST(KxInitInterface, StartsWithBothKeysAllOnesAndNoCopyRange)
{
    Pattern p(1);
    EXPECT_EQ(p.copyKey, ~0UL);
    EXPECT_EQ(p.dimensionalCopyKey, ~0UL);
    EXPECT_EQ(p.copyStart, 0UL);
    EXPECT_EQ(p.copyEnd, 0UL);
    p.setInitLayer(1);
    EXPECT_EQ(p.initLayer, 1UL);
    KxInitInterface plain;
    // The base class has nothing to clone and returns null.
    EXPECT_EQ(plain.createClone(), nullptr);
}

TEST(KxCopyHelper, ACopyWithTheSameKeyReplacesTheEarlierClone)
{
    KxCopyHelper helper;
    Pattern first(1, 7), second(2, 7);
    helper.doCopy(&first, 0, 0);
    helper.doCopy(&second, 0, 0);
    ASSERT_EQ(helper.clones.size(), 1u);
    EXPECT_EQ(dataOf(helper.clones[0]), 2);
}

TEST(KxCopyHelper, CopiesWithDifferentKeysAreKeptInCallOrder)
{
    KxCopyHelper helper;
    Pattern first(1, 7), second(2, 8);
    helper.doCopy(&first, 0, 0);
    helper.doCopy(&second, 0, 0);
    ASSERT_EQ(helper.clones.size(), 2u);
    EXPECT_EQ(dataOf(helper.clones[0]), 1);
    EXPECT_EQ(dataOf(helper.clones[1]), 2);
}

TEST(KxCopyHelper, ACloneCarriesTheCopyRangeAndTheSourceDoesNot)
{
    KxCopyHelper helper;
    Pattern source(5, 1, 3);
    helper.doDimensionalCopy(&source, 4, 12);
    ASSERT_EQ(helper.clones.size(), 1u);
    EXPECT_EQ(helper.clones[0]->copyStart, 4UL);
    EXPECT_EQ(helper.clones[0]->copyEnd, 12UL);
    EXPECT_EQ(source.copyStart, 0UL);
    EXPECT_EQ(source.copyEnd, 0UL);
}

// The plain keys 5 and 6 differ while both dimensional keys are 9, so one clone remains, with the
// data of the second source.
TEST(KxCopyHelper, DimensionalCopiesAreKeyedByTheDimensionalKey)
{
    KxCopyHelper helper;
    Pattern a(1, 5, 9), b(2, 6, 9);
    helper.doDimensionalCopy(&a, 0, 0);
    helper.doDimensionalCopy(&b, 0, 0);
    ASSERT_EQ(helper.clones.size(), 1u);
    EXPECT_EQ(dataOf(helper.clones[0]), 2);
}

} // namespace
