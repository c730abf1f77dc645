#include "KxMidiValues.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

TEST(KxMidiValues, NoteVelocityIsTheByteOver128PlusTheJitterInTurn)
{
    int32_t index = 0;
    const float first = KxMidiValues::noteVelocity(100, index);
    EXPECT_EQ(first, 100.0f / 128.0f + 1.2e-6f);
    EXPECT_EQ(index, 1);
    const float second = KxMidiValues::noteVelocity(100, index);
    EXPECT_NE(first, second);
    EXPECT_EQ(second, 100.0f / 128.0f + 2.4e-6f);
    index = 6;
    EXPECT_EQ(KxMidiValues::noteVelocity(64, index), 0.5f - 1.9e-6f);
    EXPECT_EQ(index, 0);
}

TEST(KxMidiValues, ScalesControllersPressureAndPitchBend)
{
    EXPECT_EQ(KxMidiValues::controllerValue(0), 0.0f);
    EXPECT_EQ(KxMidiValues::controllerValue(64), 64.0f * 0.007874016f);
    EXPECT_NEAR(KxMidiValues::controllerValue(127), 1.0f, 1e-6f);

    struct Case
    {
        int lsb, msb;
        float bend;
    };
    const std::vector<Case> cases = {
        {0, 0, -1.0f}, {0, 64, 0.0f}, {127, 127, 1.0f}, {1, 64, 1.0f / 8191.0f}, {0, 32, -0.5f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(KxMidiValues::pitchBend(c.lsb, c.msb), c.bend) << c.lsb << " " << c.msb;
    EXPECT_EQ(KxMidiValues::pitchBend(0, 0), -1.0f);
}

TEST(KxMidiValues, ANotePicksItsPitchClassAsPattern)
{
    struct Case
    {
        float note;
        int pattern;
    };
    for (const Case& c : std::vector<Case>{{60, 0}, {61, 1}, {62, 2}, {64, 4}, {71, 11}, {0, 0}, {127, 7}, {61.9f, 1}})
        EXPECT_EQ(KxMidiValues::notePattern(c.note), c.pattern) << c.note;
}

} // namespace
