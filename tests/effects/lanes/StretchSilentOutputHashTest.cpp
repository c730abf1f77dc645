// The Stretch renders, to the bit, what it rendered when these hashes were taken, in
// the states its lane spends most of its time in: its gate left open by the sample-rate
// preparation while its lane is off, long stretches with the wet share at exactly 0
// while the grains run on, then a gate that opens again (the re-trigger fades from the
// last grain sample played before it) or a mix that comes back without a new gate.
// The input holds runs of negative zeros, which a silent grain added to them turns
// into positive ones, and one programme feeds it a huge, an infinite and a NaN sample.
#include "KxEffectCatalog.h"
#include "KxOutputHash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <ostream>
#include <string>

using namespace kxtest;

namespace {

constexpr size_t kEventEvery = 18000;

struct SilentCase {
    const char* name;
    float rate;
    std::uint32_t seed;
    bool nonFinite;
    std::uint64_t held;
};

void PrintTo(const SilentCase& c, std::ostream* out) { *out << c.name; }

const SilentCase kSilentCases[] = {
    {"OffThenGates48k", 48000.0f, 5u, false, 0x2825d7aa8a58cda2ull},
    {"OffThenGates44k", 44100.0f, 9u, false, 0x2611dd938ec72b62ull},
    {"NonFiniteInput", 48000.0f, 13u, true, 0xf3052a489a59d917ull},
};

const KxEffectEntry& stretchEntry() {
    for (const KxEffectEntry& entry : effectCatalog())
        if (std::string(entry.name) == "Stretch")
            return entry;
    return effectCatalog().front();
}

// Noise and clicks with runs of negative zeros, on one channel or both, some of them
// alternating with positive zeros.
Signal inputWithNegativeZeros(size_t frames, float rate, std::uint32_t seed) {
    Signal x = noiseAndClicks(frames, rate, seed);
    KxHashRandom r(seed * 31u + 7u);
    for (size_t at = 0; at + 4000 < frames; at += 20000 + r.below(40000)) {
        const size_t length = 64 + r.below(3900);
        const bool alternate = r.below(3) == 0;
        for (size_t i = 0; i < length; ++i)
            x[at + i] = alternate && (i & 1) ? 0.0f : -0.0f;
    }
    return x;
}

float pick(KxHashRandom& r) {
    const std::uint32_t kind = r.below(5);
    if (kind == 0)
        return 0.0f;
    if (kind == 1)
        return 1.0f;
    return r.unit();
}

std::uint64_t renderSilentProgramme(const SilentCase& c) {
    const size_t frames = static_cast<size_t>(40.0f * c.rate);
    KxEffectDriver d(c.rate, 120.0);
    const KxEffectEntry& entry = stretchEntry();
    entry.build(d);
    KxEffect& fx = d.effect();
    for (unsigned i = 0; i < entry.soundParameters; ++i)
        d.setParameter(i, fx.getDefaultValue(static_cast<int>(i)));
    // The lane is off: the gate the preparation opened stays open with no wet share.
    d.setMix(0.0f);

    Signal left = inputWithNegativeZeros(frames, c.rate, c.seed * 2 + 1);
    Signal right = inputWithNegativeZeros(frames, c.rate, c.seed * 2 + 2);
    if (c.nonFinite) {
        left[frames / 4] = 3.0e38f;
        right[frames / 4 + 5000] = -std::numeric_limits<float>::infinity();
        left[frames / 2] = std::numeric_limits<float>::quiet_NaN();
    }
    KxHashRandom r(c.seed * 7919u + 3u);
    // The first 8 s run silent: the grains reach the region's end and wrap unheard.
    size_t nextEvent = static_cast<size_t>(8.0f * c.rate);
    bool first = true;
    return renderInRandomBlocks(d, left, right, r, [&](size_t at) {
        if (at >= nextEvent) {
            nextEvent += kEventEvery;
            const std::uint32_t what = first ? 10u : r.below(11);
            first = false;
            switch (what) {
            case 0:
            case 9: d.setMix(0.0f); break;
            case 1: d.setMix(pick(r)); break;
            case 2: d.setLevel(pick(r)); break;
            case 3: d.openGate(); break;
            case 4: d.closeGate(); break;
            case 5:
            case 6: d.setParameter(r.below(entry.soundParameters), pick(r)); break;
            case 7: {
                const double tempi[] = {60.0, 93.0, 120.0, 140.0};
                d.setTempo(tempi[r.below(4)]);
                break;
            }
            case 8:
                d.openGate();
                d.setMix(0.0f);
                break;
            default:
                // A zone that starts on a silent lane: the re-trigger fades from the
                // last grain sample played unheard into the first heard grains.
                d.openGate();
                d.setLevel(1.0f);
                d.setMix(0.25f + 0.75f * r.unit());
                break;
            }
        }
    });
}

class StretchSilentOutputHash : public ::testing::TestWithParam<SilentCase> {};

std::string silentCaseName(const ::testing::TestParamInfo<SilentCase>& info) { return info.param.name; }

} // namespace

TEST_P(StretchSilentOutputHash, RendersTheHeldOutputToTheBit) {
    const SilentCase& c = GetParam();
    const std::uint64_t got = renderSilentProgramme(c);
    char line[96];
    std::snprintf(line, sizeof line, "{\"%s\", ..., 0x%016llxull},", c.name, static_cast<unsigned long long>(got));
    EXPECT_EQ(got, c.held) << "now " << line;
}

INSTANTIATE_TEST_SUITE_P(OffAndSilent, StretchSilentOutputHash, ::testing::ValuesIn(kSilentCases), silentCaseName);
