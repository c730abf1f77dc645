/*
 * Checks how selector parameters steer a lane's two modulation slots, and how slot values get back
 * into the sound parameters. Choosing a destination copies its value and touch flag into the slot
 * and hands the slot's output to that destination; mergeDestinations then sends changed values on
 * through setParameter. Further tests cover the sub-page switches, which put slot A or B in front
 * and set editor keys, and a four-way menu that just stores an index. The recorded depth matters:
 * calls from a direct merge appear at depth 0, those caused by a test's own setParameter at depth
 * 1.
 */
#include "KxUniClientProbe.h"

#include <limits>

namespace
{
using kxtest::ProbedClientTest;
using L = KxLane;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST_F(ProbedClientTest, DestinationSelectorsDivideTheirRangeIntoNPlusOnePositions)
{
    struct Case
    {
        int id;
        L lane;
        bool slotA;
        float value;
        int index;
        int entry; // what the menu shows
    };
    // With n destinations there are n + 1 positions, the first meaning none. Reverb has five, so
    // its last position starts at about 5/6: 0.8333333 gives 5 and 0.833333 still gives 4. Crush
    // has four, so 0.79 times 5 is 3.95 and gives 3. Values outside 0..1 go to the nearest end,
    // and NaN gives 0.
    const Case cases[] = {
        {434, L::Reverb, true, 0.8333333f, 5, 5},     {434, L::Reverb, true, 0.833333f, 4, 4},
        {434, L::Reverb, true, 0.83338335f, 5, 5},    {434, L::Reverb, true, 1.7f, 5, 5},
        {435, L::Reverb, false, 0.16667667f, 1, 1},   {435, L::Reverb, false, 0.0f, 0, 0},
        {442, L::Crush, true, 0.20001f * 4, 4, 4},    {443, L::Crush, false, 0.79f, 3, 3},
        {444, L::Tonal, true, 0.14286715f * 6, 6, 6}, {456, L::Scratch, true, 0.2857143f, 2, 2},
        {450, L::Reverse, true, 0.8f, 4, 4},          {450, L::Reverse, true, -0.5f, 0, 0},
        {452, L::Stretch, true, kNaN, 0, 0},          {461, L::XLoop, false, 0.14285715f, 1, 1},
        {460, L::XLoop, true, 0.71428573f, 5, 5},
        // X-Loop's seventh entry has no destination: it drives none, and the menu shows it.
        {460, L::XLoop, true, 0.9f, 0, 6},            {461, L::XLoop, false, 1.0f, 0, 6},
    };
    for (const Case& c : cases) {
        client->setParameter(c.id, c.value);
        const KxModSlot& slot = c.slotA ? laneOf(c.lane).slotA : laneOf(c.lane).slotB;
        EXPECT_EQ(slot.destIndex, c.index) << c.id << " " << c.value;
        // The float index follows the menu and not the destination, so the two differ for X-Loop's
        // last entry: 0.9 times 7 is 6.3, which shows entry 6 but drives destination 0.
        EXPECT_EQ(slot.destIndexF, static_cast<float>(c.entry)) << c.id << " " << c.value;
        // Without a destination nothing may linger from an earlier choice: value and touch are
        // zero, and recordSum, which is mode plus touch, comes down to the mode.
        if (c.index == 0) {
            EXPECT_EQ(slot.destValue, 0.0f);
            EXPECT_EQ(slot.destTouch, 0.0f);
            EXPECT_EQ(slot.recordSum, slot.mode);
        }
    }
}

TEST_F(ProbedClientTest, TheStartValuesSelectTheirDestinations)
{
    EXPECT_EQ(laneOf(L::Reverb).slotA.destIndex, 5);
    EXPECT_EQ(laneOf(L::Reverse).slotA.destIndex, 4);
    EXPECT_EQ(laneOf(L::Scratch).slotA.destIndex, 2);
    EXPECT_EQ(laneOf(L::XLoop).slotA.destIndex, 5);
    EXPECT_EQ(laneOf(L::XLoop).slotB.destIndex, 1);
    int others = 0;
    // Counts the slots of all lanes, so a total of five proves that no slot besides those checked
    // above starts with a destination.
    for (const KxLaneState& l : client->lanes)
        others += (l.slotA.destIndex != 0) + (l.slotB.destIndex != 0);
    EXPECT_EQ(others, 5);
}

TEST_F(ProbedClientTest, ASelectedDestinationPublishesItsValueAndTouchFlag)
{
    // Raw values for most entries, the derived value for some; each sound parameter
    // publishes its new value to the slots at once.
    client->setParameter(434, 0.16667667f * 2); // ReverbRoom
    client->setParameter(67, 0.42f);
    EXPECT_EQ(laneOf(L::Reverb).slotA.destValue, 0.42f);
    client->setParameter(440, 0.20001f * 2);    // DelayLeft publishes its mapped time
    client->setParameter(61, 0.6f);
    EXPECT_EQ(laneOf(L::Delay).slotA.destValue, client->delayTimeMapped);
    client->setParameter(445, 0.14286715f * 6); // TonalLevel publishes its gain
    client->setParameter(34, 0.5f);
    EXPECT_EQ(laneOf(L::Tonal).slotB.destValue, client->tonalLevelGain);
    // The literal pins the gain curve itself; comparing with tonalLevelGain alone would also pass
    // if both were wrong in the same way.
    EXPECT_EQ(laneOf(L::Tonal).slotB.destValue, 0.5625f);

    // Must be set before the selector moves, because the slot picks the flag up at that moment.
    client->sound[45].touch = 1.0f;         // FilterReso held
    client->setParameter(458, 0.14286715f * 3);
    const KxModSlot& a = laneOf(L::Filter).slotA;
    EXPECT_EQ(a.destTouch, 1.0f);
    EXPECT_EQ(a.recordSum, a.mode + 1.0f);
}

TEST_F(ProbedClientTest, TheNewDestinationTakesOverTheSlotOutputAndTheMergeAppliesIt)
{
    KxLaneState& chorus = laneOf(L::Chorus);
    chorus.slotA.output = 0.375f;
    // Starts a new recording, so that the checks below see just the calls of the next selection.
    client->record();
    client->setParameter(438, 0.20001f * 3); // ChorusDepth
    // Index 3 is the third id in the Chorus merge order {60, 56, 57, 58, 59}, which is why
    // parameter 57 receives the value.
    EXPECT_EQ(chorus.slotA.slotValues[3], 0.375f);
    EXPECT_EQ(client->sound[57].value, 0.375f);
    EXPECT_EQ(client->callsAt(1), (std::vector<std::pair<int, float>>{{57, 0.375f}}));
    // Choosing it again sends nothing: the merged value is the one applied.
    client->record();
    client->setParameter(438, 0.20001f * 3);
    // The one recorded call is the test's own setParameter; a merge that sent something would add
    // a second.
    EXPECT_EQ(client->calls.size(), 1u);
    // The previous destination keeps its last contribution when the slot moves on.
    chorus.slotA.output = 0.5f;
    client->record();
    client->setParameter(438, 0.20001f * 4); // ChorusFeed
    // The output is now 0.5, but it goes to entry 4, so entry 3 stays at the 0.375 it was given
    // before.
    EXPECT_EQ(chorus.slotA.slotValues[3], 0.375f);
    EXPECT_EQ(client->callsAt(1), (std::vector<std::pair<int, float>>{{58, 0.5f}}));
}

TEST_F(ProbedClientTest, TheMergeVisitsEachLanesDestinationsInItsOwnOrder)
{
    // The ids stand in merge order, and the position counted from 1 is the destination index.
    // Delay's entry 2 is therefore parameter 61 and its entry 3 parameter 62. Several lanes begin
    // with their highest id, so sorting these lists would break the test.
    const std::pair<L, std::vector<int>> orders[] = {
        {L::Reverb, {72, 67, 68, 69, 70}},      {L::Phaser, {55, 50, 53, 54, 52}},
        {L::Chorus, {60, 56, 57, 58, 59}},      {L::Delay, {66, 61, 62, 63, 64}},
        {L::Crush, {43, 40, 41, 42}},           {L::Tonal, {35, 30, 31, 32, 33, 34}},
        {L::Stutter, {39, 36, 37, 38}},         {L::Loop, {11, 7, 8, 9, 10}},
        {L::Reverse, {21, 18, 19, 20}},         {L::Stretch, {25, 22, 23, 24}},
        {L::Vinyl, {29, 26, 27, 28}},           {L::Scratch, {17, 12, 13, 14, 15, 16}},
        {L::Filter, {49, 44, 45, 46, 47, 48}},  {L::XLoop, {2, 3, 4, 5, 6}},
    };
    for (const auto& [l, ids] : orders) {
        KxLaneState& state = laneOf(l);
        // Starts at 1 because index 0 means no destination. The contributions differ from zero, so
        // each one counts as a change and has to be sent.
        for (std::size_t d = 1; d <= ids.size(); ++d)
            state.slotA.slotValues[d] = 0.01f * static_cast<float>(d);
        client->record();
        client->mergeDestinations(l);
        EXPECT_EQ(client->idsAt(0), ids);
        client->record();
        client->mergeDestinations(l);
        EXPECT_TRUE(client->calls.empty()) << "nothing changed, nothing sent";
    }
}

TEST_F(ProbedClientTest, WithBothSlotsOnOneDestinationTheLastChangeWinsAndBWinsATie)
{
    KxLaneState& delay = laneOf(L::Delay);
    client->setParameter(440, 0.20001f * 3); // A: DelayFeed
    client->setParameter(441, 0.20001f * 3); // B: DelayFeed
    delay.slotA.slotValues[3] = 0.2f;
    delay.slotB.slotValues[3] = 0.7f;
    // Both slots changed since the last merge, which is the tie: B's 0.7 wins over A's 0.2.
    client->mergeDestinations(L::Delay);
    EXPECT_EQ(client->sound[62].value, 0.7f);
    // Now A alone has changed, so its 0.3 replaces B's 0.7 even though B still holds a value for
    // this destination.
    delay.slotA.slotValues[3] = 0.3f;
    client->mergeDestinations(L::Delay);
    EXPECT_EQ(client->sound[62].value, 0.3f);
    // A change is judged by the value and not by the write: storing 0.7 over 0.7 does not count.
    delay.slotB.slotValues[3] = 0.7f; // unchanged: A keeps the destination
    client->mergeDestinations(L::Delay);
    EXPECT_EQ(client->sound[62].value, 0.3f);
}

TEST_F(ProbedClientTest, SubPageSwitchesPutATableInFrontFromJustBelowOneHalf)
{
    // id, lane, page value that shows the lane, key A, key B
    struct Case
    {
        int id;
        L lane;
        int page;
        int keyA, keyB;
        int startFront; // what a value that is no number gives: the switch's start value
    };
    const Case cases[] = {
        {463, L::Reverb, 13, 42, 43, 0}, {464, L::Phaser, 10, 36, 37, 0}, {465, L::Chorus, 11, 38, 39, 0},
        {466, L::Delay, 12, 40, 41, 0},  {467, L::Crush, 8, 32, 33, 0},   {468, L::Tonal, 6, 28, 29, 0},
        {469, L::Stutter, 7, 30, 31, 0}, {471, L::Loop, 1, 18, 19, 0},    {472, L::Reverse, 3, 24, 25, 0},
        {473, L::Stretch, 4, 20, 21, 0}, {475, L::Vinyl, 5, 26, 27, 0},   {476, L::Scratch, 2, 22, 23, 1},
        {478, L::Filter, 9, 34, 35, 0},  {481, L::XLoop, 0, 16, 17, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The lane's page has to be shown first, since the keys of a hidden page stay clear. The
        // factor is slightly above 1/14, so page 13 gives about 0.92857.
        client->setParameter(470, static_cast<float>(c.page) * 0.071428575f);
        // The order of the values matters. NaN follows 3.0, which left B in front, so a result of
        // 0 shows that the switch went back to its start value and did not merely keep its state.
        // Values beyond the range act like the nearest end.
        for (const auto& [v, front] : {std::pair{0.4994f, 0}, std::pair{0.4995f, 1}, std::pair{0.0f, 0},
                                       std::pair{3.0f, 1}, std::pair{kNaN, c.startFront}, std::pair{-2.0f, 0}}) {
            client->setParameter(c.id, v);
            const KxSwitchBlock& block = *client->switchBlockFor(c.id);
            EXPECT_EQ(block.index, front) << v;
            EXPECT_EQ(block.indexValue, static_cast<float>(front)) << v;
            EXPECT_EQ(editor().testKey(c.keyA), front == 0) << v;
            EXPECT_EQ(editor().testKey(c.keyB), front == 1) << v;
            // The flag is the inverse of the switch index: 1 while slot A is in front, 0 while B
            // is.
            EXPECT_EQ(laneOf(c.lane).frontA, front == 0 ? 1.0f : 0.0f);
        }
    }
}

TEST_F(ProbedClientTest, ASubPageSwitchOfAHiddenPageClearsItsKeysAndStillSetsTheSlots)
{
    client->setParameter(470, 13 * 0.071428575f); // Reverb shown
    ASSERT_TRUE(editor().testKey(42));
    // Arming comes before the page change, so that the switch below finds recording armed on a
    // lane that is no longer visible.
    client->setParameter(338, 1.0f);             // Reverb record armed
    client->setParameter(470, 0.0f);             // X-Loop shown, Reverb hidden
    EXPECT_FALSE(editor().testKey(42));
    client->setParameter(463, 1.0f);
    EXPECT_FALSE(editor().testKey(42));
    EXPECT_FALSE(editor().testKey(43));
    // The keys depend on the visible page but the slot modes do not: with B in front and recording
    // armed, A gets 1 and B gets 2.
    EXPECT_EQ(laneOf(L::Reverb).slotA.mode, 1.0f);
    EXPECT_EQ(laneOf(L::Reverb).slotB.mode, 2.0f);
}

TEST_F(ProbedClientTest, TheFourWayMenuOnlyStoresItsIndex)
{
    // Four positions of a quarter each: 0.25001 is just inside the second and 0.75003 just inside
    // the fourth. 2.0 stops at 3, while -1.0 and NaN give 0.
    for (const auto& [v, i] : {std::pair{0.0f, 0}, std::pair{0.25001f, 1}, std::pair{0.75003f, 3},
                               std::pair{2.0f, 3}, std::pair{-1.0f, 0}, std::pair{kNaN, 0}}) {
        client->record();
        client->setParameter(462, v);
        EXPECT_EQ(client->fourWaySelector.state, i) << v;
        EXPECT_EQ(client->fourWaySelector.stateF, static_cast<float>(i)) << v;
        // The single call is the test's own, so the menu triggers no further parameter calls.
        EXPECT_EQ(client->calls.size(), 1u);
    }
}
} // namespace
