/*
 * Builds the drum loop by adding decaying hits into one mono buffer on a sixteen-step grid.
 * makeDrumLoop walks the steps in order, has the kick, snare and hat helpers add samples from each
 * step's frame on, then derives the right channel and limits both. Snare and hats draw from one
 * Noise object, so the order of the hits decides which noise each gets.
 */
#include "HsDrumLoop.h"

#include <cmath>
#include <cstdint>

namespace hostsim {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr int kStepsPerBar = 16;
// One bar: x kick, o snare, every second step a hat (open on the last).
constexpr const char* kKicks = "x.....x.x.....x.";
constexpr const char* kSnares = "....o.......o..o";

// A small reproducible noise source.
class Noise {
public:
    // Xorshift: a state of 0 would stay 0, but a nonzero start never gets there. The scaling gives
    // values from -1 to 1.
    float next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) / 2147483648.0f - 1.0f;
    }

private:
    std::uint32_t state = 0x9E3779B9u;
};

void addKick(std::vector<float>& out, std::size_t at, double rate) {
    double phase = 0.0;
    const std::size_t length = static_cast<std::size_t>(0.45 * rate);
    // A hit that runs past the end of the buffer is cut there, not wrapped round to the start.
    for (std::size_t i = 0; i < length && at + i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double hz = 48.0 + 110.0 * std::exp(-t * 28.0);
        // The pitch falls from 158 Hz towards 48 Hz, so the phase is summed frame by frame instead
        // of taken from hz * t.
        phase += kTwoPi * hz / rate;
        out[at + i] += static_cast<float>(0.9 * std::sin(phase) * std::exp(-t * 7.0));
    }
}

void addSnare(std::vector<float>& out, std::size_t at, double rate, Noise& noise) {
    const std::size_t length = static_cast<std::size_t>(0.25 * rate);
    float low = 0.0f;
    for (std::size_t i = 0; i < length && at + i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const float n = noise.next();
        low += 0.35f * (n - low);
        const double tone = 0.35 * std::sin(kTwoPi * 185.0 * t) * std::exp(-t * 30.0);
        out[at + i] += static_cast<float>(tone + 0.45 * (n - low) * std::exp(-t * 16.0));
    }
}

void addHat(std::vector<float>& out, std::size_t at, double rate, Noise& noise, double decay) {
    const std::size_t length = static_cast<std::size_t>(0.2 * rate);
    float previous = 0.0f;
    for (std::size_t i = 0; i < length && at + i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const float n = noise.next();
        // A first difference keeps the hiss and drops the body.
        out[at + i] += static_cast<float>(0.18 * (n - previous) * std::exp(-t * decay));
        previous = n;
    }
}

} // namespace

HsAudio makeDrumLoop(double sampleRate, double tempo, int bars) {
    const double stepFrames = sampleRate * 60.0 / tempo / 4.0;
    const auto frames = static_cast<std::size_t>(std::llround(stepFrames * kStepsPerBar * bars));
    std::vector<float> mono(frames, 0.0f);
    Noise noise;
    for (int step = 0; step < kStepsPerBar * bars; ++step) {
        const int inBar = step % kStepsPerBar;
        // Rounded from the exact position, so errors don't add up: at 44100 Hz and tempo 174 a
        // step is 3801.72 frames and step 2 lands on 7603, not on twice 3802.
        const auto at = static_cast<std::size_t>(std::llround(step * stepFrames));
        if (kKicks[inBar] == 'x') {
            addKick(mono, at, sampleRate);
        }
        if (kSnares[inBar] == 'o') {
            addSnare(mono, at, sampleRate, noise);
        }
        if (inBar % 2 == 0 || inBar == 15) {
            // Step 14 rings on as the open hat; the extra hat on step 15 is short like the rest.
            addHat(mono, at, sampleRate, noise, inBar == 14 ? 12.0 : 60.0);
        }
    }
    HsAudio audio;
    audio.sampleRate = sampleRate;
    // A touch of width: the right channel trails by half a millisecond.
    const auto offset = static_cast<std::size_t>(sampleRate * 0.0005);
    std::vector<float> right(frames, 0.0f);
    // Starting at offset keeps the unsigned i - offset from wrapping; at 48 kHz the first 24
    // frames stay silent.
    for (std::size_t i = offset; i < frames; ++i) {
        right[i] = mono[i - offset];
    }
    audio.channels = {mono, right};
    for (auto& channel : audio.channels) {
        for (float& s : channel) {
            // Overlapping hits can sum past 1; tanh brings them back within -1 to 1.
            s = std::tanh(s);
        }
    }
    return audio;
}

} // namespace hostsim
