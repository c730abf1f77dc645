// The processor way this program runs under (see KxProcessorWayPin.h).
#include "KxProcessorWayPin.h"

#include "KxFrameLoops.h"
#include "KxProcessorWay.h"

KX_PROCESSOR_WAY_PIN_TEST()

// A pin the loops did not follow would leave every run of the pinned ways on the widest
// loops, and the runs would still agree to the bit.
TEST(ProcessorWayPin, TheFrameLoopsAreThoseOfTheWayInForce)
{
    const KxProcessorWay expected =
        kxProcessorWay() >= KxProcessorWay::avx2 ? KxProcessorWay::avx2 : KxProcessorWay::baseline;
    EXPECT_STREQ(kxProcessorWayName(kxFrameLoopsWay()), kxProcessorWayName(expected))
        << "in force: " << kxProcessorWayName(kxProcessorWay());
}
