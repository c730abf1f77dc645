// Mixes a block of dry stereo audio with a block of processed (wet) stereo audio in
// place, through four gains that follow one amount by one of eight mixing laws and
// glide linearly over 32 samples. An amount that arrives while a mix runs is parked
// and taken over by the next mix that finds no glide running, so a control thread and
// the audio thread share the mixer without a lock. No allocation.
#pragma once

#include <atomic>
#include <cstdint>

class KxDryWetMixer {
public:
    enum Gain { kDryLeft, kDryRight, kWetLeft, kWetRight };
    static constexpr float kNoPending = -1.0f;

    // A new mixer (law 0 at amount 1) passes the wet signal only, without a glide.
    KxDryWetMixer();
    KxDryWetMixer(const KxDryWetMixer&) = delete;
    KxDryWetMixer& operator=(const KxDryWetMixer&) = delete;

    // [any thread] No allocation, no wait. A new amount (held to 0..1, NaN as 0): the
    // targets of the mode's law and a 32-sample glide towards them when they changed.
    // While a mix runs the amount is parked for the next mix.
    void setdrywet(float amount);
    // [audio thread] No allocation, no lock. left/right = dry x dry gain + wet x wet gain;
    // the wet buffers are scratch (they hold wet x wet gain afterwards, except in the
    // plain copy of the fully wet common laws).
    void doMix(float* left, float* right, float* wetLeft, float* wetRight, unsigned int n);

    // The law (0..7; above 7 an amount leaves the targets) and the dry-only switch are
    // set by the owner, never during a mix.
    uint32_t mode = 0;
    // The amount last applied.
    float amount = 1.0f;
    float dryOnly = 0.0f;
    // An amount parked while a mix ran; kNoPending when none.
    std::atomic<float> pendingAmount{kNoPending};
    uint32_t rampCounter = 0;
    uint32_t rampLength = 32;
    float target[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    float current[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    // Raised by doMix for the length of a mix, and by setdrywet while it writes the
    // targets: whoever finds it raised keeps off the targets and the glide.
    std::atomic<uint8_t> busy{0};

private:
    // A new amount taken over: the law's targets, and a glide when they changed. Only
    // by whoever holds the busy flag.
    void apply(float amount);
    // Mixes; answers whether the glide ran or a parked amount was taken.
    bool mix(float* left, float* right, float* wetLeft, float* wetRight, unsigned int n);
    // The amount with the law and the dry-only switch it was applied under; kUnsettled
    // for a law above 7.
    std::uint64_t settledKey(float amount) const;
    // Records whether the mixer rests on the amount last applied (no glide, targets in
    // force). Only by whoever holds the busy flag.
    void noteSettled();
    static constexpr std::uint64_t kUnsettled = 0;
    // The raw amount apply last took.
    float appliedAmount_ = 1.0f;
    // The key of the amount the mixer rests on with nothing parked, or kUnsettled.
    std::atomic<std::uint64_t> settledOn_{kUnsettled};
    void scaleAndAdd(float* left, float* right, float* wetLeft, float* wetRight, unsigned int n) const;
};
