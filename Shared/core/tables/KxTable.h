// tables/: tables, XY tables, slope and interpolation curves, scales, note tables.
//
// One row of step values: n floats with a range, a default, a loop range and a word
// of option bits. The engine reads single steps on the audio thread while the editor
// paints, resizes or refills the row: readers never wait and never allocate; while
// the row is rebuilt (bit 0 of the flag word) they read 0.0 and writers do nothing.
#pragma once

#include <atomic>
#include <thread>

#include "KxChunkableClass.h"

class KxMorphChunk;
class KxSystemInfo;

// How setSize carries old values over.
enum KxTableCopyMode { kxTableReset = 0, kxTableKeep = 1, kxTableResample = 2 };

class KxTable : public KxChunkableClass {
public:
    static constexpr unsigned kBusy = 0x1;
    static constexpr unsigned kViewReading = 0x2;
    static constexpr unsigned kInterpolate = 0x8;
    static constexpr unsigned kRepeatNudge = 0x1000;
    static constexpr unsigned kIntegerMode = 0x8000;
    static constexpr unsigned kRegisterMemory = 0x80000;
    static constexpr unsigned kConstructorFlags = 0x60188;
    static constexpr unsigned kMarker = 0xFFCB4286u;
    static constexpr int kKind = 4;

    // [main thread]
    KxTable(KxSystemInfo& systemInfo, unsigned long n);
    ~KxTable() override;
    KxTable(const KxTable&) = delete;
    KxTable& operator=(const KxTable&) = delete;

    // [main thread] Chunk: default, max, min, marker, version 1, n, n relative values.
    // read returns 1, or 3 (table unchanged) for a size below 1 or beyond the data.
    int read(KxChunk& chunk, bool skip) override;
    void write(KxChunk& chunk) override;
    void readMorphChunk(KxMorphChunk& morph) override;
    void writeMorphChunk(KxChunk& chunk, KxMorphChunk& morph) override;

    // [main thread] Resizing and whole-row edits (may allocate).
    virtual void setSize(unsigned long n, KxTableCopyMode mode);
    virtual void setBeats(float beats, KxTableCopyMode mode);
    virtual void setBars(float bars, KxTableCopyMode mode);
    virtual void upShift(unsigned long from, unsigned long to);
    virtual void downShift(unsigned long from, unsigned long to);
    virtual void defaultize();
    virtual void setTouched() {}

    // [any thread] Readers: lock-free and allocation-free; 0.0 while busy or out of range.
    virtual float getValue(float x);
    virtual float getValue(unsigned long i);
    virtual float getValue() const;
    // [any thread] Step i's value as stored, leaving the read position (which the
    // engine's reads set and the editor's current-step highlight follows) in place.
    virtual float peekValue(unsigned long i) const;
    // [any thread] Writers: do nothing while busy or out of range.
    virtual void setValue(unsigned long i, float v);
    virtual void setValue(float v);
    virtual void setValueFloat(float v);
    virtual void setValueInteger(float v);
    virtual float getValueRelative(float x) const;
    virtual float getValueRelative(unsigned long i) const;
    virtual void setValueRelative(unsigned long i, float r);
    virtual void setValueRelative(float x, float r);
    // [any thread] Moves on with every change that can alter what a reader gets: value
    // writes, rebuilds, pattern selection. The rows of a stack count into the stack's
    // count, so a reader may keep a value for as long as the count stands still.
    unsigned long changeCount() const { return changes_->load(std::memory_order_acquire); }

    // [main thread]
    virtual void setIntegerMode(bool on);
    virtual unsigned long getYChange() { return 0; }
    virtual void copy();
    virtual void paste();

    // [main thread]
    void setLoopS(float s);
    void setLoopE(float e);
    void leftShift(unsigned long from, unsigned long to);
    void rightShift(unsigned long from, unsigned long to);
    void normalize();
    void outofrangefix();
    void middlefilter(unsigned long from, unsigned long to);
    void checkForRepeat();
    void mutate();
    void randomize();
    void dealloc();

    KxSystemInfo& systemInfo;
    std::atomic<unsigned> flags{0};
    std::atomic<float> readPos{0.0f};
    std::atomic<float> writePos{0.0f};
    int stripHeight = 10;
    int minLoopLength = 1;
    float* values = nullptr;
    unsigned long size = 0;
    float lengthInBeats = 0.0f;
    float min = 0.0f;
    float max = 1.0f;
    float defaultValue = 0.0f;
    float defaultProbability = 0.0f;
    float loopStart = 0.0f;
    float loopEnd = 0.0f;

protected:
    friend class KxTableXY;

    // Readers announce themselves; a rebuild raises bit 0 and waits until the readers
    // that started before it have left, so the value array is never freed under one.
    // The rebuilding thread itself keeps full access to the row it is rebuilding.
    class ReadScope {
    public:
        explicit ReadScope(const KxTable& table);
        ~ReadScope();
        ReadScope(const ReadScope&) = delete;
        ReadScope& operator=(const ReadScope&) = delete;
        explicit operator bool() const { return ok_; }

    private:
        const KxTable& table_;
        bool ok_ = false;
        bool counted_ = false;
    };

    void noteChange() { changes_->fetch_add(1, std::memory_order_acq_rel); }
    void beginRebuild();
    void endRebuild(bool clearBusy = true);
    bool rebuiltByThisThread() const;

    float load(unsigned long i) const;
    void store(unsigned long i, float v);
    float relativeOf(float v) const;
    float clampToRange(float v) const;
    void freeValues();
    void shiftBy(unsigned long from, unsigned long to, float direction);
    // The single-table chunk, shared with the stack's fallback reader.
    int readTable(KxChunk& chunk, bool skip);

private:
    mutable std::atomic<int> activeReaders_{0};
    std::atomic<std::thread::id> rebuildOwner_{};
    int rebuildDepth_ = 0;
    std::atomic<unsigned long> ownChanges_{0};
    std::atomic<unsigned long>* changes_ = &ownChanges_;
};

// Process-wide: the table last copied with copy() (null at start).
KxTable* getCopyTable();
