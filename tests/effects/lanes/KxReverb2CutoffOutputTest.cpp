// The Reverb's cutoff filters can hand on their low-pass instead of their high-pass,
// each channel on its own. Each choice renders, to the bit, what it rendered when these
// hashes were taken: 12 s of noise, silence and clicks in random host blocks, with the
// cutoff, the other controls and the lane levels changing on the way.
#include "KxBsmallfilter.h"
#include "KxEffectDriver.h"
#include "KxOutputHash.h"
#include "KxReverb2.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

using namespace kxtest;

namespace {

struct OutputCase {
    const char* name;
    bool leftHigh;
    bool rightHigh;
    std::uint64_t hash;
};

void PrintTo(const OutputCase& c, std::ostream* out) { *out << c.name; }

constexpr float kRate = 48000.0f;
constexpr size_t kFrames = static_cast<size_t>(12 * 48000);
constexpr size_t kChangeEvery = 12000;

class KxReverb2CutoffOutput : public ::testing::TestWithParam<OutputCase> {};

} // namespace

TEST_P(KxReverb2CutoffOutput, RendersTheHeldOutputToTheBit) {
    const OutputCase& c = GetParam();
    KxEffectDriver d(kRate, 120.0);
    auto& fx = d.emplace<KxReverb2>(KxLaneCalls().withDry(5).onRate(KxLaneCalls::kReset | KxLaneCalls::kPrepare), 191,
                                    d.info);
    for (KxBsmallfilter* f : {fx.leftFilter, fx.rightFilter}) {
        const bool high = f == fx.leftFilter ? c.leftHigh : c.rightHigh;
        f->output = high ? &f->high : &f->low;
    }
    for (unsigned i = 0; i < 6; ++i) d.setParameter(i, fx.getDefaultValue(static_cast<int>(i)));
    d.setParameter(4, 0.6f);
    d.openGate();
    d.setLevel(1.0f);
    Signal left = noiseAndClicks(kFrames, kRate, 41);
    Signal right = noiseAndClicks(kFrames, kRate, 42);
    KxHashRandom r(4243u);
    size_t nextChange = kChangeEvery;
    const std::uint64_t got = renderInRandomBlocks(d, left, right, r, [&](size_t at) {
        if (at < nextChange) return;
        nextChange += kChangeEvery;
        const std::uint32_t what = r.below(4);
        if (what < 3) {
            d.setParameter(r.below(6), r.unit());
        } else {
            d.setLevel(r.unit());
            d.setMix(r.unit());
            d.setDryLevel(r.unit());
        }
    });
    char line[96];
    std::snprintf(line, sizeof line, "0x%016llxull", static_cast<unsigned long long>(got));
    EXPECT_EQ(got, c.hash) << "now " << line;
}

INSTANTIATE_TEST_SUITE_P(EachChannelsChoice, KxReverb2CutoffOutput,
                         ::testing::Values(OutputCase{"BothLow", false, false, 0x15e24170dc0252f6ull},
                                           OutputCase{"LeftLowRightHigh", false, true, 0xa4a424fa2c8f6cb9ull},
                                           OutputCase{"LeftHighRightLow", true, false, 0x54a7fc7f22e93828ull},
                                           OutputCase{"BothHigh", true, true, 0xa2ef33c1eb497533ull}),
                         [](const ::testing::TestParamInfo<OutputCase>& info) { return std::string(info.param.name); });
