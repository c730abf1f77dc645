// An attack-decay envelope run once per control tick on a trigger value: a new
// positive trigger attacks from the present level to 1 and decays back to 0; a
// trigger of 0 releases. It shapes the filter lane's cut-off and each stutter
// repeat, which differ only in how fast a release falls.
#pragma once

struct KxAttackDecayEnvelope {
    static constexpr float kAttack = 1.0f;
    static constexpr float kDecay = 3.0f;
    static constexpr float kEnded = 4.0f;
    static constexpr float kRelease = 5.0f;
    static constexpr float kSilent = 6.0f;

    enum class Release {
        OverDecay, // falls to 0 over the decay time
        AtOnce,    // reaches 0 at the next tick
    };

    // [audio thread] One tick. t = ticks per millisecond; times in milliseconds.
    void run(float trigger, float ticksPerMs, float attackMs, float decayMs, Release release);

    float level = 0.0f;
    float counter = 0.0f; // ticks counted, or the release step
    float state = 0.0f;
    float triggerPrevious = 0.0f;

private:
    void startRelease(float ticksPerMs, float decayMs, Release release);
};
