/*
 * Checks that aligned blocks have the requested boundary, hold the requested size and can be freed
 * from the aligned address, and that impossible requests give null. The last tests cover
 * KxAligned, whose derived objects get their 32-byte boundary from the base class's own new and
 * delete.
 */
#include "KxAligned.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

bool isAligned(const void* p, std::uintptr_t alignment)
{
    return (reinterpret_cast<std::uintptr_t>(p) % alignment) == 0;
}

struct AlignedCase {
    std::size_t size;
    std::size_t alignment;
};

class AlignedMallocTest : public ::testing::TestWithParam<AlignedCase> {};

TEST_P(AlignedMallocTest, ReturnsAnAlignedWritableBlockFreedFromItsAlignedAddress)
{
    const AlignedCase c = GetParam();
    void* p = _aligned_malloc_impl(c.size, c.alignment);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(isAligned(p, c.alignment));
    std::memset(p, 0xA5, c.size); // the whole request is usable (ASan checks the bounds)
    _aligned_free_impl(p);
}

INSTANTIATE_TEST_SUITE_P(SizesAndAlignments, AlignedMallocTest,
                         ::testing::Values(AlignedCase{0, 8}, AlignedCase{1, 8}, AlignedCase{100, 16},
                                           AlignedCase{4096, 32}, AlignedCase{7, 64},
                                           AlignedCase{333, 128}, AlignedCase{1 << 20, 4096}));

TEST(KxAlignedAllocators, SixteenByteFamilyGivesAlignedBlocksEvenForZeroBytes)
{
    void* zero = KxAlocAligned(0);
    ASSERT_NE(zero, nullptr);
    EXPECT_TRUE(isAligned(zero, 16));
    KxDeAlocAligned(zero);

    float* a = KxAlocAlignedFloat(1000);
    float* b = KxAlocAlignedKxFloat(3);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(isAligned(a, 16));
    EXPECT_TRUE(isAligned(b, 16));
    a[999] = 1.0f;
    b[2] = 2.0f;
    KxDeAlocAligned(a);
    // a and b come from different float allocators and are released by different free functions,
    // so the two frees must understand the same block layout.
    _aligned_free_impl(b); // both frees serve the whole family
}

TEST(KxAlignedAllocators, FreeingNullDoesNothing)
{
    KxDeAlocAligned(nullptr);
    _aligned_free_impl(nullptr);
}

TEST(KxAlignedAllocators, RefusedRequestsAnswerNull)
{
    // Adding 16 bytes of padding to SIZE_MAX - 8 would wrap around to 7, and a tiny block would
    // pass for a huge one.
    EXPECT_EQ(_aligned_malloc_impl(SIZE_MAX - 8, 16), nullptr);
    // Here the multiplication by four bytes per float overflows.
    EXPECT_EQ(KxAlocAlignedFloat(SIZE_MAX / 2), nullptr);
    EXPECT_EQ(_aligned_malloc_impl(64, 24), nullptr); // not a power of two
    EXPECT_EQ(_aligned_malloc_impl(64, 4), nullptr);  // no room for the raw pointer
}

// The type itself asks for 8 bytes only, so a 32-byte boundary has to come from the base.
struct alignas(8) SomeDspObject : KxAligned {
    explicit SomeDspObject(int v) : value(v) {}
    virtual ~SomeDspObject() = default;
    int value;
    float state[7] = {};
};

TEST(KxAlignedBase, DerivedObjectsLiveOn32ByteBoundaries)
{
    for (int i = 0; i < 16; ++i) {
        SomeDspObject* o = new SomeDspObject(i);
        EXPECT_TRUE(isAligned(o, 32));
        EXPECT_EQ(o->value, i);
        delete o;
    }
    SomeDspObject* quiet = new (std::nothrow) SomeDspObject(9);
    ASSERT_NE(quiet, nullptr);
    EXPECT_TRUE(isAligned(quiet, 32));
    delete quiet;
}

TEST(KxAlignedBase, OwnerMayPlaceTheObjectInABlockItAllocatedItself)
{
    void* block = _aligned_malloc_impl(sizeof(SomeDspObject), 32);
    ASSERT_NE(block, nullptr);
    // A class-level operator new hides the global placement form, so the base must offer one for
    // this line to compile.
    SomeDspObject* o = new (block) SomeDspObject(7);
    EXPECT_EQ(static_cast<void*>(o), block);
    EXPECT_EQ(o->value, 7);
    // The owner's block needs both steps: the destructor ends the object, then the matching free
    // returns the memory. A delete would do both at once.
    o->~SomeDspObject();
    _aligned_free_impl(block);
}

} // namespace
