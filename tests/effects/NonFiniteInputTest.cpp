// The delays, the crusher and the filter take a NaN or infinite input sample
// as silence: nothing non-finite enters their lines or filter states, so the
// output stays finite without waiting for a reset.
#include "KxEffectCatalog.h"
#include "KxEffectMeasures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

using namespace kxtest;

namespace {

class NonFiniteInput : public ::testing::TestWithParam<const char*> {};

TEST_P(NonFiniteInput, IsTakenAsSilenceWithoutPoisoningTheEffect) {
    const KxEffectEntry* entry = nullptr;
    for (const KxEffectEntry& e : effectCatalog())
        if (std::strcmp(e.name, GetParam()) == 0) entry = &e;
    ASSERT_NE(entry, nullptr);
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()}) {
        KxEffectDriver d;
        entry->build(d);
        for (unsigned i = 0; i < entry->soundParameters; ++i) d.setParameter(i, 0.6f);
        d.setDryLevel(0.5f);
        const Signal in = noise(8192, 12, 0.5f);
        render(d, in, in);
        Signal poisoned = in;
        poisoned[1000] = bad;
        poisoned[1001] = bad;
        const StereoSignal out = render(d, poisoned, poisoned);
        EXPECT_TRUE(allFinite(out.left)) << bad;
        EXPECT_TRUE(allFinite(out.right)) << bad;
        const StereoSignal after = render(d, in, in);
        EXPECT_TRUE(allFinite(after.left)) << bad;
    }
}

INSTANTIATE_TEST_SUITE_P(Effects, NonFiniteInput, ::testing::Values("Delay", "TonalDelay", "Crush", "Filter"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
