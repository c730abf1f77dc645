// The hash and picture tests run once more under each processor way, named in
// KX_PROCESSOR_WAY. This check, linked into each such test program, confirms that the
// named way is the one in force, or reports "this processor has no <way> way" (the run
// is then skipped: the processor cannot run that way).
#pragma once

#include <gtest/gtest.h>

namespace kxtest {
void expectPinnedWayInForce();
} // namespace kxtest

#define KX_PROCESSOR_WAY_PIN_TEST()                                                                                \
    TEST(ProcessorWayPin, TheNamedWayIsInForce) { kxtest::expectPinnedWayInForce(); }
