// Sample-and-hold clock of the filter effect's decimator types: a phase that
// runs from 0 to 16 and takes a new value each time its whole part changes,
// so an increment of 2F / sample rate takes 2F values per second.
#pragma once

struct KxSampleHold {
    // [audio thread] advances one sample; true when a new value is to be taken
    bool advance() {
        phase += increment;
        if (!(phase < 16.0f)) phase = 0.0f;   // the fraction is dropped; NaN restarts too
        const int whole = static_cast<int>(phase);
        if (whole == lastWhole) return false;
        lastWhole = whole;
        return true;
    }

    // [audio thread] the phase back to its start; the increment is kept
    void restart() {
        phase = 0.0f;
        lastWhole = 0;
    }

    float phase = 0.0f;
    float increment = 0.0f;
    int lastWhole = 0;
};
