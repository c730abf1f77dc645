// A loudness maximiser of the library: a peak follower with a linear release of one
// eighth of a beat up to one beat drives a gain curve that lifts quiet material (up to
// +30 dB below -40 dBFS) and brings peaks to full scale; "max" blends from unity gain to
// the full curve. Both channels take the gain of the left channel's peak. The owner
// calls update() after a tempo or sample-rate change.
#pragma once

#include "KxEffect.h"

class KxMaxim : public KxEffect {
public:
    // [main thread]
    KxMaxim(long id, KxSystemInfo& info, KxPowerSyncList* syncLists);
    ~KxMaxim() override;

    void blockprocess(float* left, float* right, int frames) override;  // [audio thread] no allocation
    void setParameter(unsigned index, float value) override;            // [any thread]

    // [main thread] The release unit from the context's tempo and rate, then both
    // values applied again.
    void update(bool);

    // The gain curve at a peak level (linear): 31.62 up to -40 dBFS, 1.0 at 0 dBFS.
    static double curve(float peak, float limit = 2.0f);
    // The curve's two steps: the level's place on the curve, 1 (up to -40 dBFS) to 4
    // (+60 dBFS and above), and the curve at that place.
    static float curvePlace(float peak);
    static double curveAt(float place, float limit = 2.0f);

    KxShared<float> release = 0.0f;  // "rel"
    KxShared<float> amount = 0.6699f;  // "max"
    float unity = 1.0f;
    // One eighth of a beat in milliseconds.
    KxShared<float> base = 0.0f;
    float peak = 0.0f;
    float decay = 0.0f;
    KxShared<float> decayFactor = 0.0f;
    float curveLimit = 2.0f;

private:
    // The last peak and curve place with the curve value they gave: a held or silent
    // peak, or one within the same place, costs no logarithm or exponential.
    float lastPeak_ = -1.0f;
    float lastPlace_ = -1.0f;
    float lastCurve_ = 0.0f;
    float lastLimit_ = 2.0f;
};
