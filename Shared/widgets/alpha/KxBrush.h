// The dots of the animated brush view: a brush is a position in the unit
// square pushed along each axis by the modulators of that axis, and the
// modulator that a random event can send off at a new rate and direction.
#pragma once

#include "CGeometry.h"
#include "KxGenericModulator.h"

#include <memory>
#include <vector>

// [main thread] A draw of the library's shared generator taken as 0 .. 1.
inline float kxUnitDraw(int d) { return static_cast<float>(d) * 2.3283064e-10f + 0.5f; }

// A run modulator whose trigger draws a new rate of 0.001 .. 0.01 in
// magnitude, moving backwards now and then.
class KxRunModulator2 : public KxGenericModulator {
public:
    explicit KxRunModulator2(float rate = 0.0f) : rate(rate) {}
    // [main thread] The rate itself.
    float tick() override { return rate; }
    // [main thread] Two draws of the shared generator: the rate's change,
    // then its direction.
    void trigger() override;

    float rate;
};

class KxBrush {
public:
    KxBrush() = default;
    virtual ~KxBrush() = default;
    KxBrush(const KxBrush&) = delete;
    KxBrush& operator=(const KxBrush&) = delete;

    // [main thread] Moves by the sum of each axis's modulators, kept in 0 .. 1.
    virtual void tick();

    float x = 0.0f;
    std::vector<std::unique_ptr<KxGenericModulator>> xModulators;
    float y = 0.0f; // 0 is the picture's first row
    std::vector<std::unique_ptr<KxGenericModulator>> yModulators;
    CColor color{0, 0, 0, 0}; // only red, green and blue are stamped
};
