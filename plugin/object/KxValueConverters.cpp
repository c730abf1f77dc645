#include "KxValueConverters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
// Slots of three characters: two and the terminator.
constexpr char kNoteNames[12][3] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

constexpr int kHighestNote = 126;

// Milliseconds and hertz share their thresholds; only the units differ.
void formatUnitOrThousands(float value, char* text, const char* unit, const char* thousandsUnit)
{
    if (!(value >= 1000.0f)) { // also a value that is no number
        std::snprintf(text, kKxConverterTextSize, "%3.0f %s", static_cast<double>(value), unit);
        return;
    }
    const float thousands = value * 0.001f;
    if (value >= 10000.0f)
        std::snprintf(text, kKxConverterTextSize, "%2.1f %s", static_cast<double>(thousands), thousandsUnit);
    else
        std::snprintf(text, kKxConverterTextSize, "%2.2f %s", static_cast<double>(thousands), thousandsUnit);
}

} // namespace

void convertTo100Percent(float value, char* text)
{
    const float p = value * 100.0f;
    const float a = std::fabs(p);
    // The format is chosen before rounding: 9.999 prints as "10.00 %".
    if (a >= 100.0f)
        std::snprintf(text, kKxConverterTextSize, "%3.0f %%", static_cast<double>(p));
    else if (a >= 10.0f)
        std::snprintf(text, kKxConverterTextSize, "%2.1f %%", static_cast<double>(p));
    else
        std::snprintf(text, kKxConverterTextSize, "%1.2f %%", static_cast<double>(p));
}

void convertMS(float value, char* text)
{
    formatUnitOrThousands(value, text, "ms", "s");
}

void convertHZ(float value, char* text)
{
    formatUnitOrThousands(value, text, "Hz", "kHz");
}

void converttonotes0_1(float value, char* text)
{
    // Held to the notes that have a name: a value that is no number counts as 0.
    const float position = value * 126.0f + 0.5f;
    int n = 0;
    if (position >= static_cast<float>(kHighestNote))
        n = kHighestNote;
    else if (position >= 0.0f)
        n = static_cast<int>(position);
    // Said again for the compiler, which cannot bound a converted float: 0..126 always.
    n = std::clamp(n, 0, kHighestNote);
    const int octave = n / 12;
    const int index = n - 12 * octave;
    std::snprintf(text, kKxConverterTextSize, "%.2s%d", kNoteNames[index], octave - 2);
}

void convertDB(float value, char* text)
{
    if (!(value > -160.0f)) { // also a value that is no number
        std::snprintf(text, kKxConverterTextSize, "%s", "-oo");
        return;
    }
    if (std::fabs(value) >= 100.0f)
        std::snprintf(text, kKxConverterTextSize, "%3.1f db", static_cast<double>(value));
    else
        std::snprintf(text, kKxConverterTextSize, "%2.2f db", static_cast<double>(value));
}

void convert_100to100Percent(float value, char* text)
{
    // The lower threshold is the double 0.0001, which the nearest float lies below.
    if (!(static_cast<double>(value) >= 0.0001)) {
        std::snprintf(text, kKxConverterTextSize, "%s", "-100 %");
        return;
    }
    if (value > 0.99999f) {
        std::snprintf(text, kKxConverterTextSize, "%s", "100 %");
        return;
    }
    const float p = value * 200.0f - 100.0f;
    std::snprintf(text, kKxConverterTextSize, "%2.1f %%", static_cast<double>(p));
}
