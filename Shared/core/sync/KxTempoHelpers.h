// Small helpers on step data and loop lengths: runs of glide markers in a step
// row, and the tempo that makes a loop of a given length a whole number of beats.
// Every function: [any thread], no allocation.
#pragma once

// Counts the steps from trunc(start) upward that hold exactly 8.0, while the
// index stays below end; 0 when start >= end.
float mirGlide(float end, float start, const float* steps);
// The same, also continuing over steps that hold exactly 7.0.
float mirGlide2(float end, float start, const float* steps);

// The tempo (BPM, two decimals) at which length samples make 1, 2, 4, 8, 16 or 32
// beats, beatLength being one beat at 120 BPM; the beat count goes to beatsOut.
// 0.0 (beatsOut untouched) when the length fits no window.
double calculateTempo(unsigned length, double beatLength, unsigned* beatsOut);
