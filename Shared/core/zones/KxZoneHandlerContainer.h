// The zone lanes of one effect row: one handler per pattern. The lane editor sees
// the current pattern's lane through the zone-list interface; the engine reads the
// engine lane's per-step tables on the audio thread. Stores all lanes in one chunk
// and takes part in the pattern-wide init, copy, paste and randomise commands.
#pragma once

#include <atomic>
#include <vector>

#include "KxChunkableClass.h"
#include "KxEnginePattern.h"
#include "KxFloatZoneHandler.h"
#include "KxInitInterface.h"
#include "KxZoneHandlerInterface.h"

class KxCopyHelper;
class KxSystemInfo;
class KxZoneHandler;

template <class T>
class KxZoneHandlerContainer : public KxChunkableClass,
                               public KxZoneHandlerInterface,
                               public KxInitInterface {
public:
    static constexpr int kMagic = 512795;
    static constexpr int kVersion = 1;
    static constexpr unsigned long kMaxLanes = 63;

    // [main thread] count lanes (1..63, else none), registered as init module unless
    // noInitModule.
    KxZoneHandlerContainer(KxSystemInfo* systemInfo, unsigned long initLayer, unsigned long count,
                           bool noInitModule);
    ~KxZoneHandlerContainer() override;
    KxZoneHandlerContainer(const KxZoneHandlerContainer&) = delete;
    KxZoneHandlerContainer& operator=(const KxZoneHandlerContainer&) = delete;

    // [main thread] Chunk: magic, version, lane count, current lane, then each lane.
    // The lanes built at construction are kept whatever count the chunk holds.
    int read(KxChunk& chunk, bool skip) override;
    void write(KxChunk& chunk) override;
    // [main thread] As read, as an edit of every lane: an undo keeps the number of each
    // zone it leaves.
    int readTakenBack(KxChunk& chunk) override;

    // [main thread] Init-module commands.
    void doFullInit() override;
    void doDimensionalInit() override;
    void doDimensionalRandomize() override;
    void copy() override;
    void paste() override;
    void copyDimensional(unsigned long start, unsigned long end) override;
    void pasteDimensional(unsigned long start, unsigned long end) override;
    KxInitInterface* createClone() override;
    void doDimensionalCopy(unsigned long start, unsigned long end) override;
    void doDimensionalPaste(unsigned long start, unsigned long end) override;

    // [main thread] Forwarded to the lane at `current`.
    bool addZone(KxZone* zone) override;
    void remZone(KxZone* zone) override;
    void clearZones(bool deferred) override;
    void deleteZone(KxZone* zone) override;
    KxChunkableClass* getChunkInterface() override { return this; }
    KxZone* createZone(int type) override;
    const char* getTypeString(int type) override;
    KxZone* keyToZone(int step) const override;
    std::vector<KxZone*>* getZones() override;
    bool getPossibleRange(int step, int& maxHi) const override;
    bool tryCleanUp() override;
    bool checkAudioLock() const override;
    bool isAudioLocked() const override;
    unsigned long getNumZones() const override;
    void setAudioLock(bool locked) override;
    void keyClicked(int step) override;
    bool getViewOffset(int v) const override { return viewOffset == v; }
    int getStateOffset() const override { return stateOffset < 0 ? 0 : stateOffset; }
    void setStateOffset(int offset) override { stateOffset = offset; }
    KxZone* IndexToZone(unsigned long i) const override;
    long zoneToIndex(KxZone* zone) const override;
    virtual void instanceInit(unsigned long layer);
    long getRedrawIdent() override { return static_cast<long>(current.load()); }
    void setMax(unsigned long n) override { maxSteps = n; }
    // [any thread] The lane the engine plays (null when the index is out of range).
    virtual T* getCurrentHandlerEngine() const;
    unsigned long getZoneIdxForKey(unsigned long step) const override;
    // [any thread] Lane i, or null when i is not a lane.
    virtual T* getYHandler(unsigned long i) const;

    // [audio thread] Lock-free reads of the engine lane's tables; 0 when out of range.
    float getEngineStepZone(unsigned long step) const
    {
        return getStepZone(engineCurrent.load(std::memory_order_relaxed), step);
    }
    // [audio thread] Lock-free: the step zone of the given pattern's lane (0 when it is
    // none), for a reader that keeps the pattern it read beside the zone. Read for every
    // lane at the control ticks that read the zones: the lane is looked up here directly.
    float getStepZone(unsigned long pattern, unsigned long step) const
    {
        const T* lane = pattern < laneCount ? lanes[pattern] : nullptr;
        return lane ? lane->stepZoneAt(step) : 0.0f;
    }
    float getEngineZoneLo(unsigned long i) const;
    float getEngineZoneHi(unsigned long i) const;

    void alloc(bool noInitModule);
    bool sameInstance(const KxZoneHandlerContainer& other) const;

    KxSystemInfo* systemInfo;
    unsigned long laneCount;
    // Pattern selection stores these from the parameter intake while the audio
    // thread reads engineCurrent.
    std::atomic<unsigned long> current{0};
    KxEnginePattern engineCurrent;
    T* lanes[64] = {};
    unsigned long copiedLane = ~0UL;
    int viewOffset = -1;
    int stateOffset = 0;
    unsigned long maxSteps = 128;
    bool dimensionalEnabled = true;
    // A clone living in a clipboard; its context may belong to a closed instance.
    bool clipboardClone = false;

private:
    T* currentLane() const;
    std::vector<KxZoneHandlerContainer*> containersOfThisInstance() const;
    std::vector<KxZone*> noZones;
    void deleteLanes();
};

// Process-wide: the live containers (as their zone-list part), the container last
// copied with copy(), and the clipboard of dimensional copies.
std::vector<KxZoneHandlerInterface*>& getStaticZoneHandlerContainerInstanceList();
KxZoneHandlerInterface* getCopyZoneHandlerContainer();
void setCopyZoneHandlerContainer(KxZoneHandlerInterface* container);
KxCopyHelper& getStaticZoneHandlerContainerCopyHelper();

extern template class KxZoneHandlerContainer<KxFloatZoneHandler>;
