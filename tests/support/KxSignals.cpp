/*
 * Builds sample vectors and reduces them to single numbers for tests to compare. The generators
 * are deterministic, the noise through its seed. Level measurements scan the samples directly,
 * while the frequency search windows a power-of-two stretch, transforms it with the file's own FFT
 * and refines the strongest bin. The functions share no state, so they can be called in any order.
 */
#include "KxSignals.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>

namespace kxtest {

Signal silence(size_t frames) { return Signal(frames, 0.0f); }

Signal impulse(size_t frames, size_t at, float amplitude) {
    Signal s(frames, 0.0f);
    // A position at or past the end leaves the signal silent.
    if (at < frames) s[at] = amplitude;
    return s;
}

Signal sine(size_t frames, double hz, double sampleRate, float amplitude, double phase) {
    Signal s(frames);
    const double w = 2.0 * std::numbers::pi * hz / sampleRate;
    for (size_t i = 0; i < frames; ++i) {
        s[i] = amplitude * static_cast<float>(std::sin(w * static_cast<double>(i) + phase));
    }
    return s;
}

Signal noise(size_t frames, uint32_t seed, float amplitude) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-amplitude, amplitude);
    Signal s(frames);
    for (auto& v : s) v = dist(gen);
    return s;
}

float peak(const float* x, size_t n) {
    float p = 0.0f;
    // A NaN sample does not raise the peak, since max(p, NaN) keeps p; allFinite is the check that
    // notices one.
    for (size_t i = 0; i < n; ++i) p = std::max(p, std::fabs(x[i]));
    return p;
}

double rms(const float* x, size_t n) {
    if (n == 0) return 0.0;
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(sum / static_cast<double>(n));
}

// Zero, negative and NaN inputs give the floor of -999, which keeps comparisons finite; 0.5 gives
// about -6.02.
double toDb(double linear) { return linear > 0.0 ? 20.0 * std::log10(linear) : -999.0; }

long firstAbove(const Signal& x, float threshold, size_t from) {
    for (size_t i = from; i < x.size(); ++i) {
        if (std::fabs(x[i]) > threshold) return static_cast<long>(i);
    }
    return -1;
}

long estimateDelay(const Signal& reference, const Signal& delayed, size_t maxLag) {
    long best = 0;
    double bestScore = -1e300;
    for (size_t lag = 0; lag <= maxLag; ++lag) {
        double score = 0.0;
        for (size_t i = 0; i + lag < delayed.size() && i < reference.size(); ++i) {
            score += static_cast<double>(reference[i]) * delayed[i + lag];
        }
        // The strict comparison keeps the smallest lag among equal scores, so two silent signals
        // give 0. Scores are plain sums, not normalised for the shorter overlap at larger lags.
        if (score > bestScore) {
            bestScore = score;
            best = static_cast<long>(lag);
        }
    }
    return best;
}

namespace {
// Radix-2 transform in place, unscaled. The size must be a power of two, which dominantFrequency
// ensures before calling.
void fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    // Puts the input in bit-reversed order; j counts with its carry running from the top bit down.
    // For n = 8, i = 1, 2, 3 give j = 4, 2, 6. Swapping only when i < j keeps a pair from being
    // swapped back.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double ang = -2.0 * std::numbers::pi / static_cast<double>(len);
        const std::complex<double> wl(std::cos(ang), std::sin(ang));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0);
            for (size_t k = 0; k < len / 2; ++k) {
                const auto u = a[i + k];
                const auto v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= wl;
            }
        }
    }
}
} // namespace

double dominantFrequency(const Signal& x, double sampleRate) {
    size_t n = 1;
    while (n * 2 <= x.size()) n *= 2;
    if (n < 8) return 0.0;
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n - 1));
        a[i] = x[i] * w;
    }
    fft(a);
    // Bin 0 is left out so that a constant offset cannot win. Silence leaves best at 1 and so
    // returns one bin's width, not 0.
    size_t best = 1;
    double bestMag = 0.0;
    for (size_t k = 1; k < n / 2; ++k) {
        const double m = std::abs(a[k]);
        if (m > bestMag) {
            bestMag = m;
            best = k;
        }
    }
    double offset = 0.0;
    if (best > 1 && best + 1 < n / 2) {
        const double l = std::log(std::abs(a[best - 1]) + 1e-300);
        const double c = std::log(std::abs(a[best]) + 1e-300);
        const double r = std::log(std::abs(a[best + 1]) + 1e-300);
        // Vertex of the parabola through three log magnitudes, in bins from the centre one. With n
        // = 1024 at 48000 Hz a bin is 46.875 Hz, so bin 21 with offset 0.333 gives about 1000 Hz.
        const double den = l - 2.0 * c + r;
        if (den != 0.0) offset = 0.5 * (l - r) / den;
    }
    return (static_cast<double>(best) + offset) * sampleRate / static_cast<double>(n);
}

double toneLevel(const Signal& x, double hz, double sampleRate) {
    if (x.empty()) return 0.0;
    const double w = 2.0 * std::numbers::pi * hz / sampleRate;
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        re += x[i] * std::cos(w * static_cast<double>(i));
        im -= x[i] * std::sin(w * static_cast<double>(i));
    }
    // A sine of amplitude A over whole cycles correlates to A * N / 2, hence the factor 2 / N: 0.5
    // over 480 samples sums to 120 and reads 0.5. Partial cycles make the result approximate.
    return 2.0 * std::sqrt(re * re + im * im) / static_cast<double>(x.size());
}

bool allFinite(const float* x, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (!std::isfinite(x[i])) return false;
    }
    return true;
}

} // namespace kxtest
