// The most heap this test program held at once, counted by its own operator new,
// so that a test can tell whether the memory of a run grows with what it renders.
#pragma once

#include <cstddef>

namespace hstest {

// [any thread] Starts a new count of the peak from what is held now.
void resetHeapPeak();
// [any thread] The most bytes held at once since the last reset, less what was held
// at the reset.
std::size_t heapPeakSinceReset();

} // namespace hstest
