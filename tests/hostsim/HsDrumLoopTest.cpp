// The demo's drum loop: the bars asked for, the kick on the bar's first step,
// finite and inside full scale, the same every time.
#include "HsDrumLoop.h"
#include "KxSignals.h"

#include <gtest/gtest.h>

using namespace hostsim;

TEST(HsDrumLoop, FourBarsAt120BpmLastEightSecondsWithAKickOnEveryBar) {
    const HsAudio loop = makeDrumLoop(44100.0, 120.0, 4);
    ASSERT_EQ(loop.channels.size(), 2u);
    EXPECT_EQ(loop.frames(), 352800u);
    for (const auto& channel : loop.channels) {
        EXPECT_TRUE(kxtest::allFinite(channel));
        EXPECT_LT(kxtest::peak(channel), 1.0f);
    }
    // Each bar opens with the kick: loud low end in its first 50 ms.
    for (int bar = 0; bar < 4; ++bar) {
        const std::size_t at = static_cast<std::size_t>(bar) * 88200;
        const kxtest::Signal first(loop.channels[0].begin() + static_cast<long>(at),
                                   loop.channels[0].begin() + static_cast<long>(at + 2205));
        EXPECT_GT(kxtest::rms(first), 0.2) << bar;
    }
    EXPECT_EQ(makeDrumLoop(44100.0, 120.0, 4).channels, loop.channels);
}
