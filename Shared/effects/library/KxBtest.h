// An empty effect with three unnamed parameters: it keeps the values it is sent and
// leaves the audio alone, for places that need an effect object and no sound.
#pragma once

#include "KxEffect.h"

class KxBtest : public KxEffect {
public:
    // [main thread] The pointer is not kept.
    KxBtest(int id, float* ignored, KxSystemInfo& info);
    ~KxBtest() override;

    void setParameter(unsigned index, float value) override;  // [any thread] stores only
    void setAttribute(int attribute, int value) override;     // does nothing
    void reset() override;                                    // does nothing
};
