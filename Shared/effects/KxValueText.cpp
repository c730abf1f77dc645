/*
 * Formats knob values as percentage text in the caller's buffer, cut to size by snprintf.
 */
#include "KxValueText.h"

#include <cmath>
#include <cstdio>

void kxPercentText(float v, char* out, size_t size) {
    const float x = 100.0f * v;
    const float magnitude = std::fabs(x);
    // The format is picked before rounding, so 99.96 keeps one decimal and prints as 100.0 %.
    const char* format = magnitude >= 100.0f ? "%3.0f %%" : magnitude >= 10.0f ? "%2.1f %%" : "%1.2f %%";
    std::snprintf(out, size, format, static_cast<double>(x));
}

void kxBipolarText(float v, char* out, size_t size) {
    if (v < 0.0001f) {
        std::snprintf(out, size, "%s", "-100 %");
    } else if (v > 0.99999f) {
        std::snprintf(out, size, "%s", "100 %");
    } else {
        std::snprintf(out, size, "%2.1f %%", static_cast<double>(200.0f * v - 100.0f));
    }
}
