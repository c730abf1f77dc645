// One voice of the slice sampler: reads a slice of a slot's audio at a speed and
// pitch (linear interpolation), with an attack, hold and release envelope, a
// 40-sample fade at the slice's end (its start when playing in reverse) and a
// 40-sample fade at the end of its duration.
#pragma once

#include <cstdint>

class KxSystemInfo;

class KxSliceSampleReader {
public:
    // [audio thread] No allocation. Starts the slice of length source samples at
    // left and right (each readable up to length - 1); attack, release and hold are
    // fractions 0..1 of the duration; rate is the file's rate / 44100. Pitch is in
    // semitones, held within -128..128. Returns the release length in samples.
    uint64_t start(float pitch, float attack, float release, float gain, float hold, bool reverse,
                   const float* left, const float* right, uint64_t length, const KxSystemInfo& context, float rate);
    // [audio thread] Fades out within 40 samples.
    void softQuit();
    // [audio thread] No allocation. Adds n samples to the outputs; false when the
    // voice ended during the block.
    bool process(float* outLeft, float* outRight, int n);

    // Source samples per output sample at pitch p for a file rate over the host's.
    static float pitchRatio(float pitch, const KxSystemInfo& context);

    const float* left = nullptr;
    const float* right = nullptr;
    double position = 0.0;
    float increment = 1.0f;
    float attackStep = 0.0f;
    float releaseStep = 0.0f;
    float gain = 1.0f;
    float level = 0.0f;
    uint32_t state = 3;
    uint64_t holdCount = 0;
    uint64_t remaining = 0;
    uint64_t length = 0;
    uint64_t sliceIndex = 0;
    bool active = false;

private:
    bool end();
};
