// Every effect of the catalog driven as the engine drives it, with the host's
// blocks ending at different frames: a control tick that reaches the effect in
// pieces must sound as one that comes whole, to the bit.
#include "KxEffectCatalog.h"
#include "KxEffectMeasures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace kxtest;

namespace {

// Eight phases of 24 ticks each: the gate opens, re-triggers and closes, the
// level and the dry level move, so that every ramp, sweep and fade runs.
StereoSignal runPhases(const KxEffectEntry& entry, int hostBlock) {
    KxEffectDriver d;
    entry.build(d);
    for (unsigned i = 0; i < entry.soundParameters; ++i) d.setParameter(i, 0.3f + 0.1f * static_cast<float>(i % 4));
    constexpr int kPhaseFrames = 24 * KxEffectDriver::kTick;
    const Signal source = noise(static_cast<size_t>(kPhaseFrames) * 8, 5, 0.5f);
    StereoSignal out;
    out.left.assign(source.begin(), source.end());
    out.right.assign(source.rbegin(), source.rend());
    const float levels[8] = {1.0f, 1.0f, 0.5f, 0.0f, 0.8f, 1.0f, 0.3f, 0.0f};
    for (int phase = 0; phase < 8; ++phase) {
        if (phase == 3 || phase == 7)
            d.closeGate();
        else
            d.openGate();
        d.setLevel(levels[phase]);
        d.setDryLevel(phase % 2 == 0 ? 1.0f : 0.4f);
        const int first = phase * kPhaseFrames;
        for (int i = 0; i < kPhaseFrames; i += hostBlock) {
            const int n = std::min(hostBlock, kPhaseFrames - i);
            d.process(out.left.data() + first + i, out.right.data() + first + i, n);
        }
    }
    return out;
}

class EffectHostBlock : public ::testing::TestWithParam<size_t> {};

} // namespace

TEST_P(EffectHostBlock, AControlTickInPiecesSoundsAsAWholeOne) {
    const KxEffectEntry& entry = effectCatalog()[GetParam()];
    const StereoSignal whole = runPhases(entry, KxEffectDriver::kTick);
    for (int block : {1, 13, 100, 512}) {
        const StereoSignal pieces = runPhases(entry, block);
        ASSERT_EQ(pieces.left.size(), whole.left.size());
        EXPECT_EQ(std::memcmp(pieces.left.data(), whole.left.data(), whole.left.size() * sizeof(float)), 0)
            << entry.name << ", host block " << block;
        EXPECT_EQ(std::memcmp(pieces.right.data(), whole.right.data(), whole.right.size() * sizeof(float)), 0)
            << entry.name << ", host block " << block;
    }
}

INSTANTIATE_TEST_SUITE_P(Catalog, EffectHostBlock, ::testing::Range<size_t>(0, effectCatalog().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return std::string(effectCatalog()[info.param].name);
                         });
