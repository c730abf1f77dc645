/*
 * These tests pin down the starting state and the edge cases of small value types: the parameter
 * record, the snap layer description, the 128-key mask, and the switch, page and selector blocks.
 * Objects are built on the stack and their public fields read back directly, so neither a client
 * nor a host takes part. The block tests build their expected masks with maskOf, which goes
 * through KxKeyMask::set; if the mask test fails, the results of the block tests mean little.
 */
#include "KxKeyMask.h"
#include "KxParameterObject.h"
#include "KxSnapLayerInfo.h"
#include "KxSwitchBlock.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <memory>

namespace
{

TEST(KxParameterObject, ConstructorCopiesItsArgumentsAndStartsNeutral)
{
    float value = 0.5f;
    // This is the float's own address under another type. The test compares the pointer and does
    // not read through it.
    auto* object = reinterpret_cast<KxChunkableClass*>(&value);
    KxParameterObject r(12, 99, 1, &value, object, "ReverbSmoothA", "ms", 2, 0.25f);
    EXPECT_EQ(r.snapId, 12);
    EXPECT_EQ(r.paramId, 99);
    EXPECT_EQ(r.kind, 1);
    EXPECT_EQ(r.value, &value);
    EXPECT_EQ(r.object, object);
    EXPECT_EQ(r.name, "ReverbSmoothA");
    EXPECT_EQ(r.label, "ms");
    EXPECT_EQ(r.flags, 2u);
    // A flags value of 2 makes a record a switch; the next test passes 1 and expects isSwitch() to
    // be false.
    EXPECT_TRUE(r.isSwitch());
    EXPECT_EQ(r.randomRange, 0.25f);
    EXPECT_EQ(r.resetValue, 0.0f);
    EXPECT_EQ(r.resetLayer, 0);
    EXPECT_EQ(r.regEntry, -1);
    EXPECT_EQ(r.valueFilter, nullptr);
    EXPECT_EQ(r.lock, nullptr);
    EXPECT_EQ(r.registryBacked, 0);
    EXPECT_EQ(r.registryAsString, 0);
    EXPECT_EQ(r.hostCategory, 0);
}

TEST(KxParameterObject, NullNameAndLabelBecomeEmptyTexts)
{
    KxParameterObject r(-1, 433, 1, nullptr, nullptr, nullptr, nullptr, 1, 0.0f);
    EXPECT_EQ(r.name, "");
    EXPECT_EQ(r.label, "");
    EXPECT_FALSE(r.isSwitch());
}

TEST(KxParameterObject, OwnedValueFilterDiesWithTheRecord)
{
    // Counts its live instances through a pointer, so the test can see the moment of destruction.
    // The count reaches 0 again because deleting through the base pointer runs this destructor.
    struct CountingFilter : KxParameterValueFilter
    {
        int* alive;
        explicit CountingFilter(int* a) : alive(a) { ++*alive; }
        ~CountingFilter() override { --*alive; }
        bool accepts(float v) override { return v >= 0.0f; }
    };
    // Declared outside the inner block, because the filter's destructor still writes to it when
    // the record goes out of scope.
    int alive = 0;
    {
        KxParameterObject r(3, 67, 1, nullptr, nullptr, "ReverbRoom", nullptr, 1, 0.0f);
        r.valueFilter = std::make_unique<CountingFilter>(&alive);
        EXPECT_EQ(alive, 1);
        EXPECT_TRUE(r.valueFilter->accepts(0.5f));
    }
    EXPECT_EQ(alive, 0);
}

TEST(KxSnapLayerInfo, DescriptionDefaultsToTheNameAndExtensionIsOptional)
{
    // A null extension turns into an empty text, while a null description falls back to the name.
    KxSnapLayerInfo plain("Loop", 1, false, nullptr, false, false, nullptr, false, true);
    EXPECT_EQ(plain.name, "Loop");
    EXPECT_EQ(plain.description, "Loop");
    EXPECT_EQ(plain.extension, "");
    EXPECT_EQ(plain.layerId, 1u);

    KxSnapLayerInfo full("Presets", 0, true, "kxe", true, true, "Preset File", true, false);
    EXPECT_EQ(full.description, "Preset File");
    EXPECT_EQ(full.extension, "kxe");
    EXPECT_TRUE(full.extensionKeys);
    EXPECT_TRUE(full.createExtensionKeys);
    EXPECT_TRUE(full.userSaveFolder);
    EXPECT_TRUE(full.countsLoads);
}

TEST(KxKeyMask, KeysMapToWordsAndBitsAndOutOfRangeKeysAreIgnored)
{
    KxKeyMask m;
    // Key k lives in word k / 32 at bit k % 32. So 33 sets bit 1 of word 1 (value 2), and 127 sets
    // bit 31 of word 3 (0x80000000).
    m.set(0);
    m.set(33);
    m.set(127);
    EXPECT_EQ(m.words[0], 1u);
    EXPECT_EQ(m.words[1], 2u);
    EXPECT_EQ(m.words[2], 0u);
    EXPECT_EQ(m.words[3], 0x80000000u);
    m.set(33, false);
    EXPECT_EQ(m.words[1], 0u);
    // Comparing against a full copy shows that -1 and 128 change none of the four words.
    const KxKeyMask before = m;
    m.set(-1);
    m.set(128);
    EXPECT_EQ(m, before);
    EXPECT_FALSE(m.test(-1));
    EXPECT_FALSE(m.test(128));
    EXPECT_TRUE(m.test(127));
}

// An empty list gives a cleared mask, which switches 474 and 480 need because they have a key for
// one state and none for the other.
KxKeyMask maskOf(std::initializer_list<int> keys)
{
    KxKeyMask m;
    for (int k : keys)
        m.set(k);
    return m;
}

TEST(KxSwitchBlock, EachSwitchStartsWithItsValueStateAndKeys)
{
    // The controlled keys are the union of the off and on keys. Page keys may repeat: 474 and 475
    // share 5, and 478 and 479 share 9.
    const struct
    {
        int paramId;
        int pageKey;
        std::initializer_list<int> controlled, off, on;
        float value;
        int index;
    } cases[] = {
        {463, 13, {42, 43}, {42}, {43}, 0.0f, 0}, {464, 10, {36, 37}, {36}, {37}, 0.0f, 0},
        {465, 11, {38, 39}, {38}, {39}, 0.0f, 0}, {466, 12, {40, 41}, {40}, {41}, 0.0f, 0},
        {467, 8, {32, 33}, {32}, {33}, 0.0f, 0},  {468, 6, {28, 29}, {28}, {29}, 0.0f, 0},
        {469, 7, {30, 31}, {30}, {31}, 0.0f, 0},  {471, 1, {18, 19}, {18}, {19}, 0.0f, 0},
        {472, 4, {24, 25}, {24}, {25}, 0.0f, 0},  {473, 2, {20, 21}, {20}, {21}, 0.0f, 0},
        {474, 5, {46}, {46}, {}, 0.0f, 0},        {475, 5, {26, 27}, {26}, {27}, 0.0f, 0},
        {476, 3, {22, 23}, {22}, {23}, 0.5f, 1},  {478, 9, {34, 35}, {34}, {35}, 0.0f, 0},
        {479, 9, {47, 48}, {47}, {48}, 0.0f, 0},  {480, 0, {45}, {}, {45}, 0.5f, 1},
        {481, 14, {16, 17}, {16}, {17}, 0.5f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paramId);
        KxSwitchBlock b;
        // Starts away from zero, so the check below proves that setStart resets it.
        b.indexValue = 7.0f;
        ASSERT_TRUE(b.setStart(c.paramId));
        EXPECT_EQ(b.value, c.value);
        EXPECT_EQ(b.index, c.index);
        EXPECT_EQ(b.indexValue, 0.0f);
        EXPECT_EQ(b.controlledKeys, maskOf(c.controlled));
        EXPECT_EQ(b.keysOff, maskOf(c.off));
        EXPECT_EQ(b.keysOn, maskOf(c.on));
        ASSERT_NE(KxSwitchBlock::keysOf(c.paramId), nullptr);
        EXPECT_EQ(KxSwitchBlock::keysOf(c.paramId)->pageKey, c.pageKey);
    }
}

TEST(KxSwitchBlock, IdentifiersWithoutASwitchBlockLeaveTheBlockAlone)
{
    for (int paramId : {462, 470, 477, 482, 0, -1}) {
        KxSwitchBlock b;
        // A refused call must not write first and fail later. 470 and 477 lie between valid
        // identifiers, so a plain range check would not be enough.
        b.value = 0.3f;
        EXPECT_FALSE(b.setStart(paramId)) << paramId;
        EXPECT_EQ(b.value, 0.3f);
        EXPECT_EQ(b.controlledKeys, KxKeyMask{});
        EXPECT_EQ(KxSwitchBlock::keysOf(paramId), nullptr);
    }
}

TEST(KxPageBlock, StartsOnTheReverbPageWithOneMaskPerPage)
{
    KxPageBlock b;
    b.setStart();
    // Compares bit patterns, so a value one rounding step away from 13/14 fails.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(b.value), std::bit_cast<std::uint32_t>(13.0f / 14.0f));
    EXPECT_EQ(b.page, 13);
    EXPECT_EQ(b.pageValue, 0.0f);
    EXPECT_EQ(b.masks[0].words[0], 0x7FFEu); // keys 1 to 14
    EXPECT_EQ(b.masks[0].words[1] | b.masks[0].words[2] | b.masks[0].words[3], 0u);
    // Page p has its mask at index p + 1, since index 0 holds the union of the page keys. Page 0
    // therefore finds key 14 in masks[1], and page 4 finds key 2 in masks[5].
    const int pageKeys[14] = {14, 1, 3, 4, 2, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    for (int p = 0; p < 14; ++p)
        EXPECT_EQ(b.masks[static_cast<unsigned>(p + 1)], maskOf({pageKeys[p]})) << "page " << p;
}

TEST(KxSelectorBlock, FilterTypeStartsAtTheFourthType)
{
    KxSelectorBlock b;
    // A non-zero value beforehand makes the reset by setStart visible.
    b.indexValue = 2.0f;
    b.setStart();
    EXPECT_EQ(b.value, 0.75f);
    EXPECT_EQ(b.index, 3);
    EXPECT_EQ(b.indexValue, 0.0f);
}

} // namespace
