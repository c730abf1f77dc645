/*
 * Chooses pages and moves switches through setParameter, then reads the editor's show and hide
 * keys back as bit masks. Parameter 470 picks the page: the selector turns the value into an
 * index, the keys of that page and of the groups its switches select are set, and those of the
 * other pages are cleared. A switch moved while another page is shown keeps its position, and its
 * group appears once its page is chosen. Spy effects placed in a lane slot record what a switch
 * passes on to the engine.
 */
#include "KxUniClientProbe.h"

#include <limits>

namespace
{
using kxtest::ProbedClientTest;
using L = KxLane;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kMenuStep = 0.071428575f; // the editor's page menu: index / 14

std::array<std::uint32_t, 4> words(const kxtest::ProbedUniClient& c)
{
    // Key k sits in bit k % 32 of word k / 32. A word 1 of 0xA004 has bits 2, 13 and 15 set, which
    // are keys 34, 45 and 47.
    return {c.word(0), c.word(1), c.word(2), c.word(3)};
}

TEST_F(ProbedClientTest, AfterConstructionTheXLoopPageWithItsSecondTableAndThePatternKeysIsShown)
{
    // Keys 0 (editor), 14 (X-Loop page), 17 (its second table), 45 (pattern keyboard).
    EXPECT_EQ(words(*client), (std::array<std::uint32_t, 4>{0x24001u, 0x2000u, 0u, 0u}));
    EXPECT_EQ(client->pageSelector.page, 0);
    EXPECT_EQ(client->pageSelector.pageValue, 0.0f);
    EXPECT_EQ(client->pageSelector.value, 0.0f);
    EXPECT_EQ(client->selectedLaneRow, 0.0f);
}

TEST_F(ProbedClientTest, EachPageChoiceShowsItsPageAndTheGroupsItsSwitchesSelect)
{
    // The switches at their start states: Scratch and X-Loop show their second table, every
    // other lane its first; the Vinyl page adds key 46, the Filter page key 47.
    const std::array<std::uint32_t, 2> expected[14] = {
        {0x00024001u, 0x2000u}, // X-Loop: 14, 17
        {0x00040003u, 0x2000u}, // Loop: 1, 18
        {0x00800009u, 0x2000u}, // Scratch: 3, 23
        {0x01000011u, 0x2000u}, // Reverse: 4, 24
        {0x00100005u, 0x2000u}, // Stretch: 2, 20
        {0x04000021u, 0x6000u}, // Vinyl: 5, 26, 46
        {0x10000041u, 0x2000u}, // Tonal-Delay: 6, 28
        {0x40000081u, 0x2000u}, // Stutter: 7, 30
        {0x00000101u, 0x2001u}, // Crush: 8, 32
        {0x00000201u, 0xA004u}, // Filter: 9, 34, 47
        {0x00000401u, 0x2010u}, // Phaser: 10, 36
        {0x00000801u, 0x2040u}, // Chorus: 11, 38
        {0x00001001u, 0x2100u}, // Delay: 12, 40
        {0x00002001u, 0x2400u}, // Reverb: 13, 42
    };
    // Going up and then down reaches the inner pages from both neighbours, so a key left over from
    // the page before would show in the mask. Page numbers are not key numbers: page 0 sets key
    // 14, page 2 key 3 and page 4 key 2.
    for (const int order : {0, 1}) {
        for (int i = 0; i < 14; ++i) {
            const int page = order == 0 ? i : 13 - i;
            client->setParameter(470, static_cast<float>(page) * kMenuStep);
            EXPECT_EQ(client->pageSelector.page, page);
            EXPECT_EQ(words(*client), (std::array<std::uint32_t, 4>{expected[page][0], expected[page][1], 0u, 0u}))
                << "page " << page;
        }
    }
}

TEST_F(ProbedClientTest, PageValuesTruncateAfterTheSmallMargin)
{
    // The results fit value * 14, cut to its whole part and held to -1..13: 12/13 gives 12.92 and
    // so 12, while 1.0 gives 14 and ends at 13. The margin keeps a menu value of index / 14 that
    // rounds slightly low from landing one page too early.
    const std::pair<float, int> cases[] = {
        {1.0f, 13}, {12.0f / 13.0f, 12}, {0.5f, 7}, {0.0f, 0}, {5.0f, 13}, {-0.07692308f, -1},
        {-3.0f, -1}, {kNaN, 0}, // the page selector has no start value of its own: no number counts as 0
    };
    for (const auto& [v, page] : cases) {
        client->setParameter(470, v);
        EXPECT_EQ(client->pageSelector.page, page) << v;
        EXPECT_EQ(client->pageSelector.pageValue, static_cast<float>(page)) << v;
    }
}

TEST_F(ProbedClientTest, PageMinusOneShowsEveryPageWithItsCurrentGroups)
{
    client->setParameter(470, -0.07692308f);
    // Keys 0..14, 17, 18, 20, 23, 24, 26, 28, 30 | 32, 34, 36, 38, 40, 42, 45, 46, 47.
    EXPECT_EQ(words(*client), (std::array<std::uint32_t, 4>{0x55967FFFu, 0xE555u, 0u, 0u}));
    client->setParameter(470, 2 * kMenuStep);
    EXPECT_EQ(words(*client), (std::array<std::uint32_t, 4>{0x00800009u, 0x2000u, 0u, 0u}));
}

TEST_F(ProbedClientTest, ChangingThePageResendsTheSwitchesOfEveryPageWhoseKeyChanged)
{
    client->setParameter(471, 0.0f);
    // Sent while page 0 is shown, this moves Reverb to its second group, so key 43 appears instead
    // of 42 once page 13 is chosen.
    client->setParameter(463, 1.0f);
    client->setParameter(470, 1 * kMenuStep);
    ASSERT_TRUE(editor().testKey(1));
    ASSERT_TRUE(editor().testKey(18));
    client->record();
    client->setParameter(470, 13 * kMenuStep);
    // Level 1 holds the calls made from inside the one for 470. Page 1 is left and page 13
    // entered, so the switch of each goes out once with the value it has now.
    EXPECT_EQ(client->callsAt(1), (std::vector<std::pair<int, float>>{{471, 0.0f}, {463, 1.0f}}));
    EXPECT_FALSE(editor().testKey(1));
    EXPECT_FALSE(editor().testKey(18));
    EXPECT_TRUE(editor().testKey(13));
    EXPECT_TRUE(editor().testKey(43));
    EXPECT_FALSE(editor().testKey(42));

    client->record();
    client->setParameter(470, 13 * kMenuStep);
    EXPECT_EQ(client->calls.size(), 1u) << "the page already shown re-sends nothing";

    client->record();
    client->setParameter(470, 9 * kMenuStep);
    // Page 9 is entered and page 13 left, yet 463 comes last: the order follows the page numbers,
    // not leaving before entering.
    EXPECT_EQ(client->idsAt(1), (std::vector<int>{477, 478, 479, 463}));
}

TEST_F(ProbedClientTest, WithTheEditorKeyClearAPageChoiceHidesEveryPage)
{
    editor().setKey(0, false);
    client->setParameter(470, 5 * kMenuStep);
    // Only key 45 remains, as the pattern keyboard does not depend on key 0. The selector still
    // takes the new page.
    EXPECT_EQ(words(*client), (std::array<std::uint32_t, 4>{0u, 0x2000u, 0u, 0u}));
    EXPECT_EQ(client->pageSelector.page, 5);
    editor().setKey(0, true);
    // The page number is the same as before, but its keys must come back, so a repeated choice
    // cannot simply be dropped.
    client->setParameter(470, 5 * kMenuStep);
    EXPECT_EQ(words(*client), (std::array<std::uint32_t, 4>{0x04000021u, 0x6000u, 0u, 0u}));
}

TEST_F(ProbedClientTest, TheClassicFilterTypeOffersTypesOneThreeFiveAndSix)
{
    kxtest::SpyEffect filter(client->systemInfo);
    // The slot holds a bare pointer to a local. The client belongs to the fixture and outlives the
    // test body, so the slot is set back to null at the end.
    client->laneEngines[static_cast<std::size_t>(L::Filter)] = &filter;
    const std::pair<float, int> cases[] = {{0.0f, 0}, {0.3f, 1}, {0.6f, 2}, {1.0f, 3},
                                           {0.74975f, 3}, {-1.0f, 0}, {kNaN, 3}, {9.0f, 3}};
    // A value that is no number takes the selector's start value, 0.75: type 3.
    const float sent[] = {0.1f, 0.3f, 0.5f, 0.6f};
    const auto before = words(*client);
    // The index fits value * 4 plus a small margin: 0.74975 * 4 = 2.999 still reaches 3. It
    // follows 1.0, which has the same index, and the filter receives 0.6 again, so an unchanged
    // type is not held back.
    for (const auto& [v, index] : cases) {
        filter.received.clear();
        client->setParameter(477, v);
        EXPECT_EQ(client->filterTypeSelector.index, index) << v;
        EXPECT_EQ(client->filterTypeSelector.indexValue, static_cast<float>(index)) << v;
        EXPECT_EQ(filter.received, (std::vector<std::pair<unsigned, float>>{{2u, sent[index]}})) << v;
    }
    EXPECT_EQ(words(*client), before);
    client->laneEngines[static_cast<std::size_t>(L::Filter)] = nullptr;
}

TEST_F(ProbedClientTest, TheVowelModeSwapsItsGroupsOnTheFilterPageAndReachesTheFilter)
{
    kxtest::SpyEffect filter(client->systemInfo);
    client->laneEngines[static_cast<std::size_t>(L::Filter)] = &filter;
    client->setParameter(470, 9 * kMenuStep);
    // Choosing page 9 re-sends its switches, which reach the spy too; clearing here leaves only
    // the calls made below.
    filter.received.clear();
    // The switch turns on from 0.4995, not from 0.5, and the filter receives a plain 1 or 0
    // instead of the raw value.
    client->setParameter(479, 0.4995f);
    EXPECT_FALSE(editor().testKey(47));
    EXPECT_TRUE(editor().testKey(48));
    client->setParameter(479, 0.4994f);
    EXPECT_TRUE(editor().testKey(47));
    EXPECT_FALSE(editor().testKey(48));
    EXPECT_EQ(filter.received, (std::vector<std::pair<unsigned, float>>{{3u, 1.0f}, {3u, 0.0f}}));
    client->laneEngines[static_cast<std::size_t>(L::Filter)] = nullptr;
}

TEST_F(ProbedClientTest, TheVinylModeShowsItsGroupOnlyForTheFirstEngine)
{
    client->setParameter(470, 5 * kMenuStep);
    ASSERT_TRUE(editor().testKey(46));
    client->setParameter(474, 1.0f);
    EXPECT_FALSE(editor().testKey(46));
    EXPECT_EQ(client->switchBlockFor(474)->index, 1);
    client->setParameter(474, 0.0f);
    EXPECT_TRUE(editor().testKey(46));
    client->setParameter(470, 0.0f);
    // With page 0 shown the switch still changes its index, but key 46 belongs to page 5 and must
    // stay clear.
    const auto before = words(*client);
    client->setParameter(474, 1.0f);
    EXPECT_EQ(words(*client), before);
    EXPECT_EQ(client->switchBlockFor(474)->index, 1);
}

TEST_F(ProbedClientTest, ThePatternOctaveShowsThePatternKeyboardAndSwitchesPatternsOff)
{
    client->setParameter(0, 5.0f / 12.0f);
    EXPECT_EQ(client->currentPattern, 5.0f);
    client->setParameter(480, 0.0f);
    EXPECT_FALSE(editor().testKey(45));
    EXPECT_EQ(client->currentPattern, 0.0f);
    EXPECT_EQ(client->patternDisplay, 0.0f);
    client->setParameter(480, 1.0f);
    EXPECT_TRUE(editor().testKey(45));
    // Parameter 0 was not sent again, so the chosen pattern 5 outlives the time switched off. The
    // display counts from 1 and shows 6, which leaves 0 to mean off.
    EXPECT_EQ(client->currentPattern, 5.0f);
    EXPECT_EQ(client->patternDisplay, 6.0f);
}
} // namespace

namespace
{
using kxtest::ProbedClientTest;

TEST_F(ProbedClientTest, ThePatternOctaveOffPutsEveryEffectLaneAndTableOnPatternZero)
{
    client->setParameter(0, 9.0f / 12.0f);
    for (const auto& zones : client->laneZones) {
        EXPECT_EQ(zones->current.load(), 9u);
        EXPECT_EQ(zones->engineCurrent.load(), 9u);
    }
    client->setParameter(480, 0.4994f);
    for (const auto& zones : client->laneZones) {
        EXPECT_EQ(zones->current.load(), 0u);
        EXPECT_EQ(zones->engineCurrent.load(), 0u);
    }
    for (const auto& table : client->modulationTables)
        EXPECT_EQ(table->currentRow.load(), 0u);
    EXPECT_EQ(client->loopBarZones->current.load(), 0u);
    client->setParameter(480, 0.4995f);
    for (const auto& table : client->modulationTables)
        EXPECT_EQ(table->currentRow.load(), 9u);
    // This table stays on row 0 while the modulation tables return to row 9, so it does not follow
    // the chosen pattern.
    EXPECT_EQ(client->stutterPanTable->currentRow.load(), 0u);
}
} // namespace
