// zones/: zones and the zone handlers that step tables and lanes switch by.
//
// Owns the zones of one lane: keeps them sorted by their first step, creates,
// removes and clears them, answers the lane editor's hit tests, copies and pastes
// a lane, draws a random lane and stores the lane as a chunk.
#pragma once

#include <atomic>
#include <vector>

#include "KxChunkableClass.h"
#include "KxInitInterface.h"
#include "KxZoneHandlerInterface.h"

class KxSystemInfo;
class KxZone;

class KxZoneHandler : public KxChunkableClass, public KxZoneHandlerInterface, public KxInitInterface {
public:
    static constexpr int kMagic = 520860;
    static constexpr int kVersion = 1;
    // The per-step tables hold 128 zones; a lane never holds more.
    static constexpr unsigned long kMaxZones = 128;

    // [main thread] Registers with the context's init modules unless noInitModule.
    KxZoneHandler(KxSystemInfo* systemInfo, unsigned long initLayer, bool noInitModule);
    ~KxZoneHandler() override;
    KxZoneHandler(const KxZoneHandler&) = delete;
    KxZoneHandler& operator=(const KxZoneHandler&) = delete;

    // [main thread] Chunk: version 1, magic, count, then type + zone record per zone.
    // Returns 1, 3 for a bad magic, a failed zone record or a chunk that runs out.
    int read(KxChunk& chunk, bool skip) override;
    void write(KxChunk& chunk) override;

    // [main thread] Everything below changes or walks the zone list.
    void doFullInit() override;
    void doDimensionalInit() override {}
    KxChunkableClass* getChunkInterface() override { return this; }
    bool addZone(KxZone* zone) override;
    void remZone(KxZone* zone) override;
    void clearZones(bool deferred) override;
    void deleteZone(KxZone* zone) override;
    virtual void consolidate(int first, int end);
    KxZone* createZone(int type) override;
    const char* getTypeString(int type) override;
    KxZone* keyToZone(int step) const override;
    std::vector<KxZone*>* getZones() override;
    bool getPossibleRange(int step, int& maxHi) const override;
    bool tryCleanUp() override;
    bool checkAudioLock() const override;
    bool isAudioLocked() const override { return audioLock.load(); }
    unsigned long getNumZones() const override { return zones.size(); }
    void setAudioLock(bool locked) override { audioLock.store(locked); }
    void keyClicked(int) override {}
    bool getViewOffset(int) const override { return false; }
    int getStateOffset() const override { return 0; }
    KxZone* IndexToZone(unsigned long i) const override;
    long zoneToIndex(KxZone* zone) const override;
    virtual void instanceInit(unsigned long layer);
    void copy() override;
    void paste() override;
    void randomize(unsigned long steps) override;
    void doDimensionalCopy(unsigned long, unsigned long) override {}
    void doDimensionalPaste(unsigned long, unsigned long) override {}

    void insertIntoRemove(KxZone* zone);
    void copyFrom(KxZoneHandler* source);

    // What a change made of several list operations is: a load starts the lane afresh,
    // an edit keeps what it leaves as it was.
    enum class Change { edit, load };
    // [main thread] Bracket such a change (brackets nest; the outermost one counts): a
    // handler that publishes what it derives from its list publishes once, as the
    // change ends, and never the lists in between.
    virtual void changeBegins() {}
    virtual void changeEnds(Change) {}
    // Brackets a change for the length of a scope.
    class Changing {
    public:
        Changing(KxZoneHandler& handler, Change change) : handler(handler), change(change)
        {
            handler.changeBegins();
        }
        ~Changing() { handler.changeEnds(change); }
        Changing(const Changing&) = delete;
        Changing& operator=(const Changing&) = delete;

    private:
        KxZoneHandler& handler;
        Change change;
    };

    // Whether two handlers belong to the same plug-in instance.
    bool sameInstance(const KxZoneHandler& other) const;

    KxSystemInfo* systemInfo;
    bool noDefaultZone = true;
    std::vector<KxZone*> zones;
    std::vector<KxZone*> removeList;
    std::vector<KxZone*> emptyZones;
    std::atomic<bool> audioLock{false};
    std::atomic<bool> modifying{false};
    // Set on the lanes of a clipboard clone: their context may belong to an instance
    // that no longer exists, so lane-wide commands pass them by.
    bool clipboardClone = false;

protected:
    bool eraseFromZones(KxZone* zone);
    void eraseFromRemoveList(KxZone* zone);
};

// Process-wide: every live zone handler in order of construction, and the handler
// last copied with copy() (the clipboard of paste()).
std::vector<KxZoneHandler*>& getZoneHandlerInstanceList();
KxZoneHandler* getCopyHandler();
