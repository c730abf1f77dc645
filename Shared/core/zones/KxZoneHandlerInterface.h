// The zone-list interface through which the lane editor sees either a single
// zone handler or a container of one handler per pattern.
#pragma once

#include <atomic>
#include <vector>

class KxChunk;
class KxChunkableClass;
class KxZone;

class KxZoneHandlerInterface {
public:
    virtual ~KxZoneHandlerInterface() = default;

    // [main thread] unless marked otherwise; none of these may run on the audio thread.
    virtual KxChunkableClass* getChunkInterface() = 0;
    virtual bool addZone(KxZone* zone) = 0;
    virtual void remZone(KxZone* zone) = 0;
    virtual void clearZones(bool deferred) = 0;
    virtual void deleteZone(KxZone* zone) = 0;
    virtual int read(KxChunk& chunk, bool skip) = 0;
    virtual void write(KxChunk& chunk) = 0;
    virtual KxZone* createZone(int type) = 0;
    virtual const char* getTypeString(int type) = 0;
    virtual KxZone* keyToZone(int step) const = 0;
    virtual std::vector<KxZone*>* getZones() = 0;
    virtual bool getPossibleRange(int step, int& maxHi) const = 0;
    virtual bool tryCleanUp() = 0;
    virtual bool checkAudioLock() const = 0;
    virtual bool isAudioLocked() const = 0;
    virtual unsigned long getNumZones() const = 0;
    virtual void setAudioLock(bool locked) = 0;
    virtual void keyClicked(int step) = 0;
    virtual bool getViewOffset(int v) const = 0;
    virtual int getStateOffset() const = 0;
    virtual void setStateOffset(int) {}
    virtual KxZone* IndexToZone(unsigned long i) const = 0;
    virtual long zoneToIndex(KxZone* zone) const = 0;
    virtual unsigned long getZoneIdxForKey(unsigned long /*step*/) const { return ~0UL; }
    virtual long getRedrawIdent() { return 0; }
    virtual void copy() = 0;
    virtual void paste() = 0;
    virtual void randomize(unsigned long) {}
    virtual void setMax(unsigned long) {}
    virtual void copyDimensional(unsigned long, unsigned long) {}
    virtual void pasteDimensional(unsigned long, unsigned long) {}
    virtual void doDimensionalCopy(unsigned long, unsigned long) {}
    virtual void doDimensionalPaste(unsigned long, unsigned long) {}

    // [any thread] Redraw request to the lane editor: raised by init commands and the
    // parameter intake, cleared by the editor.
    std::atomic<bool> changed{false};
};
