// The engine skips a resting lane's calls at a control tick on the effect's word that
// the calls would change nothing. Checked on every byte of the effect: a lane is played
// (gate open, fully wet, on noise), closed and faded out on silence until the effect
// says it rests; from there one more tick of the engine's calls must leave the object
// byte for byte as it was. A playing lane, or one given a wet level, never rests.
#include "BufferLanes.h"
#include "KxBitCrushQuorm2.h"
#include "KxLevelDelay.h"
#include "KxPhaser.h"
#include "KxReverb2.h"
#include "KxTonalDelay.h"
#include "KxSignals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <vector>

using namespace fx3;

namespace {

struct RestCase {
    const char* name;
    std::function<bool(KxEffect&)> rests;
    std::size_t size; // the object's own bytes
};

void PrintTo(const RestCase& c, std::ostream* os) { *os << c.name; }

template <class Fx>
RestCase bufferCase(const char* name, unsigned gate) {
    return {name, [gate](KxEffect& fx) { return static_cast<Fx&>(fx).atRest(gate); }, sizeof(Fx)};
}

template <class Fx>
RestCase plainCase(const char* name) {
    return {name, [](KxEffect& fx) { return static_cast<Fx&>(fx).atRest(); }, sizeof(Fx)};
}

// The delay lanes also hand their effect a dry level: the driver's base level 1 while
// the lane is out.
template <class Fx>
RestCase dryCase(const char* name) {
    return {name, [](KxEffect& fx) { return static_cast<Fx&>(fx).atRest(1.0f); }, sizeof(Fx)};
}

const RestCase kCases[] = {
    bufferCase<KxLooperX2>("XLoop", 4),
    bufferCase<KxLooperX>("Loop", 4),
    bufferCase<KxScratchLooper>("Scratch", 5),
    bufferCase<KxReverserX>("Reverse", 3),
    bufferCase<KxBeatStretcher>("Stretch", 3),
    plainCase<KxVinyl>("Vinyl"),
    plainCase<KxBitCrushQuorm2>("Crush"),
    plainCase<KxPhaser>("Phaser"),
    dryCase<KxTonalDelay>("TonalDelay"),
    dryCase<KxLevelDelay>("Delay"),
    dryCase<KxReverb2>("Reverb"),
};

class LaneRest : public BufferEffectTest, public ::testing::WithParamInterface<RestCase> {};

std::vector<unsigned char> bytesOf(KxEffect& fx, std::size_t size) {
    std::vector<unsigned char> bytes(size);
    std::memcpy(bytes.data(), static_cast<const void*>(&fx), size);
    return bytes;
}

TEST_P(LaneRest, ARestingEffectKeepsEveryByteThroughTheTick) {
    const RestCase& c = GetParam();
    KxEffectDriver d(48000.0f);
    for (const kxtest::KxEffectEntry& entry : kxtest::effectCatalog())
        if (std::strcmp(entry.name, c.name) == 0) {
            entry.build(d);
            break;
        }
    d.setSampleRate(48000.0f);
    KxEffect& fx = d.effect();

    // Played: the gate open and the lane fully wet for half a second of noise.
    d.openGate();
    d.setLevel(1.0f);
    kxtest::Signal left = kxtest::noise(24000, 7, 0.5f), right = kxtest::noise(24000, 8, 0.5f);
    d.process(left, right, 64);
    EXPECT_FALSE(c.rests(fx)) << "a playing lane rests";

    // Closed and faded out on silence (a looper keeps its last level while it is closed).
    d.closeGate();
    d.setLevel(0.0f);
    int ticks = 0;
    for (; ticks < 20000 && !c.rests(fx); ++ticks)
        runTicks(d, 1);
    ASSERT_TRUE(c.rests(fx)) << "never rests after " << ticks << " ticks of silence";

    // At rest: the engine's calls of one tick leave every byte as it was, tick after tick.
    for (int k = 0; k < 3; ++k) {
        const std::vector<unsigned char> before = bytesOf(fx, c.size);
        d.tick();
        EXPECT_EQ(bytesOf(fx, c.size), before) << "tick " << k;
        EXPECT_TRUE(c.rests(fx));
        runTicks(d, 1);
    }

    // A wet level arriving ends the rest at once.
    d.setLevel(0.5f);
    d.tick();
    EXPECT_FALSE(c.rests(fx));
}

INSTANTIATE_TEST_SUITE_P(EveryRestingLane, LaneRest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RestCase>& info) { return info.param.name; });

} // namespace
