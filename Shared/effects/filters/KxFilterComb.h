// Comb resonator of the filter effect: a stereo pair of delay lines whose
// feedback passes a soft saturator and a one-pole low-pass near 6 kHz. With
// the delay at half a period and negative feedback it rings at the tuning
// frequency and its odd harmonics.
#pragma once

#include "KxArray.h"
#include "KxStereoLanes.h"

#include <cmath>
#include <cstdint>

class KxMemoryManager;

class KxFilterComb {
public:
    // [main thread] registered, aligned lines of n floats each, cleared
    void allocate(KxMemoryManager* manager, uint32_t n);
    // [main thread] grows the lines to n (never shrinks) and clears their whole storage
    void resizeLines(uint32_t n);
    // [main thread] one-pole coefficients for the sample rate
    void setSampleRate(float sampleRate);
    // [audio thread] one tick of the 24 ms delay glide toward the target
    void glideDelay(float ticksPerMs);
    // [audio thread] silent lines and a low-pass at rest, the delay at its target at
    // once with the glide ended; no allocation
    void startFromRest();

    // The per-sample state as locals for a run of samples, written back when the run
    // ends: an owner's sample stores could alias the members, which would then be
    // reloaded every sample. Nothing else may touch the comb while a run lasts.
    class Run {
    public:
        explicit Run(KxFilterComb& c)
            : comb(c), feedback(c.feedback), delay(heldDelay(c.delay, c.length)), k(c.k), invOnePlusK(c.invOnePlusK),
              kMinusOne(c.kMinusOne), stateL(c.stateL), stateR(c.stateR), readL(c.readL), readR(c.readR),
              yL(c.yL), yR(c.yR), write(c.write), length(c.length), left(c.lines[0].data), right(c.lines[1].data) {}
        ~Run() {
            comb.stateL = stateL;
            comb.stateR = stateR;
            comb.readL = readL;
            comb.readR = readR;
            comb.yL = yL;
            comb.yR = yR;
            comb.write = write;
        }
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;

        // [audio thread] one stereo sample; no allocation
        [[gnu::always_inline]] void process(float xL, float xR, float& outL, float& outR) {
            const KxLanes out = process(kxLanes(xL, xR));
            outL = out[0];
            outR = out[1];
        }

        // [audio thread] The same with both channels side by side (lanes 0 and 1), each
        // lane computing what its channel alone computes.
        [[gnu::always_inline]] KxLanes process(KxLanes x) {
            yR = lowpass(stateR, readR);
            const KxLanes u = x + feedback * kxLanes(yL, yR);
            const KxLanes c = u * (1.0f - 0.25f * kxLanesAbs(u));

            const uint32_t n = length;
            if (n < 2)  // the lines could not be allocated
                return KxLanes{};
            float p = static_cast<float>(write) - delay;
            if (p <= -1.0f) p += static_cast<float>(n);
            const int i0 = static_cast<int>(p);   // toward zero: -1 < p < 0 stays at cell 0
            const float frac = p - static_cast<float>(i0);
            uint32_t i1 = static_cast<uint32_t>(i0) + 1u;
            if (i1 >= n) i1 -= n;

            left[write] = c[0];
            readL = left[i0] + (left[i1] - left[i0]) * frac;
            right[write] = c[1];
            readR = right[i0] + (right[i1] - right[i0]) * frac;
            if (++write >= n) write = 0;

            yL = lowpass(stateL, readL);
            return kxLanes(yL, yR);
        }

    private:
        // The delay may still hold a value from a higher rate while the lines are
        // shorter: keep it two cells inside the line (a NaN reads no delay). Both hold
        // for the run.
        static float heldDelay(float d, uint32_t n) {
            const float maxDelay = static_cast<float>(n) - 2.0f;
            if (!(d >= 0.0f)) d = 0.0f;
            if (d > maxDelay) d = maxDelay;
            return d;
        }

        float lowpass(float& s1, float u) const {
            const float s = (u - kMinusOne * s1) * invOnePlusK;
            const float y = k * (s + s1);
            s1 = s;
            return y;
        }

        KxFilterComb& comb;
        const float feedback, delay, k, invOnePlusK, kMinusOne;
        float stateL, stateR, readL, readR, yL, yR;
        uint32_t write;
        const uint32_t length;
        float* const left;
        float* const right;
    };

    // [audio thread] one stereo sample; no allocation
    void process(float xL, float xR, float& outL, float& outR) { Run(*this).process(xL, xR, outL, outR); }

    // feedback −r; delay target and its glide, in samples
    float feedback = 0.0f;
    float target = 0.0f;
    float delay = 0.0f;
    float glideStep = 0.0f;
    float lastTarget = 0.0f;
    float ticksLeft = 0.0f;
    // bilinear one-pole low-pass: k, 1 + k, 1 / (1 + k), k − 1
    float k = 0.0f;
    float onePlusK = 1.0f;
    float invOnePlusK = 1.0f;
    float kMinusOne = -1.0f;
    // per channel: low-pass state, last value read, low-pass output
    float stateL = 0.0f, stateR = 0.0f;
    float readL = 0.0f, readR = 0.0f;
    float yL = 0.0f, yR = 0.0f;
    uint32_t write = 0;
    uint32_t length = 0;
    KxArray<float> lines[2];
};
