// The gate of the buffer effects: they react only to a change of the gate value.
// A change to 0 stops the effect, a change to any other value captures or
// re-triggers it; the engine alternates 1 and 2 so that every new zone re-triggers.
#pragma once

enum class KxGateChange { none, close, open };

struct KxGate {
    float last = 0.0f;  // last gate value the effect saw

    // [audio thread] Records g and tells what the effect must do about it.
    KxGateChange change(float g) {
        if (g == last) return KxGateChange::none;
        last = g;
        return g == 0.0f ? KxGateChange::close : KxGateChange::open;
    }
};
