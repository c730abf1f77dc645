/*
 * Checks how the host transport is copied into a VstTimeInfo: ticks become quarter notes, and the
 * playing and looping states become flag bits. Each test fills a transport, calls refresh() and
 * compares the fields. A failing query gives a default value, while a missing transport leaves the
 * record as it was.
 */
#include "KxAAXTimeInfo.h"
#include "host/AAXHostTransport.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(KxAAXTimeInfo, PositionIsTicksOverTicksPerQuarterFromTheFirstTickOn) {
    struct Case {
        double ticks;
        std::uint32_t perQuarter;
        double expected;
    };
    // Positions before the start are held at 0, so -480000 ticks give 0.0 and not -0.5. A
    // resolution of 0 must not reach the division.
    const Case cases[] = {
        {960000.0, 960000, 1.0}, {2400000.0, 960000, 2.5}, {-480000.0, 960000, 0.0},
        {0.0, 960000, 0.0},      {1.0, 960000, 1.0 / 960000.0}, {960000.0, 0, 0.0}, // no resolution: the start
        {960.0, 480, 2.0},
    };
    for (const Case& c : cases) {
        AAXHostTransport transport;
        transport.tickPosition = c.ticks;
        transport.ticksPerQuarter = c.perQuarter;
        VstTimeInfo info{};
        // A value no case expects, so the cases expecting 0.0 prove that the field was written.
        info.ppqPos = 77.0;
        KxAAXTimeInfo::refresh(info, &transport);
        EXPECT_EQ(info.ppqPos, c.expected) << c.ticks << " / " << c.perQuarter;
    }
}

TEST(KxAAXTimeInfo, LoopPlayAndMeterSetTheirFieldsAndFlags) {
    AAXHostTransport transport;
    transport.tempo = 133.5;
    transport.numerator = 7;
    transport.denominator = 8;
    transport.looping = true;
    transport.loopStart = 0;
    // The transport's own resolution applies here: 3840000 ticks at 960000 per quarter end the
    // loop at 4.0.
    transport.loopEnd = 3840000;
    transport.playing = true;
    VstTimeInfo info{};
    info.flags = 0x0200; // other bits stay
    KxAAXTimeInfo::refresh(info, &transport);
    EXPECT_EQ(info.cycleStartPos, 0.0);
    EXPECT_EQ(info.cycleEndPos, 4.0);
    // 0x1206 is the 0x0200 from before plus 0x1000, 0x0004 for looping and 0x0002 for playing. The
    // later steps reuse the same record, so they also prove that the bits for looping and playing
    // are cleared again.
    EXPECT_EQ(info.flags, 0x1206);
    EXPECT_EQ(info.tempo, 133.5);
    EXPECT_EQ(info.timeSigNumerator, 7);
    EXPECT_EQ(info.timeSigDenominator, 8);

    transport.playing = false; // stopped while looping
    KxAAXTimeInfo::refresh(info, &transport);
    EXPECT_EQ(info.flags, 0x1204);
    transport.looping = false; // leaving the loop
    transport.playing = true;
    KxAAXTimeInfo::refresh(info, &transport);
    EXPECT_EQ(info.flags, 0x1202);
    transport.playing = false;
    KxAAXTimeInfo::refresh(info, &transport);
    EXPECT_EQ(info.flags, 0x1200);
}

TEST(KxAAXTimeInfo, FailingQueriesGiveTheDefaultsAndNoTransportChangesNothing) {
    AAXHostTransport transport;
    transport.tempo = 90.0;
    transport.numerator = 3;
    transport.denominator = 2;
    transport.playing = true;
    transport.looping = true;
    transport.loopEnd = 960000;
    transport.tickPosition = 960000.0;
    // Every query fails although the transport holds other values, so a result such as 90.0 or 3/2
    // would show that a failure was ignored.
    transport.failing = AAXHostTransport::kTempo | AAXHostTransport::kPlaying | AAXHostTransport::kMeter |
                        AAXHostTransport::kTickPosition | AAXHostTransport::kTicksPerQuarterQuery |
                        AAXHostTransport::kLoop;
    VstTimeInfo info{};
    info.tempo = 50.0;
    KxAAXTimeInfo::refresh(info, &transport);
    // The default replaces the earlier 50.0; a failed query does not keep the last known tempo.
    EXPECT_EQ(info.tempo, 120.0);
    EXPECT_EQ(info.timeSigNumerator, 4);
    EXPECT_EQ(info.timeSigDenominator, 4);
    EXPECT_EQ(info.ppqPos, 0.0);
    EXPECT_EQ(info.cycleEndPos, 0.0);
    EXPECT_EQ(info.flags, 0x1000);

    VstTimeInfo untouched{};
    untouched.tempo = 50.0;
    untouched.flags = 0x7;
    VstTimeInfo before = untouched;
    KxAAXTimeInfo::refresh(untouched, nullptr);
    // Comparing the bytes also covers the fields that no test names.
    EXPECT_EQ(std::memcmp(&untouched, &before, sizeof before), 0);
}
