// The state-variable low-pass with damping 0.73 through which the Loop and the
// tape stop darken their playback: the slower the playback, the lower the cutoff.
#pragma once

struct KxDampedLowpass {
    float high = 0.0f;
    float band = 0.0f;
    float low = 0.0f;

    // [audio thread] One sample with coefficient f (0.1 .. 1); returns the low-pass output.
    float process(float x, float f) {
        high = x - low - 0.73f * band;
        band = band + f * high;
        low = low + f * band;
        return low;
    }
    void clear() { high = band = low = 0.0f; }
};
