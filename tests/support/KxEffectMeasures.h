// Measurements of rendered effect audio that go beyond a single level or
// frequency: an RMS envelope, decay times and slopes, the period of a slow
// modulation, and a stereo rendering helper for the effect driver.
#pragma once

#include "KxEffectDriver.h"
#include "KxSignals.h"

#include <cstddef>
#include <vector>

namespace kxtest {

struct StereoSignal {
    Signal left;
    Signal right;
};

// Renders copies of the two input channels through the driver's effect in
// host blocks of hostBlock frames.
StereoSignal render(KxEffectDriver& driver, const Signal& left, const Signal& right, int hostBlock = 512);

// RMS of consecutive non-overlapping windows.
std::vector<double> envelope(const Signal& x, size_t window);

// Seconds from the envelope's loudest window until the last window that is
// still within dropDb of it.
double decayTime(const Signal& x, double sampleRate, double dropDb, size_t window = 256);

// Least-squares slope of the envelope in dB per sample, over the windows whose
// level lies between fromDb and untilDb below the loudest window (after it).
double decaySlopeDbPerSample(const Signal& x, double fromDb, double untilDb, size_t window = 256);

// Period, in series samples, of the strongest repetition of a sequence
// (autocorrelation of the mean-free series, first lag whose correlation comes
// within 10 % of the best in minLag..maxLag, parabolic refinement).
double repetitionPeriod(const std::vector<double>& series, size_t minLag, size_t maxLag);

// Where an echo spread over neighbouring samples (a fractional delay read between two
// slots) lies: the magnitude-weighted mean index over from..to - 1; -1 when silent.
double echoCentroid(const Signal& x, size_t from, size_t to);

} // namespace kxtest
