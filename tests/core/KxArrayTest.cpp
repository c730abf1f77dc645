/*
 * Checks how an array of floats owns its buffer and keeps a memory manager's list of resettable
 * blocks in step with it. The flags and the manager are set first, then alloc or resize obtains
 * the buffer and enters it in the list, and freeing or replacing the buffer removes that entry.
 * Capacity is the allocated length and size the length in use; the entry's byte count follows the
 * capacity.
 */
#include "KxArray.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// An array set up the way effects set up their delay lines.
void prepare(KxArray<float>& a, KxMemoryManager& m, bool registered = true, bool aligned = true)
{
    // These must be set before alloc or resize, which read them when they obtain a buffer.
    a.memoryManager = &m;
    a.registered = registered;
    a.aligned = aligned;
}

// Adds one per entry holding this pointer, so a result of 2 would reveal a double registration.
int entriesFor(const KxMemoryManager& m, const void* p)
{
    int n = 0;
    for (const KxMemoryEntry& e : m.entries)
        n += e.pointer == p;
    return n;
}

TEST(KxArray, NewArrayIsEmptyAndUnflagged)
{
    KxArray<float> a;
    EXPECT_EQ(a.memoryManager, nullptr);
    EXPECT_EQ(a.data, nullptr);
    EXPECT_EQ(a.capacity, 0u);
    EXPECT_EQ(a.size, 0u);
    EXPECT_FALSE(a.registered);
    EXPECT_FALSE(a.aligned);
}

struct FlagCase {
    bool withManager;
    bool registered;
    bool aligned;
    std::size_t expectedEntries;
};

class KxArrayFlags : public ::testing::TestWithParam<FlagCase> {};

// An entry needs both a manager and the registered flag; alignment has no influence on it. The
// buffer itself is allocated and zeroed in the five cases alike.
TEST_P(KxArrayFlags, AllocZeroesTheBufferAndRegistersOnlyWhenAsked)
{
    const FlagCase c = GetParam();
    // Declared outside the inner block so that it outlives the array, whose destructor still has
    // to remove its entry.
    KxMemoryManager m;
    {
        KxArray<float> a;
        a.memoryManager = c.withManager ? &m : nullptr;
        a.registered = c.registered;
        a.aligned = c.aligned;
        a.alloc(37);
        ASSERT_NE(a.data, nullptr);
        EXPECT_EQ(a.capacity, 37u);
        EXPECT_EQ(a.size, 37u);
        if (c.aligned) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a.data) % 16, 0u);
        }
        for (std::size_t i = 0; i < 37; ++i)
            EXPECT_EQ(a[i], 0.0f) << i;
        ASSERT_EQ(m.entries.size(), c.expectedEntries);
        if (c.expectedEntries == 1) {
            EXPECT_EQ(m.entries[0].pointer, a.data);
            EXPECT_EQ(m.entries[0].byteCount, 37u * 4u);
            EXPECT_EQ(m.entries[0].fill, 0.0f);
        }
    }
    EXPECT_TRUE(m.entries.empty()); // the destructor unregisters
}

INSTANTIATE_TEST_SUITE_P(Flags, KxArrayFlags,
                         ::testing::Values(FlagCase{true, true, true, 1}, FlagCase{true, true, false, 1},
                                           FlagCase{true, false, true, 0}, FlagCase{false, true, true, 0},
                                           FlagCase{false, false, false, 0}));

TEST(KxArray, AllocOverAnExistingBufferLeavesExactlyOneEntry)
{
    KxMemoryManager m;
    KxArray<float> a;
    prepare(a, m);
    a.alloc(10);
    // A marker: alloc, unlike a growing resize, must not carry it over into the new buffer.
    a[3] = 5.0f;
    a.alloc(20);
    ASSERT_EQ(m.entries.size(), 1u);
    EXPECT_EQ(m.entries[0].pointer, a.data);
    EXPECT_EQ(m.entries[0].byteCount, 80u);
    EXPECT_EQ(a[3], 0.0f);
}

TEST(KxArray, GrowingKeepsTheValuesZeroesTheNewPartAndReRegisters)
{
    KxMemoryManager m;
    float other[4];
    m.addResetMemory(other, sizeof other); // registered before the array
    KxArray<float> a;
    prepare(a, m);
    a.alloc(100);
    for (std::size_t i = 0; i < 100; ++i)
        a[i] = static_cast<float>(i) + 0.5f;
    // The same pointer again, but with 4 bytes instead of 16, so the byte count tells the two
    // entries apart. The list is now other (16), the array (400), other (4).
    m.addResetMemory(other, 4); // registered after the array
    const float* old = a.data;

    a.resize(150);
    EXPECT_EQ(a.capacity, 150u);
    EXPECT_EQ(a.size, 150u);
    for (std::size_t i = 0; i < 100; ++i)
        ASSERT_EQ(a[i], static_cast<float>(i) + 0.5f) << i;
    for (std::size_t i = 100; i < 150; ++i)
        ASSERT_EQ(a[i], 0.0f) << i;

    // Growing removes the array's entry from the middle and appends the new one: other (16), other
    // (4), the array with 150 * 4 = 600 bytes.
    ASSERT_EQ(m.entries.size(), 3u);
    EXPECT_EQ(entriesFor(m, old), 0);
    EXPECT_EQ(entriesFor(m, a.data), 1);
    EXPECT_EQ(m.entries[0].pointer, other); // order of the others kept,
    EXPECT_EQ(m.entries[1].byteCount, 4u);
    EXPECT_EQ(m.entries[2].pointer, a.data); // the new buffer goes to the end
    EXPECT_EQ(m.entries[2].byteCount, 600u);
}

struct ShrinkCase {
    std::size_t first;
    std::size_t smaller;
};

class KxArrayShrink : public ::testing::TestWithParam<ShrinkCase> {};

TEST_P(KxArrayShrink, ResizingDownOnlyLowersTheSizeAndBackUpAllocatesNothing)
{
    const ShrinkCase c = GetParam();
    KxMemoryManager m;
    KxArray<float> a;
    prepare(a, m);
    a.alloc(c.first);
    // Marks the last element of the full buffer. After the shrink it lies beyond size but within
    // capacity, so its value shows that nothing was freed, moved or cleared.
    a[c.first - 1] = 7.0f;
    const float* buffer = a.data;

    a.resize(c.smaller);
    EXPECT_EQ(a.data, buffer);
    EXPECT_EQ(a.capacity, c.first);
    EXPECT_EQ(a.size, c.smaller);
    EXPECT_EQ(a[c.first - 1], 7.0f);
    ASSERT_EQ(m.entries.size(), 1u);
    // The entry keeps the full length: for 88201 shrunk to 22050 it stays at 352804 bytes.
    EXPECT_EQ(m.entries[0].byteCount, c.first * 4);

    a.resize(c.first);
    EXPECT_EQ(a.data, buffer);
    EXPECT_EQ(a.size, c.first);
    EXPECT_EQ(a[c.first - 1], 7.0f);
    EXPECT_EQ(m.entries.size(), 1u);
}

// {8, 0} shows that size 0 keeps the buffer too, and {1, 1} that an unchanged size is no reason to
// allocate.
INSTANTIATE_TEST_SUITE_P(Sizes, KxArrayShrink,
                         ::testing::Values(ShrinkCase{100, 50}, ShrinkCase{88201, 22050}, ShrinkCase{8, 0},
                                           ShrinkCase{1, 1}));

TEST(KxArray, ResizeOfAnEmptyArrayAllocatesAndRegisters)
{
    KxMemoryManager m;
    KxArray<float> a;
    prepare(a, m);
    // With no buffer to copy from, resize acts like a first alloc: 64 floats, 256 bytes.
    a.resize(64);
    EXPECT_EQ(a.capacity, 64u);
    EXPECT_EQ(a.size, 64u);
    ASSERT_EQ(m.entries.size(), 1u);
    EXPECT_EQ(m.entries[0].byteCount, 256u);
}

TEST(KxArray, AMemoryResetClearsTheRegisteredArraysOnly)
{
    KxMemoryManager m;
    KxArray<float> registered, plain;
    prepare(registered, m);
    // This array has the same manager but is not registered, so the reset cannot know its buffer.
    prepare(plain, m, false, false);
    registered.alloc(16);
    plain.alloc(16);
    // Growth replaces the buffer, so the reset below must find the new 32-element one in the list,
    // not the first 16.
    registered.resize(32);
    for (std::size_t i = 0; i < 32; ++i)
        registered[i] = 1.0f;
    for (std::size_t i = 0; i < 16; ++i)
        plain[i] = 1.0f;
    registered.resize(8); // a shorter size still clears the whole buffer on reset

    m.resetMemory();
    for (std::size_t i = 0; i < 32; ++i)
        EXPECT_EQ(registered[i], 0.0f) << i;
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_EQ(plain[i], 1.0f) << i;
}

TEST(KxArray, RefusedAllocationLeavesTheArrayEmptyAndUnregistered)
{
    KxMemoryManager m;
    for (bool aligned : {true, false}) {
        KxArray<float> a;
        prepare(a, m, true, aligned);
        a.alloc(4);
        // SIZE_MAX / 2 floats overflow the byte count. The refused growth also gives up the live
        // buffer of 4 and its entry, so a caller loses the old values and must check data for
        // null.
        a.resize(SIZE_MAX / 2);
        EXPECT_EQ(a.data, nullptr);
        EXPECT_EQ(a.capacity, 0u);
        EXPECT_EQ(a.size, 0u);
        EXPECT_TRUE(m.entries.empty());
        // The same refusal starting from an array that is already empty.
        a.alloc(SIZE_MAX / 2);
        EXPECT_EQ(a.data, nullptr);
        EXPECT_TRUE(m.entries.empty());
    }
}

TEST(KxArray, FlagsChangedAfterAllocationDoNotMisfreeOrMisregister)
{
    // Both managers are declared before the array and therefore outlive it.
    KxMemoryManager first, second;
    KxArray<float> a;
    prepare(a, first);
    a.alloc(10);
    a.memoryManager = &second;
    a.aligned = false;
    // The old buffer has to be released by the way it was allocated and removed from the manager
    // it was entered in, not by the present flags. The array must therefore remember both per
    // buffer.
    a.alloc(20); // the old aligned buffer leaves the first registry
    EXPECT_TRUE(first.entries.empty());
    ASSERT_EQ(second.entries.size(), 1u);
    EXPECT_EQ(second.entries[0].pointer, a.data);
}

} // namespace
