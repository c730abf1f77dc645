/*
 * Sends single parameter changes to a probed client and checks how the lane rows, the lane area
 * and the tempo area turn them into state. Rows and lane area both end in one selected row, which
 * goes on to the page selector as a page value under identifier 470. The cases inside a loop share
 * one client, so each builds on the state the case before it left.
 */
#include "KxUniClientProbe.h"

#include <cmath>
#include <limits>

namespace
{
using kxtest::ProbedClientTest;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The row is the whole part of the weight sum less one: 2 gives row 1, 1.001 gives row 0. A sum of
// 0 keeps the last row, so each release must directly follow its own press in the table.
TEST_F(ProbedClientTest, ALaneRowSelectsItsPageAndKeepsItWhenReleased)
{
    // lane row identifier, value, row sum, selected row
    struct Case
    {
        int id;
        float value;
        float sum;
        float row;
    };
    const Case cases[] = {
        {513, 1.0f, 2.0f, 1.0f},   {513, 0.0f, 0.0f, 1.0f},  {520, 1.0f, 1.001f, 0.0f},
        {520, 0.0f, 0.0f, 0.0f},   {506, 1.0f, 14.0f, 13.0f}, {506, 0.0f, 0.0f, 13.0f},
        {517, 1.0f, 3.0f, 2.0f},   {517, 0.0f, 0.0f, 2.0f},
    };
    for (const Case& c : cases) {
        client->setParameter(c.id, c.value);
        EXPECT_EQ(client->laneRowSum, c.sum) << c.id << " " << c.value;
        EXPECT_EQ(client->selectedLaneRow, c.row) << c.id << " " << c.value;
        EXPECT_EQ(client->selectedLaneRowY, c.row * 18.0f);
        EXPECT_EQ(client->pageSelector.page, static_cast<int>(c.row));
    }
}

TEST_F(ProbedClientTest, TwoRowsAtOnceAddTheirWeights)
{
    client->setParameter(513, 1.0f);
    client->setParameter(514, 1.0f);
    EXPECT_EQ(client->laneRowSum, 6.0f);
    EXPECT_EQ(client->selectedLaneRow, 5.0f);
    EXPECT_EQ(client->pageSelector.page, 5);
    // Every row at once still selects a page that exists.
    for (const KxLaneRow& row : KxLaneTable::rows)
        client->setParameter(row.zoneId, 1.0f);
    // 506 and 513 alone already add up to 16, past the last row's 14, so the row is held at 13.
    EXPECT_EQ(client->selectedLaneRow, 13.0f);
    EXPECT_EQ(client->pageSelector.page, 13);
}

TEST_F(ProbedClientTest, TheLaneAreaSelectsTheRowUnderThePointerWhateverTheValueSent)
{
    const std::pair<float, float> cases[] = {{0.5f, 6.0f}, {1.0f, 13.0f}, {0.0f, 0.0f}, {0.93f, 13.0f}};
    for (const auto& [position, row] : cases) {
        // The position must be in place before 500 is sent, because the row is worked out from
        // this slot; the sent value only lands in mouseAreaValue.
        client->mouseAreaValues[3] = position;
        client->setParameter(500, 0.123f);
        EXPECT_EQ(client->mouseAreaValue, 0.123f);
        EXPECT_EQ(client->selectedLaneRow, row) << position;
        EXPECT_EQ(client->pageSelector.page, static_cast<int>(row)) << position;
    }
    client->mouseAreaValues[3] = 0.5f;
    client->setParameter(500, 0.0f);
    EXPECT_EQ(client->laneAreaRow, 7.9994998f);
}

TEST_F(ProbedClientTest, WhicheverSourceChangedLastDecidesTheLane)
{
    client->mouseAreaValues[3] = 0.5f;
    client->setParameter(500, 0.0f);
    ASSERT_EQ(client->selectedLaneRow, 6.0f);
    client->setParameter(506, 0.0f); // the sum stays 0: the area's row stays in force
    EXPECT_EQ(client->selectedLaneRow, 6.0f);
    client->setParameter(513, 1.0f); // the sum changes: the rows take over
    EXPECT_EQ(client->selectedLaneRow, 1.0f);
    client->setParameter(500, 0.0f); // the area did not move: the rows stay in force
    EXPECT_EQ(client->selectedLaneRow, 1.0f);
}

TEST_F(ProbedClientTest, TheSamePageValueIsSentOnlyOnce)
{
    client->record();
    client->setParameter(513, 1.0f);
    client->setParameter(513, 1.0f);
    client->setParameter(513, 0.0f);
    std::size_t pageCalls = 0;
    for (const auto& call : client->calls)
        pageCalls += call.id == 470;
    EXPECT_EQ(pageCalls, 1u);
    // Row 1 goes out as 1/13, a fraction of the highest row.
    EXPECT_EQ(client->lastSentLanePage, 0.07692308f);
}

TEST_F(ProbedClientTest, TheTempoAreaChoosesTheStepsPerBeatAndTheStepClock)
{
    struct Case
    {
        float value;
        float index;
        float steps;
    };
    // The indices fit the whole part of value * 6, held to 0..5: 0.34 * 6 = 2.04 gives index 2,
    // and 1.0 gives 6, held at 5. The stored area value is not limited, so 7.0 stays 7.0.
    const Case cases[] = {
        {0.0f, 0, 8},      {0.17f, 1, 4},  {0.34f, 2, 3},  {0.5f, 3, 2},    {0.67f, 4, 1.3333f},
        {0.9f, 5, 1},      {1.0f, 5, 1},   {7.0f, 5, 1},   {-0.2f, 0, 8},   {kNaN, 0, 8},
    };
    for (const Case& c : cases) {
        client->setParameter(501, c.value);
        EXPECT_EQ(client->tempoIndex, c.index) << c.value;
        EXPECT_EQ(client->stepsPerBeat, c.steps) << c.value;
        EXPECT_EQ(client->samplesPerStep, 22050.0f / c.steps) << c.value;
        // A NaN is not kept: the area starts over from 0 (it has no float start value).
        EXPECT_EQ(client->tempoAreaValues[2], std::isnan(c.value) ? 0.0f : c.value) << c.value;
    }
    client->setParameter(501, 0.5f);
    EXPECT_EQ(client->samplesPerStep, 11025.0f);
    // This is 64 / 11025, the part of a step that passes in 64 frames.
    EXPECT_EQ(client->stepsPerTick, 0.00580498856f);
    EXPECT_EQ(client->midiPhaseStep, 0.0f);
    client->heldNoteGate = 1.0f;
    // Sending the same value again still recomputes the phase step, which now follows the raised
    // gate.
    client->setParameter(501, 0.5f);
    EXPECT_EQ(client->midiPhaseStep, 0.00580498856f);
}

TEST_F(ProbedClientTest, IdentifiersWithoutACaseChangeNothing)
{
    for (const int id : {145, 200, 335, 482, 499, 502, 503, 504, 505, 519, 521, 1000, -1}) {
        client->record();
        client->setParameter(id, 0.7f);
        // The call made here is itself recorded, so a count of 1 means that it set off no others.
        EXPECT_EQ(client->calls.size(), 1u) << id;
    }
    EXPECT_EQ(client->laneRowSum, 0.0f);
    EXPECT_EQ(client->pageSelector.page, 0);
}
} // namespace
