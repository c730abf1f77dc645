// The Crush and the Chorus render, to the bit, what they rendered when these hashes
// were taken while their ramps move together: every few ticks the lane level and a
// ramped parameter (the Crush's dist, the Chorus's feedback) change so that the wet
// ramp and the parameter's ramp run in the same tick (the Crush's wet ramp starts a
// tick after its level arrives, so its parameter follows a tick later), between
// stretches where both stand. The other parameters jump between their ends and values
// in between: the Crush holds every sample or seldom, the Chorus sweeps from the
// shortest delays to the longest, and the tempo changes under it.
#include "KxEffectCatalog.h"
#include "KxOutputHash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>

using namespace kxtest;

namespace {

struct RampCase {
    const char* name;
    const char* effect;
    float rate;
    unsigned rampedParameter;
    // Ticks between the level and the parameter for the ramps to run together.
    int parameterLag;
    std::uint32_t seed;
    std::uint64_t held;
};

void PrintTo(const RampCase& c, std::ostream* out) { *out << c.name; }

const RampCase kRampCases[] = {
    {"Crush48k", "Crush", 48000.0f, 2, 1, 3u, 0x8d826b6014bd34c3ull},
    {"Crush44k", "Crush", 44100.0f, 2, 1, 11u, 0xcf64811c21a09b0full},
    {"Chorus48k", "Chorus", 48000.0f, 2, 0, 5u, 0xb1ddcc9079c24a2full},
    {"Chorus96k", "Chorus", 96000.0f, 2, 0, 17u, 0x2d4a3f07e8b68bd4ull},
    // Here the longest sweeps reach past the lines, whose reads hold them inside.
    {"Chorus32k", "Chorus", 32000.0f, 2, 0, 23u, 0xbc706bae97fd33baull},
};

const KxEffectEntry& entryNamed(const std::string& name) {
    for (const KxEffectEntry& entry : effectCatalog())
        if (name == entry.name)
            return entry;
    return effectCatalog().front();
}

// 0, 1 or a value between.
float pick(KxHashRandom& r) {
    const std::uint32_t kind = r.below(4);
    if (kind == 0)
        return 0.0f;
    if (kind == 1)
        return 1.0f;
    return r.unit();
}

std::uint64_t renderRampProgramme(const RampCase& c) {
    const size_t frames = static_cast<size_t>(8.0f * c.rate);
    KxEffectDriver d(c.rate, 120.0);
    const KxEffectEntry& entry = entryNamed(c.effect);
    entry.build(d);
    KxEffect& fx = d.effect();
    for (unsigned i = 0; i < entry.soundParameters; ++i)
        d.setParameter(i, fx.getDefaultValue(static_cast<int>(i)));
    d.openGate();

    // The lane's ticks, counted where the engine writes the wet level.
    int ticks = 0;
    d.lane.setWet = [&ticks](KxEffect& effect, float wet) {
        ++ticks;
        effect.setdrywet(wet);
    };

    Signal left = noiseAndClicks(frames, c.rate, c.seed * 2 + 1);
    Signal right = noiseAndClicks(frames, c.rate, c.seed * 2 + 2);
    KxHashRandom r(c.seed * 6007u + 11u);
    size_t nextEvent = 0;
    int parameterTick = -1;
    // Host blocks of 1 to 64 frames, so that a block starts within every tick.
    return renderInRandomBlocks(
        d, left, right, r,
        [&](size_t at) {
            if (parameterTick >= 0 && ticks >= parameterTick) {
                if (ticks == parameterTick)
                    d.setParameter(c.rampedParameter, r.unit());
                parameterTick = -1;
            }
            if (at >= nextEvent) {
                nextEvent = at + 96 + r.below(600);
                const std::uint32_t what = r.below(10);
                if (what < 5) {
                    d.setLevel(0.1f + 0.9f * r.unit());
                    parameterTick = ticks + c.parameterLag;
                    if (c.parameterLag == 0) {
                        d.setParameter(c.rampedParameter, r.unit());
                        parameterTick = -1;
                    }
                } else if (what == 5) {
                    d.setLevel(0.1f + 0.9f * r.unit());
                } else if (what == 6) {
                    d.setParameter(c.rampedParameter, r.unit());
                } else if (what == 7) {
                    d.setMix(pick(r));
                } else if (what == 8) {
                    unsigned other = r.below(entry.soundParameters);
                    if (other == c.rampedParameter)
                        other = 0;
                    d.setParameter(other, pick(r));
                } else {
                    const double tempi[] = {74.0, 120.0, 151.0};
                    d.setTempo(tempi[r.below(3)]);
                }
            }
        },
        64);
}

class MovingRampsOutputHash : public ::testing::TestWithParam<RampCase> {};

std::string rampCaseName(const ::testing::TestParamInfo<RampCase>& info) { return info.param.name; }

} // namespace

TEST_P(MovingRampsOutputHash, RendersTheHeldOutputToTheBit) {
    const RampCase& c = GetParam();
    const std::uint64_t got = renderRampProgramme(c);
    char line[96];
    std::snprintf(line, sizeof line, "{\"%s\", ..., 0x%016llxull},", c.name, static_cast<unsigned long long>(got));
    EXPECT_EQ(got, c.held) << "now " << line;
}

INSTANTIATE_TEST_SUITE_P(RampsTogether, MovingRampsOutputHash, ::testing::ValuesIn(kRampCases), rampCaseName);
