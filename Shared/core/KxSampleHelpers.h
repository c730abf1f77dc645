// Small sample-buffer helpers: rate conversion by linear interpolation,
// clipping and a soft shaper.
#pragma once

// [any thread]
int getconvertsize(float srcRate, float dstRate, int n);
// out must hold getconvertsize(srcRate, dstRate, n) samples. Always 1.
int samplerateconverter(float srcRate, float dstRate, const float* in, float* out, int n);
void clipBuffer(float* buf, unsigned n);
float processShaped(float x);
