// The value-to-text converters of the editor's displays: each turns the float a
// display is bound to into the text it draws (percent, milliseconds, hertz, note
// name, decibels, bipolar percent). Arithmetic is single precision, widened only
// for printing. Each writes one NUL-terminated text of at most
// kKxConverterTextSize bytes into the caller's buffer, which must hold that many:
// a value far outside the displays' ranges gets its text cut, never a longer write.
// [main thread] (a display's drawing); no allocation, no state.
#pragma once

#include <cstddef>

inline constexpr std::size_t kKxConverterTextSize = 32;

using KxValueToTextConverter = void (*)(float value, char* text);

void convertTo100Percent(float value, char* text);     // 1 = 100 %; 0, 1 or 2 decimals
void convertMS(float value, char* text);               // milliseconds, seconds from 1000
void convertHZ(float value, char* text);               // hertz, kilohertz from 1000
void converttonotes0_1(float value, char* text);       // 0..1 over the notes C-2 .. F#8
void convertDB(float value, char* text);               // decibels, "-oo" at -160 and below
void convert_100to100Percent(float value, char* text); // 0..1 as -100 % .. 100 %
