// One zone of a zone lane: a closed span of sequencer steps lo..hi within 0..127,
// plus the listener interface that hears about span changes.
#pragma once

#include <vector>

#include "KxChunkableClass.h"

class KxZone;

class KxZoneListener {
public:
    virtual ~KxZoneListener() = default;
    virtual void zoneChanged(KxZone* zone) = 0;
};

// Keeps the listeners of a zone in order of registration (duplicates allowed).
class KxZoneInformer {
public:
    virtual ~KxZoneInformer() = default;
    virtual void addZoneListener(KxZoneListener* listener);
    virtual void removeZoneListener(KxZoneListener* listener);
    virtual bool hasZoneListener(const KxZoneListener* listener) const;

    std::vector<KxZoneListener*> listeners;

protected:
    void informListeners(KxZone* zone);
};

class KxZone : public KxChunkableClass, public KxZoneInformer {
public:
    static constexpr int kFirstStep = 0;
    static constexpr int kLastStep = 127;

    KxZone() = default;
    ~KxZone() override = default;

    // [main thread] Record: version 0, lo, hi. read returns 1, 3 when the chunk runs
    // out, 4 for a version other than 0.
    int read(KxChunk& chunk, bool skip) override;
    void write(KxChunk& chunk) override;

    // [main thread] Setters store (kept inside steps 0..127) and notify the listeners.
    virtual void setHiLoKey(int lo, int hi);
    virtual void setHi(int hi);
    virtual void setLo(int lo);
    virtual int getType() const { return 0; }
    virtual void setType(int, bool) {}

    static int clampStep(int step);

    int lo = 0;
    int hi = 0;
    bool busy = false;
    bool removed = false;
};
