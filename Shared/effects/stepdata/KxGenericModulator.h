// Modulators that drive an animated view: each tick hands out an increment, a
// trigger starts a new random course. The run modulator moves at a fixed rate.
#pragma once

class KxGenericModulator {
public:
    virtual ~KxGenericModulator() = default;
    // [main thread] The increment for this tick.
    virtual float tick() = 0;
    // [main thread] Starts a new course.
    virtual void trigger() = 0;
};

class KxRunModulator : public KxGenericModulator {
public:
    explicit KxRunModulator(float rate = 0.0f) : rate(rate) {}
    // [main thread] The rate itself, as a remote parameter hands out its value.
    float tick() override { return rate; }
    // [main thread] A fixed rate has no course to start.
    void trigger() override {}

    float rate;
};
