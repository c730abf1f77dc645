// The processor way this program runs under (see KxProcessorWayPin.h).
#include "KxProcessorWayPin.h"

#include "KxAlphaPixel.h"
#include "KxProcessorWay.h"

KX_PROCESSOR_WAY_PIN_TEST()

// The renderer's routines run the lanes of the way in force; lanes chosen by what the
// processor has would leave the narrower ways' pictures untested under their pins.
TEST(ProcessorWayPin, TheAlphaRendererRunsTheLanesOfTheWayInForce)
{
    constexpr const char* kLanes[] = {"one lane", "four lanes", "eight lanes", "sixteen lanes"};
    // baseline, avx2, avx512
    constexpr kxalpha::BlendLanes kLanesOfWay[] = {kxalpha::BlendLanes::four, kxalpha::BlendLanes::eight,
                                                   kxalpha::BlendLanes::sixteen};
    const KxProcessorWay way = kxProcessorWay();
    const kxalpha::BlendLanes expected = kLanesOfWay[static_cast<int>(way)];
    EXPECT_STREQ(kLanes[static_cast<int>(kxalpha::widestLanes())], kLanes[static_cast<int>(expected)])
        << "in force: " << kxProcessorWayName(way);
}
