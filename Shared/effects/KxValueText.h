// Value texts that several effects show for their knobs: a percentage whose
// precision follows its size, and a bipolar percentage from -100 % to 100 %.
#pragma once

#include <cstddef>

// x = 100 v: "%3.0f %%" when |x| >= 100, "%2.1f %%" when 10 <= |x| < 100, else "%1.2f %%".
void kxPercentText(float v, char* out, size_t size);
// "-100 %" when v < 0.0001, "100 %" when v > 0.99999, else "%2.1f %%" of 200 v - 100.
void kxBipolarText(float v, char* out, size_t size);
