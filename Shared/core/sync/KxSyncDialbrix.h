// Sample counts and display texts of the knob modes of the maker's dial widgets:
// straight or dotted/triplet note values, a free time from 1 s down to 2 ms, and a
// sweep from a half note down to 10 ms. Reads the predefined sync lists.
#pragma once

#include <cstdint>

class KxSystemInfo;

// [any thread] No allocation. 0 for modes 3 and above 4.
std::uint32_t getSamplesForSyncModeDialbrix(unsigned mode, const KxSystemInfo& info, float v);
// [main thread] The texts of modes 2 and 4 live in one static buffer per mode that
// the next call of the same mode overwrites. "." for modes 3 and above 4.
const char* getTextForSyncModeDialbrix(unsigned mode, float v, const KxSystemInfo* info);
