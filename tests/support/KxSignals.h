// Test signals and audio measurements. Everything works on plain float
// vectors; measurements report numbers a test can compare with a tolerance.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kxtest {

using Signal = std::vector<float>;

Signal silence(size_t frames);
// One sample of `amplitude` at `at`, zeros elsewhere.
Signal impulse(size_t frames, size_t at = 0, float amplitude = 1.0f);
Signal sine(size_t frames, double hz, double sampleRate, float amplitude = 1.0f, double phase = 0.0);
// Uniform white noise in [-amplitude, amplitude), reproducible from the seed.
Signal noise(size_t frames, uint32_t seed, float amplitude = 1.0f);

float peak(const float* x, size_t n);
inline float peak(const Signal& x) { return peak(x.data(), x.size()); }
double rms(const float* x, size_t n);
inline double rms(const Signal& x) { return rms(x.data(), x.size()); }
double toDb(double linear);

// Index of the first sample whose magnitude exceeds threshold; -1 when none.
long firstAbove(const Signal& x, float threshold, size_t from = 0);
// Lag (0..maxLag) at which `delayed` best matches `reference` by cross-correlation.
long estimateDelay(const Signal& reference, const Signal& delayed, size_t maxLag);
// Frequency in Hz of the strongest spectral peak (Hann window, parabolic
// interpolation between bins); the signal is cut to a power of two.
double dominantFrequency(const Signal& x, double sampleRate);
// Magnitude of a single frequency component (Goertzel), relative to a
// full-scale sine of that frequency (1.0 = 0 dBFS sine).
double toneLevel(const Signal& x, double hz, double sampleRate);
// True when every sample is finite.
bool allFinite(const float* x, size_t n);
inline bool allFinite(const Signal& x) { return allFinite(x.data(), x.size()); }

} // namespace kxtest
