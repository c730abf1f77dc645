/*
 * Compares the processor way in force with the one the environment names, or, with none named,
 * requires it to be at least as wide as each wider way the processor has.
 */
#include "KxProcessorWayPin.h"

#include "KxProcessorWay.h"

#include <cstdlib>

namespace kxtest {

void expectPinnedWayInForce()
{
    const char* named = std::getenv("KX_PROCESSOR_WAY");
    if (named == nullptr) {
        for (const KxProcessorWay wider : {KxProcessorWay::avx2, KxProcessorWay::avx512}) {
            if (kxProcessorHas(wider)) {
                EXPECT_GE(kxProcessorWay(), wider) << "without a pin the widest way runs";
            }
        }
        return;
    }
    KxProcessorWay pinned;
    // A failed ASSERT_TRUE returns at once, so pinned is not read without a value.
    ASSERT_TRUE(kxProcessorWayNamed(named, pinned)) << "KX_PROCESSOR_WAY=" << named << " names no way";
    if (!kxProcessorHas(pinned))
        GTEST_SKIP() << "this processor has no " << named << " way";
    EXPECT_EQ(kxProcessorWay(), pinned) << named;
}

} // namespace kxtest
