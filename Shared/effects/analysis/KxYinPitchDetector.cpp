/*
 * Tracks the period of a signal from its upward zero crossings, one sample at a time. A sample
 * goes into a ring a tenth of a second long and is compared with the signal that followed earlier
 * crossings, with one running difference sum per slot. A new crossing that comes long enough after
 * the reference scores those sums, may publish a period to the context, and then becomes the
 * reference itself. Until init or alloc has built the ring for a context, process only returns the
 * stored period.
 */
#include "KxYinPitchDetector.h"

#include "KxSystemInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr float kSilenceGate = 0.98f;
// Looser than kNewThreshold, so a period already found survives a score of, say, 0.06 that would
// not be enough to adopt a new one.
constexpr float kKeepThreshold = 0.075f;
constexpr float kNewThreshold = 0.05f;
constexpr uint32_t kShortestWindow = 33;
constexpr float kBlocked = 1000.0f;

} // namespace

KxYinPitchDetector::~KxYinPitchDetector() { release(); }

void KxYinPitchDetector::release() {
    delete[] ring;
    ring = nullptr;
    N = 0;
}

void KxYinPitchDetector::init(KxSystemInfo* info) {
    context = info;
    if (context) alloc();
    reset();
}

void KxYinPitchDetector::alloc() {
    if (!context) return;
    // This leaves ring null and N at 0, so if the allocation below throws, process finds no ring
    // and does nothing.
    release();
    const auto length = static_cast<uint32_t>(static_cast<double>(context->sampleRate) * 0.1);
    ring = new float[length + 1];
    std::fill(ring, ring + length, 0.0f);
    // The guard repeats the last sample once it is written.
    ring[length] = 0.0f;
    N = length;
    // A shorter ring must not leave the write or a crossing outside it.
    if (writePosition >= N) writePosition = 0;
    for (int32_t& p : crossingPosition)
        if (p >= static_cast<int32_t>(N)) p = -1;
}

void KxYinPitchDetector::reset() {
    for (int k = 0; k < kSlots; ++k) {
        crossingPosition[k] = -1;
        crossingFraction[k] = 0.0f;
        level[k] = 0.0f;
    }
    previousSample = 0.0f;
    period = 0.0f;
    newestSlot = referenceSlot = writePosition = 0;
    samplesSinceReference = samplesSinceNewest = 0;
}

uint32_t KxYinPitchDetector::lagBetween(uint32_t a, uint32_t b) const {
    // The shorter way round the ring: with N = 4410, positions 100 and 4300 are 4200 apart
    // directly but 210 across the wrap. Both slots must hold a crossing.
    const uint32_t d = static_cast<uint32_t>(std::abs(crossingPosition[a] - crossingPosition[b]));
    return std::min(d, N - d);
}

float KxYinPitchDetector::process(const float* samples, unsigned int count) {
    if (!ring || N < 2) return period;
    for (unsigned int n = 0; n < count; ++n) {
        const float x = samples[n];
        ring[writePosition] = x;
        level[newestSlot] += std::fabs(x);

        for (uint32_t k = 0; k < kSlots; ++k) {
            // The sample this crossing referred to has just been overwritten, so the slot expires.
            if (crossingPosition[k] == static_cast<int32_t>(writePosition)) {
                crossingPosition[k] = -1;
            } else if (crossingPosition[k] >= 0 && k != newestSlot) {
                const uint32_t p = (static_cast<uint32_t>(crossingPosition[k]) + samplesSinceReference) % N;
                const float y = ring[p] + (ring[p + 1] - ring[p]) * crossingFraction[k];
                differenceSum[k] += std::fabs(x - y);
            }
        }
        ++samplesSinceNewest;

        if (previousSample < 0.0f && x >= 0.0f) {
            if (level[0] < kSilenceGate && samplesSinceReference >= kShortestWindow) {
                int best = -1;
                float bestValue = kNewThreshold;
                bool keep = false;
                const float perSample = 1.0f / static_cast<float>(samplesSinceReference);
                for (uint32_t k = 0; k < kSlots; ++k) {
                    if (k == referenceSlot || crossingPosition[k] < 0 || level[k] >= kSilenceGate) break;
                    // Mean difference per sample, scaled by the level: a sum of 6 over 300 samples
                    // at level 0.7 scores 0.014.
                    const float value = std::fabs(differenceSum[k]) * level[k] * perSample;
                    if (value < kKeepThreshold) {
                        const uint32_t lag = lagBetween(referenceSlot, k);
                        if (std::fabs(static_cast<float>(lag) - period) < 4.0f) {
                            keep = true;
                            break;
                        }
                        if (value < bestValue) {
                            bestValue = value;
                            best = static_cast<int>(k);
                        }
                    }
                }
                if (!keep && best >= 0) {
                    const uint32_t lag = lagBetween(referenceSlot, static_cast<uint32_t>(best));
                    if (lag >= kShortestPeriod) {
                        // The fractions refine the whole-sample lag: 210 + (0.25 - 0.75) gives
                        // 209.5.
                        period = static_cast<float>(lag) + (crossingFraction[referenceSlot] - crossingFraction[best]);
                        context->pitchPeriod = period;
                        context->pitchQuality = bestValue;
                    }
                }
            }
            // Close the newest period: one minus its mean magnitude.
            level[newestSlot] = 1.0f - level[newestSlot] / static_cast<float>(samplesSinceNewest);
            const uint32_t before = newestSlot;
            newestSlot = (newestSlot + 1) % kSlots;
            samplesSinceNewest = 0;
            crossingPosition[newestSlot] = static_cast<int32_t>(writePosition == 0 ? N - 1 : writePosition - 1);
            level[newestSlot] = 0.0f;
            if (samplesSinceReference < kShortestWindow) {
                // A slot opened too soon after the reference starts with a large sum, so that it
                // scores badly until the next reference clears the sums.
                differenceSum[newestSlot] = kBlocked;
                differenceSum[before] = kBlocked;
            } else {
                std::fill(differenceSum, differenceSum + kSlots, 0.0f);
                samplesSinceReference = 0;
                referenceSlot = newestSlot;
            }
            // previousSample is negative and x is not, so the divisor is above zero. A step from
            // -0.1 to 0.3 puts the crossing 0.25 of a sample after the stored position.
            crossingFraction[newestSlot] = std::fabs(previousSample / (x - previousSample));
        }
        ++samplesSinceReference;
        if (++writePosition >= N) {
            ring[N] = x;
            writePosition = 0;
        }
        previousSample = x;
    }
    return period;
}
