/*
 * Loads a whole audio file into two float arrays and renders it either frame by frame or as
 * overlapping grains. play fills the arrays and rewinds, process then advances position on each
 * call, and end marks the preview as finished. Whether process renders depends on left and length;
 * the playing flag only feeds isPlaying.
 */
#include "KxPreview.h"

#include "KxRegistry.h"

#include <cmath>
#include <new>

namespace {
const char* const kSyncedKey = "synced preview";
constexpr double kUnitFrames = 88200.0;
} // namespace

KxPreview::KxPreview()
{
    int value = 0;
    if (getkeyvalue(kSyncedKey, &value) == 1)
        synced = value == 1;
}

KxPreview::~KxPreview()
{
    setkeyvalue(kSyncedKey, synced ? 1 : 0);
}

void KxPreview::release()
{
    left.reset();
    right.reset();
}

// Reached from the audio thread, so the arrays are not freed here. Setting length to 0 is what
// keeps later process calls from reading them.
void KxPreview::end()
{
    playing.store(false, std::memory_order_relaxed);
    length = 0;
    streaming = false;
}

int KxPreview::play(const char* path)
{
    playing.store(false, std::memory_order_relaxed);
    streaming = false;
    if (!path || fileReader.openafread(path) != 1)
        return 0;
    length = fileReader.getnumsamples();
    // The old arrays go before the new ones are allocated, so two files are not held at once.
    release();
    bool loaded = false;
    if (length > 0) {
        const auto n = static_cast<std::size_t>(length);
        left.reset(new (std::nothrow) float[n]);
        right.reset(new (std::nothrow) float[n]);
        loaded = left && right && fileReader.readfloat(left.get(), right.get()) == 1;
    }
    fileReader.close();
    if (!loaded) {
        release();
        end();
        return 0;
    }
    grainStep = 1.0f;
    if (synced) {
        // setspeed overwrites speed with the fitted value, so each play starts again from 0.75
        // instead of fitting the previous result.
        speed = 0.75f;
        calcspeed();
    }
    position = 0.0f;
    playing.store(true, std::memory_order_relaxed);
    return 1;
}

void KxPreview::stop()
{
    release();
    end();
}

void KxPreview::process(float* outLeft, float* outRight, int frames)
{
    if (!left || length <= 0 || !outLeft || !outRight)
        return;
    if (synced) {
        processgrain(outLeft, outRight, frames);
        return;
    }
    for (int i = 0; i < frames; ++i) {
        // Written as a negated range test so that a NaN position also ends the preview before it
        // is cast to an index.
        if (!(position >= 0.0f && position < static_cast<float>(length))) {
            end();
            return;
        }
        const auto k = static_cast<int>(position);
        outLeft[i] = left[k];
        outRight[i] = right[k];
        position += 1.0f;
        if (position >= static_cast<float>(length)) {
            end();
            return;
        }
    }
}

// Inside a grain, frames are read at readRate; the speed comes from the jump between grains. With
// grainLength 2662 and grainStep 1.5002, position moves about 3993.5 frames for every 2662
// rendered.
void KxPreview::processgrain(float* outLeft, float* outRight, int frames)
{
    if (!left || length <= 0 || !outLeft || !outRight)
        return;
    for (int i = 0; i < frames; ++i) {
        const float at = readRate * grainPhase + position;
        if (!(at < static_cast<float>(length))) {
            end();
            return;
        }
        const auto k = static_cast<int>(at);
        float a = left[k];
        float b = right[k];
        // With phaseIncrement 1 this is the number of frames left in the grain. The fade starts
        // below 2000: at phase 1662, t is 1000 and w is 0.5. At t = 1 the blended frame lies just
        // before the next grain's start, so the change of grain is smooth.
        const float t = phaseIncrement * grainLength - grainPhase;
        if (t < crossFadeLength) {
            // The frames that lead up to the next grain's start, wrapped into the file.
            const double from = static_cast<double>((grainLength * grainStep - t) * readRate + position);
            auto j = static_cast<long long>(from) % length;
            if (j < 0)
                j += length;
            const float w = (crossFadeLength - t) / crossFadeLength;
            a = crossFadeGain * (w * left[j] + (1.0f - w) * a);
            b = crossFadeGain * (w * right[j] + (1.0f - w) * b);
        }
        outLeft[i] += a;
        outRight[i] += b;
        grainPhase += phaseIncrement;
        grainCountdown -= 1.0f;
        if (grainCountdown <= 0.0f) {
            grainCountdown = grainLength;
            position += grainLength * grainStep * readRate;
            grainPhase = 0.0f;
        }
    }
}

void KxPreview::setspeed(float v)
{
    speed = v;
    grainStep = 2.0f * v + 0.0002f;
}

// For speed 1 and 246960 frames: d = 2, t = 123480, r = 1.899 and units = 1, which gives v = 1.2.
// That is above 1, so units becomes 2 and v = 0.85. The loop ends because v falls towards 0.5 as
// units grows.
KxPreview::SpeedFit KxPreview::fitSpeed(float speed, int length)
{
    SpeedFit fit;
    const double d = speed < 0.5f ? 2.0 - 4.0 * speed : 2.0 * speed;
    fit.t = std::trunc(length / d);
    fit.r = fit.t * (1.0 / kUnitFrames) + 0.499;
    // Without integer casts: a speed just under one half makes r larger than any int.
    fit.units = fit.r >= 1.0 ? std::trunc(fit.r) : 0.5;
    auto fitted = [&] { return static_cast<float>(length * 0.25 / std::trunc(kUnitFrames * fit.units) + 0.5); };
    fit.v = fitted();
    while (fit.v > 1.0f) {
        fit.units += 1.0;
        fit.v = fitted();
    }
    return fit;
}

void KxPreview::calcspeed()
{
    setspeed(fitSpeed(speed, length).v);
}

void KxPreview::stream() {}
