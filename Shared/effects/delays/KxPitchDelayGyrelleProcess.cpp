// The audio path of the pitch delay: filter the new input, run the two read heads per
// side over the four-beat lines with the limiter, fades, feedback and gate, then mix.
#include "KxPitchDelayGyrelle.h"

#include "KxFinite.h"
#include "KxSystemInfo.h"
#include "KxTruncate.h"

#include <algorithm>
#include <cmath>

namespace {

// Above this head speed the feedback gives way, so that repeats climbing an octave each
// time do not pile up.
constexpr double kFeedbackEase = 0.85;
constexpr int32_t kGateRamp = 64;

// The line read at a fractional position, wrapped once into the line.
inline float tap(const float* line, double position, int32_t length) {
    const double n = static_cast<double>(length);
    if (position < 0.0) position += n;
    if (position >= n) position -= n;
    if (!(position >= 0.0 && position < n)) position = 0.0;
    const int32_t j = static_cast<int32_t>(position);
    const int32_t next = j + 1 >= length ? 0 : j + 1;
    return line[j] + (line[next] - line[j]) * static_cast<float>(position - static_cast<double>(j));
}

// A fast peak limiter: the envelope follows the level and divides it down above 1.
inline float limit(float wet, double& envelope, double attack, double release) {
    const double e = std::fabs(static_cast<double>(wet));
    const double c = envelope >= e ? release : attack;
    envelope = (envelope - e) * c + e;
    return envelope > 1.0 ? static_cast<float>(wet / envelope) : wet;
}

} // namespace

void KxPitchDelayGyrelle::blockprocess(float* left, float* right, int n) {
    for (int done = 0; done < n;) {
        const int m = std::min(n - done, blockCapacity);
        run(left + done, right + done, m);
        done += m;
    }
}

void KxPitchDelayGyrelle::run(float* left, float* right, int n) {
    const int32_t length = lineLength;
    const auto need = static_cast<std::size_t>(length) + 1;
    if (n < 1 || !blockLeft || !blockRight || !lineLeft.data || !lineRight.data || lineLeft.size < need ||
        lineRight.size < need)
        return;
    // A sample that is no number would circulate in the lines and the filter for good.
    for (int i = 0; i < n; ++i) {
        left[i] = kxFiniteOrZero(left[i]);
        right[i] = kxFiniteOrZero(right[i]);
        blockLeft[i] = left[i];
        blockRight[i] = right[i];
    }
    const int type = filterType;
    const double speed = pitchSpeed(type, boundedValue(3, values[3]));
    if (type >= 1 && type < kFilterTypes)
        filter.blockprocessWet(blockLeft, blockRight, n, filterMode, cutoffValue(type), resonanceForType(type));

    const int gate = gateMode;
    int32_t gateLength = 0, period = 0;
    if (gate > 0) {
        const float divisor = gate <= 3 ? 1.0f : (gate <= 6 ? 2.0f : 4.0f);
        gateLength = kxTruncate<int32_t>(static_cast<float>(systemInfo->samplesPerBeat) / divisor);
        const int kind = (gate - 1) % 3;
        period = kind == 1 ? 4 * gateLength : (kind == 2 ? 2 * gateLength : gateLength);
    }
    const double ease = speed > kFeedbackEase ? 1.5 * speed - 1.275 : 0.0;
    // A time longer than a line that has just shrunk reads the whole line.
    const double delayL = std::min(leftDelay, static_cast<float>(length));
    const double delayR = std::min(rightDelay, static_cast<float>(length));
    float* lineL = lineLeft.data;
    float* lineR = lineRight.data;
    int32_t w = writePosition % length;

    for (int i = 0; i < n; ++i) {
        const double at = static_cast<double>(w);
        const float weight0 = window.valueAt(phase[0]);
        const float weight1 = window.valueAt(phase[1]);
        float wetL = tap(lineL, at - delayL + phase[0], length) * weight0 + tap(lineL, at - delayL + phase[1], length) * weight1;
        float wetR = tap(lineR, at - delayR + phase[0], length) * weight0 + tap(lineR, at - delayR + phase[1], length) * weight1;
        wetL = limit(wetL, leftEnvelope, leftAttack, leftRelease);
        wetR = limit(wetR, rightEnvelope, rightAttack, rightRelease);

        feedback.current += feedback.step;
        leftFade.current += leftFade.step;
        rightFade.current += rightFade.step;

        float gain = 1.0f;
        if (gate > 0) {
            const int32_t old = gateCounter;
            gateCounter = old + 1;
            if (old < gateLength - kGateRamp) {
                gain *= gateFadeIn;
                gateFadeIn = std::min(gateFadeIn + 1.0f / kGateRamp, 1.0f);
            } else {
                const float x = gateCounter < gateLength
                                    ? (1.0f - static_cast<float>(gateCounter - (gateLength - kGateRamp)) / kGateRamp) * gateFadeIn
                                    : 0.0f;
                gain *= x;
                if (old >= period) {
                    gateCounter = 0;
                    gateFadeIn = 0.0f;
                }
            }
        }

        wetL = static_cast<float>(wetL * leftFade.current);
        wetR = static_cast<float>(wetR * rightFade.current);
        const float fb = static_cast<float>(feedback.current - ease);
        const float inL = wetL * fb + blockLeft[i] * gain;
        const float inR = wetR * fb + blockRight[i] * gain;
        lineL[w] = inL;
        lineR[w] = inR;
        blockLeft[i] = gate > 0 ? inL : wetL;
        blockRight[i] = gate > 0 ? inR : wetR;

        if (++w >= length) w = 0;
        for (double& p : phase) {
            p += speed;
            if (p < 0.0) p += kHeadSpan;
            else if (p >= kHeadSpan) p -= kHeadSpan;
        }
    }
    writePosition = w;
    mixer.doMix(left, right, blockLeft, blockRight, static_cast<unsigned>(n));
}
