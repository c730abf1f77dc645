// The zone handler of a sequencer lane: besides the zone list it keeps per-step
// tables that the audio thread reads without a lock (which zone covers a step, and
// the spans of the zones), rebuilt on the editor's side after every change.
//
// The step table names each zone by a number that the engine takes as the zone's
// identity: a step whose number changes starts a new zone. A loaded lane numbers its
// zones 1..n in list order; an edit leaves every zone whose first and last step it
// kept with the number it had, and gives a new or changed zone a number that neither
// the table before nor the new one uses.
#pragma once

#include <atomic>
#include <cstddef>

#include "KxZone.h"
#include "KxZoneHandler.h"

class KxFloatZoneHandler;

// A zone that rebuilds its handler's tables whenever its span changes.
class KxFloatZone : public KxZone {
public:
    explicit KxFloatZone(KxFloatZoneHandler* owner) : owner(owner) {}
    void setHiLoKey(int lo, int hi) override;
    void setHi(int hi) override;
    void setLo(int lo) override;

    KxFloatZoneHandler* owner;
};

class KxFloatZoneHandler : public KxZoneHandler {
public:
    static constexpr unsigned long kSteps = 128;

    KxFloatZoneHandler(KxSystemInfo* systemInfo, unsigned long initLayer, bool noInitModule);

    // [main thread] As the base, then the tables are rebuilt.
    bool addZone(KxZone* zone) override;
    void remZone(KxZone* zone) override;
    void clearZones(bool deferred) override;
    KxZone* createZone(int type) override;
    bool getViewOffset(int v) const override { return viewOffset == v; }
    int getStateOffset() const override { return stateOffset < 0 ? 0 : stateOffset; }
    void setStateOffset(int offset) override { stateOffset = offset; }
    // [any thread] The 1-based zone number covering the step, 0 for none.
    unsigned long getZoneIdxForKey(unsigned long step) const override;

    // [main thread] Rebuilds the per-step tables from the whole zone list, numbering
    // its zones as an edit does; inside a change, only once that change ends.
    void update();
    // [main thread] See KxZoneHandler: the tables are published once, at the end.
    void changeBegins() override;
    void changeEnds(Change change) override;
    // Rebuilds of any lane's tables, counted after each: a reader that finds the same
    // count as before may keep what it read then.
    // Read at every control tick: hidden, the module reaches it without a table between.
    [[gnu::visibility("hidden")]] static inline std::atomic<unsigned> tableRebuilds{0};

    // [audio thread] Lock-free, allocation-free reads of the tables (0 out of range).
    float stepZoneAt(unsigned long step) const
    {
        return step < kSteps ? stepZone[step].load(std::memory_order_relaxed) : 0.0f;
    }
    float zoneLoAt(unsigned long i) const;
    float zoneHiAt(unsigned long i) const;

    // Read by the audio thread while the editor rebuilds them: every entry is an
    // atomic float, so a reader sees each entry either old or new, never torn.
    std::atomic<float> zoneLo[kSteps] = {};
    std::atomic<float> zoneHi[kSteps] = {};
    std::atomic<float> stepZone[kSteps] = {};
    std::atomic<float> zoneCount{0.0f};
    int viewOffset = 0;
    int stateOffset = 0;

private:
    void publish(Change change);
    // Numbers the first `count` zones of the list into `numbers`.
    void numberZones(Change change, std::size_t count, unsigned* numbers) const;

    // The spans the last publication numbered (main thread only).
    struct Numbered {
        int lo;
        int hi;
        unsigned number;
    };
    Numbered published[kSteps] = {};
    std::size_t publishedCount = 0;
    // Open change brackets.
    int openChanges = 0;
};
