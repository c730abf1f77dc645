/*
 * Plays one voice over a slice of stereo audio and mixes it into the caller's buffers. start turns
 * the duration and the envelope fractions into per-sample steps and counts, and process consumes
 * them, moving state from 0 (attack) through 1 (hold) to 2 (release). A voice ends when its read
 * position leaves the slice, its duration runs out or its release reaches zero. softQuit jumps
 * straight to the release from whatever level was reached.
 */
#include "KxSliceSampleReader.h"

#include "KxSystemInfo.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kFade = 0.025f; // one 40th per sample

} // namespace

float KxSliceSampleReader::pitchRatio(float pitch, const KxSystemInfo& context)
{
    // Within the table: -128 <= p < 128 (and no NaN).
    const float p = pitch >= -128.0f ? std::min(pitch, 127.99f) : -128.0f;
    // Pitch 0.5 gives q = 128.5, so entry 128 plus half its difference; a NaN pitch fails the
    // comparison above and counts as -128.
    const float q = p + 128.0f;
    const int n = std::clamp(static_cast<int>(q), 0, KxSystemInfo::kSemitoneTableSize - 2);
    const float f = q - static_cast<float>(n);
    const KxSemitoneEntry& entry = context.semitoneTable[n];
    return entry.ratio + f * entry.difference;
}

uint64_t KxSliceSampleReader::start(float pitch, float attack, float release, float gainValue, float hold,
                                    bool reverse, const float* l, const float* r, uint64_t sourceLength,
                                    const KxSystemInfo& context, float rate)
{
    const float speed = rate / context.rateFactor;
    increment = pitchRatio(pitch, context) * speed;
    length = sourceLength;
    // The pitch does not shorten the duration: a raised voice ends when its read
    // position leaves the slice.
    const double duration = speed > 0.0f ? static_cast<double>(sourceLength) / speed : 0.0;
    // At least 1, so the decrement in process cannot wrap; the upper cap keeps the conversion
    // within 64 bits.
    remaining = duration >= 1.0 ? static_cast<uint64_t>(std::min(duration, 9.0e18)) : 1;
    if (reverse) {
        increment = -increment;
        position = static_cast<double>(sourceLength) - 1.0;
    } else {
        position = 0.0;
    }
    left = l;
    right = r;
    gain = gainValue;
    active = true;

    // Short durations make these lengths negative; they are held at their floor.
    const auto rem = static_cast<double>(remaining);
    // With remaining 1000 and attack, hold and release at 0.5, 0.5 and 1, the attack takes 500
    // samples, the hold 231 and the release 268.
    const double attackLength = (rem - 80.0) * static_cast<double>(attack) + 40.0;
    const float la = static_cast<float>(std::max(attackLength, 1.0));
    attackStep = 1.0f / la;
    const double laWhole = std::floor(static_cast<double>(la));
    const double held = std::max((rem - laWhole - 40.0) * static_cast<double>(hold), 0.0);
    holdCount = static_cast<uint64_t>(held) + 1;
    const double releaseLength = (rem - laWhole - static_cast<double>(holdCount) - 1.0) * static_cast<double>(release);
    uint64_t lr = releaseLength >= 1.0 ? static_cast<uint64_t>(releaseLength) : 0;
    if (lr == 0)
        lr = 40;
    releaseStep = -1.0f / static_cast<float>(lr);
    level = 0.0f;
    state = 0;
    return lr;
}

void KxSliceSampleReader::softQuit()
{
    state = 2;
    // A fortieth of the current level per sample: from 0.8 the step is -0.02, so any starting
    // level takes about 40 samples.
    releaseStep = level * -kFade;
}

bool KxSliceSampleReader::end()
{
    active = false;
    return false;
}

bool KxSliceSampleReader::process(float* outLeft, float* outRight, int n)
{
    if (n < 1)
        return true;
    if (!active || length == 0 || left == nullptr || right == nullptr)
        return end();
    float g = level * gain;
    const double fadeFrom = static_cast<double>(length) - 40.0;
    for (int t = 0; t < n; ++t) {
        const auto p = static_cast<float>(position);
        // Single precision rounds up near the end of long slices: never past the last sample.
        const uint64_t i = std::min(static_cast<uint64_t>(p), length - 1);
        const float f = p - static_cast<float>(i);
        // The last sample interpolates towards the slice's first one, which keeps the read inside
        // the arrays.
        const uint64_t next = i + 1 < length ? i + 1 : 0;
        const float sL = left[i] + (left[next] - left[i]) * f;
        const float sR = right[i] + (right[next] - right[i]) * f;
        float fade = 1.0f;
        // In a slice of 1000, position 980 gives 0.5. Reverse playback starts at 999 with 0.025
        // and so fades in.
        if (position > fadeFrom)
            fade = 1.0f - kFade * static_cast<float>(std::floor(position) - fadeFrom);
        float a = fade * g;
        if (remaining < 41)
            a *= kFade * static_cast<float>(remaining);
        outLeft[t] += sL * a;
        outRight[t] += sR * a;

        position += static_cast<double>(increment);
        if (position >= static_cast<double>(length) || position < 0.0)
            return end();
        // Tested after the sample is written, so a voice with remaining 1 still outputs once.
        if (--remaining == 0)
            return end();
        switch (state) {
        case 2:
            level += releaseStep;
            if (level <= 0.0f) {
                level = 0.0f;
                state = 3;
                return end();
            }
            g = level * gain;
            break;
        case 1:
            // start adds 1 to the hold, so this count never begins at zero and cannot wrap.
            if (--holdCount == 0)
                state = 2;
            break;
        case 0:
            level += attackStep;
            if (level >= 1.0f) {
                level = 1.0f;
                state = 1;
            }
            g = level * gain;
            break;
        default:
            return end();
        }
    }
    return true;
}
