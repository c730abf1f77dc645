// Samples for the analysed-sample and granular-player tests: float WAV and AIFF
// files that libsndfile writes from our own signals, and a WAV header claiming any
// rate.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kxtest {

// One period of a fixed two-harmonic wave, repeated exactly (frame n takes the value
// of n mod period), so every lag that is a multiple of period matches perfectly.
std::vector<float> periodicWave(std::size_t frames, unsigned period, float level = 0.5f);

// Writes 32-bit float samples (mono, or stereo with right) through libsndfile, as
// AIFC for a path ending in ".aif" or ".aiff" and as WAV otherwise, creating the
// folders on the way; true on success.
bool writeFloatAudio(const std::string& path, const std::vector<float>& left, int rate,
                   const std::vector<float>* right = nullptr);

// A 16-bit mono WAV of frames silent frames whose header gives rate, whatever it is.
std::string wavClaimingRate(std::uint32_t frames, std::uint32_t rate);

} // namespace kxtest
