/*
 * Compares the predefined note-length lists, the filtered lists derived from them and the dial
 * functions with expected values written out by hand. The predefined lists are shared global state
 * that defList.build() fills and defList.release() empties, so the fixture brackets its tests with
 * these two calls, and the dial tests inherit it. Small helpers copy a list into vectors, so that
 * comparisons work on names and beats instead of pointers.
 */
#include "DefSyncListCreator.h"
#include "KxSyncDialbrix.h"
#include "KxSyncTypes.h"
#include "KxSystemInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Beats count quarter notes, so "1/4" is 1 and a bar is 4.
struct Row {
    std::string name;
    double beats;
};
using Rows = std::vector<Row>;

Rows rowsOf(const KxSyncList* list)
{
    // Reads exactly count entries, so a list with count 0 gives an empty vector without touching
    // its entries. The pointer itself must not be null; expectList tests for that, namesOf does
    // not.
    Rows r;
    for (std::uint32_t i = 0; i < list->count; ++i)
        r.push_back({list->entries[i].name, list->entries[i].beats});
    return r;
}

std::vector<std::string> namesOf(const KxSyncList* list)
{
    std::vector<std::string> n;
    for (const Row& r : rowsOf(list))
        n.push_back(r.name);
    return n;
}

void expectList(const KxSyncList* list, const Rows& want, const char* what)
{
    // A failed ASSERT leaves only this helper, before a null list or a missing entry can be read.
    // The caller then goes on with the next list, and the text in what tells which one failed.
    ASSERT_NE(list, nullptr) << what;
    ASSERT_EQ(list->count, want.size()) << what;
    EXPECT_EQ(list->countF, static_cast<float>(want.size())) << what;
    // The expected reciprocal is computed in float as well: for 10 entries, 1.0f / 10.0f differs
    // from the double 0.1, and EXPECT_EQ allows no tolerance.
    EXPECT_EQ(list->invCount, 1.0f / static_cast<float>(want.size())) << what;
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(list->entries[i].name, want[i].name) << what << " entry " << i;
        EXPECT_EQ(list->entries[i].beats, want[i].beats) << what << " entry " << i;
    }
}

// Lets an expected list be written as a prefix plus a shared part. The left side is taken by
// value, so kOff and the other constants stay unchanged.
Rows operator+(Rows a, const Rows& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// After "Off" with 0 beats, the lengths fall steadily from 16 beats to 0.125. The double slashes
// are part of the texts and are compared as they stand; only "1/4" has a single one.
const Rows kList1 = {{"Off", 0},        {"4 bars", 16},    {"3 bars", 12},    {"2 bars", 8},
                     {"1.5 bars", 6},   {"bar", 4},        {"3//4 bar", 3},   {"1//2 bar", 2},
                     {"3//8", 1.5},     {"1/4", 1},        {"3//16", 0.75},   {"1//8", 0.5},
                     {"3//32", 0.375},  {"1//16", 0.25},   {"3//64", 0.1875}, {"1//32", 0.125}};
// A triplet lasts two thirds of the straight note above it, as in 2 x 2/3 = 1.333. The digits are
// cut off at various places, and since beats are compared exactly, a more precise fraction here
// would no longer match.
const Rows kList3 = {{"1/2", 2},      {"1/2T", 1.33333332},       {"1/4", 1},
                     {"1/4T", 0.66666664}, {"1/8", 0.5},           {"1/8T", 0.33333333332},
                     {"1/16", 0.25},  {"1/16T", 0.16666666664},   {"1/32", 0.125},
                     {"1/32T", 0.083333332}};
const Rows kTail128 = {{"1/64", 0.0625}, {"1/64T", 0.04166664}, {"1/128", 0.03125}, {"1/128T", 0.02083333332}};
// Constants in one source file are initialised in the order they are defined, so kList3 and
// kTail128 must stand above the lists that are built from them.
const Rows kList2 = Rows{{"bar", 4}, {"1/1T", 2.666664}} + kList3 + kTail128;
const Rows kList4 = {{"1/2", 2},     {"1/4", 1},       {"1/8", 0.5},     {"1/16", 0.25},
                     {"1/32", 0.125}, {"1/64", 0.0625}, {"1/128", 0.03125}};
const Rows kList5 = kList3 + kTail128;
const Rows kOff = {{"Off", 0}};
// Groups of three, each dotted, straight, triplet: a half note gives 3, 2 and 1.333 beats. Seven
// note lengths from 1/2 to 1/128 make 21 entries.
const Rows kList11 = {{"1/2P", 3},          {"1/2", 2},          {"1/2T", 1.33333332},   {"1/4P", 1.5},
                      {"1/4", 1},           {"1/4T", 0.66666664}, {"1/8P", 0.75},        {"1/8", 0.5},
                      {"1/8T", 0.33333333332}, {"1/16P", 0.375},  {"1/16", 0.25},        {"1/16T", 0.16666666664},
                      {"1/32P", 0.1875},    {"1/32", 0.125},     {"1/32T", 0.083333332}, {"1/64P", 0.09375},
                      {"1/64", 0.0625},     {"1/64T", 0.04166664}, {"1/128P", 0.046875}, {"1/128", 0.03125},
                      {"1/128T", 0.02083333332}};
// Unlike the other lists this one rises. A length of n sixteenths lasts n x 0.25 beats, so
// "10//16" is 2.5.
const Rows kList12 = {{"1//16", 0.25}, {"2//16", 0.5}, {"3//16", 0.75}, {"4//16", 1},   {"6//16", 1.5},
                      {"8//16", 2},    {"10//16", 2.5}, {"12//16", 3},  {"16//16", 4}};

class DefSyncLists : public ::testing::Test {
protected:
    void SetUp() override { defList.build(); }
    // Releasing after each test keeps built lists from carrying over into tests that drive defList
    // themselves.
    void TearDown() override { defList.release(); }
};

TEST_F(DefSyncLists, EveryPredefinedListHasTheStatedEntriesAndTexts)
{
    expectList(getDefaultPowerSyncList()->lists[0], kList1, "list 1");
    expectList(getDefaultPowerSyncListOneBeatNoP()->lists[0], kList2, "list 2");
    expectList(getDefaultPowerSyncListOneQuarterNoP()->lists[0], kList3, "list 3");
    expectList(getSyncListSmallHalfTo128Straight(), kList4, "list 4");
    expectList(getSyncListSmallHalfTo128StraightWithTriplet(), kList5, "list 5");
    expectList(getSyncListSmallHalfTo128StraightWithOff(), kOff + kList4, "list 6");
    expectList(getSyncListSmallHalfTo128StraightWithTripletWithOff(), kOff + kList5, "list 7");
    expectList(getSyncListSmall2BeatsTo128StraightWithOff(), kOff + Rows{{"2 bars", 8}, {"bar", 4}} + kList4,
               "list 8");
    expectList(getSyncListSmall2BeatsTo128StraightWithTripletWithOff(),
               kOff + Rows{{"2 bars", 8}, {"1.5 bars", 6}, {"bar", 4}, {"0.75 bar", 3}} + kList5, "list 9");
    expectList(getSyncListHalfTo128StraightWithTPWithOff(), kOff + kList11, "list 10");
    expectList(getSyncListHalfTo128StraightWithTP(), kList11, "list 11");
    expectList(getDefList16tel(), kList12, "list 12");
}

// The literal counts also guard the expected tables: a row missing from both a list and its table
// would pass the entry comparison but fail here. List 9, for example, has 1 + 4 + 14 = 19 entries.
TEST_F(DefSyncLists, ListCountsMatchTheirGetters)
{
    const struct {
        const KxSyncList* list;
        unsigned count;
    } cases[] = {{getDefaultPowerSyncList()->lists[0], 16},
                 {getDefaultPowerSyncListOneBeatNoP()->lists[0], 16},
                 {getDefaultPowerSyncListOneQuarterNoP()->lists[0], 10},
                 {getSyncListSmallHalfTo128Straight(), 7},
                 {getSyncListSmallHalfTo128StraightWithTriplet(), 14},
                 {getSyncListSmallHalfTo128StraightWithOff(), 8},
                 {getSyncListSmallHalfTo128StraightWithTripletWithOff(), 15},
                 {getSyncListSmall2BeatsTo128StraightWithOff(), 10},
                 {getSyncListSmall2BeatsTo128StraightWithTripletWithOff(), 19},
                 {getSyncListHalfTo128StraightWithTPWithOff(), 22},
                 {getSyncListHalfTo128StraightWithTP(), 21},
                 {getDefList16tel(), 9}};
    for (const auto& c : cases)
        EXPECT_EQ(c.list->count, c.count);
}

using Names = std::vector<std::string>;

// The triplet and dotted lists contain the straight lengths too, and the order of the full list is
// kept. Where the full list has no triplets, as in the first case, the triplet list equals the
// straight one. Where it holds nothing but straight and triplet lengths, as in the other two, the
// triplet list equals the full list.
TEST_F(DefSyncLists, PowerListsSplitIntoStraightTripletAndDottedSubLists)
{
    const struct {
        KxPowerSyncList* power;
        Names straight, triplet, dotted;
    } cases[] = {
        {getDefaultPowerSyncList(),
         {"bar", "1//2 bar", "1/4", "1//8", "1//16", "1//32"},
         {"bar", "1//2 bar", "1/4", "1//8", "1//16", "1//32"},
         {"1.5 bars", "bar", "3//4 bar", "1//2 bar", "3//8", "1/4", "3//16", "1//8", "3//32", "1//16", "3//64",
          "1//32"}},
        {getDefaultPowerSyncListOneBeatNoP(),
         {"bar", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64", "1/128"},
         namesOf(getDefaultPowerSyncListOneBeatNoP()->lists[0]),
         {"bar", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64", "1/128"}},
        {getDefaultPowerSyncListOneQuarterNoP(),
         {"1/2", "1/4", "1/8", "1/16", "1/32"},
         namesOf(getDefaultPowerSyncListOneQuarterNoP()->lists[0]),
         {"1/2", "1/4", "1/8", "1/16", "1/32"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(namesOf(c.power->lists[kSyncFilterStraight]), c.straight);
        EXPECT_EQ(namesOf(c.power->lists[kSyncFilterStraightTriplet]), c.triplet);
        EXPECT_EQ(namesOf(c.power->lists[kSyncFilterStraightDotted]), c.dotted);
        // Index 0 is the full list, whose float counts expectList checks, so the loop starts at
        // the first filtered list.
        for (int mode = 1; mode < 4; ++mode) {
            const KxSyncList* l = c.power->lists[mode];
            EXPECT_EQ(l->countF, static_cast<float>(l->count));
            EXPECT_EQ(l->invCount, 1.0f / static_cast<float>(l->count));
        }
    }
    EXPECT_EQ(getDefaultPowerSyncListOneBeatNoP()->lists[kSyncFilterStraightTriplet]->count, 16u);
    EXPECT_EQ(getDefaultPowerSyncListOneQuarterNoP()->lists[kSyncFilterStraightTriplet]->count, 10u);
    // Sub-list entries carry the beats of the full list.
    EXPECT_EQ(getDefaultPowerSyncList()->lists[kSyncFilterStraightDotted]->entries[0].beats, 6.0);
}

TEST(KxPowerSyncList, BuildsSubListsForAnyFullListAndRebuildsWithoutLeaking)
{
    // The rows mix lengths that belong to a filter with ones that fit none: 0, 8 and 0.1 beats
    // must appear in no filtered list, while 3 beats is dotted and 1.33333332 a triplet.
    KxSyncEntry entries[] = {{0.0, "Off"}, {8.0, "2 bars"}, {3.0, "1/2P"}, {2.0, "1/2"}, {1.33333332, "1/2T"},
                             {0.5, "1/8"}, {0.1, "odd"}};
    KxSyncList full;
    full.entries = entries;
    // The count is given by hand and must follow the number of rows in the array above.
    full.setCount(7);
    KxPowerSyncList p;
    p.createByFullSyncList(&full);
    p.createByFullSyncList(&full); // a second build replaces the first
    // The full list is held by pointer and not copied, so it must outlive any use of this slot.
    EXPECT_EQ(p.lists[kSyncFilterFull], &full);
    EXPECT_EQ(namesOf(p.lists[kSyncFilterStraight]), (Names{"1/2", "1/8"}));
    EXPECT_EQ(namesOf(p.lists[kSyncFilterStraightTriplet]), (Names{"1/2", "1/2T", "1/8"}));
    EXPECT_EQ(namesOf(p.lists[kSyncFilterStraightDotted]), (Names{"1/2P", "1/2", "1/8"}));
}

// A plain TEST without the fixture, because it controls build and release itself. It ends
// released, the same state the fixture leaves behind.
TEST(DefSyncListCreator, ReleaseEmptiesTheListsAndABuildAfterwardsRestoresThem)
{
    defList.build();
    defList.build(); // building twice changes nothing
    EXPECT_EQ(getDefaultPowerSyncList()->lists[0]->count, 16u);
    defList.release();
    EXPECT_FALSE(defList.isBuilt());
    // After a release the plain getter still returns a list object, now with count 0, while the
    // slot in the power list becomes null. Code that reads lists[0] therefore depends on a build
    // having come first.
    EXPECT_EQ(getSyncListSmallHalfTo128Straight()->count, 0u);
    EXPECT_EQ(getDefaultPowerSyncList()->lists[0], nullptr);
    // A second release in a row must do no harm, nor stop the next build from filling the lists
    // again.
    defList.release();
    defList.build();
    EXPECT_EQ(getDefList16tel()->count, 9u);
    defList.release();
}

class Dialbrix : public DefSyncLists {};

struct DialCase {
    unsigned mode;
    float v;
    std::uint32_t samples;
    const char* text;
};

// One table drives both dial functions, so the sample count and the text are checked for the same
// mode and knob position and cannot drift apart unnoticed.
void expectDial(const KxSystemInfo& info, const std::vector<DialCase>& cases)
{
    for (const DialCase& c : cases) {
        EXPECT_EQ(getSamplesForSyncModeDialbrix(c.mode, info, c.v), c.samples) << c.mode << " " << c.v;
        EXPECT_STREQ(getTextForSyncModeDialbrix(c.mode, c.v, &info), c.text) << c.mode << " " << c.v;
    }
}

TEST_F(Dialbrix, NoteModesPickTheNearestListEntry)
{
    KxSystemInfo info(1, nullptr, nullptr, nullptr); // 22050 samples per beat
    // Mode 0 has seven steps, so the knob spans 0 to 6 and is rounded: 0.08 x 6 = 0.48 stays on
    // "1/2", 0.09 x 6 = 0.54 moves to "1/4". Mode 1 has 21 steps, so 0.05 x 20 = 1 gives its
    // second entry. Fractions of a sample are dropped, 5512.5 becoming 5512. A knob above 1 stops
    // at the last entry, and modes 3 and 5 give 0 samples with the text ".".
    expectDial(info, {
                         {0, 0.0f, 44100, "1/2"},  {0, 0.5f, 5512, "1/16"},  {0, 1.0f, 689, "1/128"},
                         {0, 0.08f, 44100, "1/2"}, {0, 0.09f, 22050, "1/4"}, {1, 0.0f, 66150, "1/2P"},
                         {1, 1.0f, 459, "1/128T"}, {1, 0.05f, 44100, "1/2"}, {1, 0.5f, 5512, "1/16"},
                         {3, 0.5f, 0, "."},        {5, 0.5f, 0, "."},        {0, 7.0f, 689, "1/128"},
                     });
}

TEST_F(Dialbrix, FreeTimeModeRunsFromOneSecondDownToTwoMilliseconds)
{
    KxSystemInfo info(1, nullptr, nullptr, nullptr);
    // The time falls linearly with the knob, 44100 x (1 - v), but not below 2 ms: 0.999 would give
    // 44 samples and is raised to 88. For 0.99 the result is 440, because the float lies slightly
    // above 0.99 and leaves just under 441 samples, which are then truncated.
    expectDial(info, {
                         {2, 0.0f, 44100, "1.00 s"}, {2, 0.5f, 22050, "500 ms"}, {2, 1.0f, 88, "  2 ms"},
                         {2, 0.999f, 88, "  2 ms"},  {2, 0.99f, 440, " 10 ms"},  {2, 0.25f, 33075, "750 ms"},
                     });
}

TEST_F(Dialbrix, SweepModeRunsFromAHalfNoteToTenMilliseconds)
{
    KxSystemInfo info(1, nullptr, nullptr, nullptr);
    expectDial(info, {
                         {4, 0.0f, 44100, "1/2"},     // a = one half note at 120 BPM
                         {4, 1.0f, 441, " 10 ms"},    // b = 10 ms
                         {4, 0.5f, 22270, "505 ms"},  // (441 - 44100) x 0.5 + 44100 = 22270.5
                         {4, 0.25f, 33185, "752 ms"}, // 33185.25 samples
                     });
    // At 45 BPM a beat has 58800 samples and the half note 117600, so the sweep starts above one
    // second and the text switches from milliseconds to seconds with two decimals.
    ASSERT_TRUE(info.setTempo(45.0));
    EXPECT_STREQ(getTextForSyncModeDialbrix(4, 0.001f, &info), "2.66 s"); // 117482 samples
    ASSERT_TRUE(info.setTempo(10.0));
    // At 10 BPM the half note lasts 12 seconds, which leaves room for only one decimal. The knob
    // is slightly above 0 because exactly 0 would show the note name "1/2" instead of a time.
    EXPECT_STREQ(getTextForSyncModeDialbrix(4, 1e-6f, &info), "12.0 s");
    EXPECT_STREQ(getTextForSyncModeDialbrix(4, 0.5f, nullptr), ".");
}

} // namespace
