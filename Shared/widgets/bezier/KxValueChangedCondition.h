// A redraw condition that watches a value somebody else owns and answers true
// once for every change it sees. The bezier views watch their shared change
// counter with it, so that an edit in one view redraws all of them.
#pragma once

#include "KxCondition.h"

template <typename T>
class KxValueChangedCondition : public KxCondition {
public:
    explicit KxValueChangedCondition(const T* watched = nullptr) : watched(watched) {}

    // [main thread] True once per change of the watched value; false without one.
    bool isTrue() override {
        if (watched == nullptr || *watched == lastSeen) return false;
        lastSeen = *watched;
        return true;
    }
    // [main thread] Forgets what was seen; a value of -1 still looks unchanged.
    void forceUpdate() override { lastSeen = static_cast<T>(-1); }
    bool isNonZero() override { return lastSeen != static_cast<T>(0); }

    const T* watched;
    T lastSeen = static_cast<T>(-1);
};
