// The open-source peers of the analysed-sample and granular-player benchmarks,
// behind plain functions so that only this folder sees their headers: aubio's YIN
// pitch tracker and SoundTouch's pitch shifter.
#pragma once

#include <cstddef>

namespace kxpeers {

// aubio's "yin" pitch tracker over a mono signal in hops of hop samples with a
// window of window samples; the sum of the detected pitches (so nothing is optimised
// away) and the count of hops through count.
double aubioYin(const float* x, std::size_t frames, unsigned window, unsigned hop, float rate, std::size_t* count);

// SoundTouch shifting the pitch of interleaved stereo by ratio, at an unchanged tempo
// unless one is given (tempo 1.5 plays one and a half source frames an output frame).
class SoundTouchShifter {
public:
    SoundTouchShifter(float rate, double ratio, double tempo = 1.0);
    ~SoundTouchShifter();
    SoundTouchShifter(const SoundTouchShifter&) = delete;
    SoundTouchShifter& operator=(const SoundTouchShifter&) = delete;
    // Feeds n frames and takes up to n frames out (the output holds n frames); the
    // frames received.
    unsigned process(const float* interleavedIn, float* interleavedOut, unsigned n);

private:
    void* touch;
};

} // namespace kxpeers
