// Double-precision two-pole state-variable filter that the reverb, the tonal
// delay and the crusher embed as a tone control. Its owner runs step() inline
// in its sample loop and writes the frequency coefficient f directly.
#pragma once

#include "KxShared.h"

class KxMemoryManager;

class KxBsmallfilter {
public:
    enum Output { lowOutput, highOutput };

    // [main thread] Registers the three states with the memory manager (when
    // one is given) so that a memory reset clears them.
    KxBsmallfilter(KxMemoryManager* manager, double damping, Output tap);
    // [main thread] Removes the three registry entries.
    ~KxBsmallfilter();
    KxBsmallfilter(const KxBsmallfilter&) = delete;
    KxBsmallfilter& operator=(const KxBsmallfilter&) = delete;

    // [audio thread] One sample; returns the state the output designates.
    double step(double x) {
        high = x - (q * band + low);
        band = band + f * high;
        low = low + f * band;
        return *output;
    }

    // [audio thread] The owners' reset: the states and the coefficient.
    void clear() {
        low = 0.0;
        high = 0.0;
        band = 0.0;
        f = 0.0;
    }

    double low = 0.0;
    double high = 0.0;
    double band = 0.0;
    KxShared<double> f = 0.0;  // set by the owner's parameter intake, on any thread
    double q;
    double* output;
    KxMemoryManager* memoryManager;
};
