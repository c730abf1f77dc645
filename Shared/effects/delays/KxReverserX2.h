// The library's second reverser: the Reverse lane's engine with the library's own
// rules. It records without pause into a four-beat ring and, once triggered, lets the
// first segment pass silently while the ring fills; from then on each segment plays
// the preceding segment of input backwards at a constant lag, faded at both ends and
// decaying afresh in every segment. A trigger while it plays changes nothing.
#pragma once

#include "KxReverserX.h"

class KxReverserX2 : public KxReverserX {
public:
    // [main thread] Allocates its rings and registers for tempo news.
    KxReverserX2(int id, KxSystemInfo& info, KxPowerSyncList* syncLists);

    void onBPMChange() override;                                        // [audio thread] may grow the rings
    void blockprocess(float* left, float* right, int frames) override;  // [audio thread] no allocation

    // [audio thread] Starts playing unless it plays already; returns 1.
    int internalprepare() override;

    // The segment under way is the silent first one after the trigger.
    bool firstSegment = true;
};
