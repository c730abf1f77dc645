// A stack of step tables, one row per pattern. The table interface reads and
// writes the current row, reads interpolated towards the next row by the fractional
// Y position. Takes part in the pattern-wide commands, has a one-row and a
// dimensional clipboard, and stores all rows in one chunk.
#pragma once

#include <atomic>
#include <string>

#include "KxInitInterface.h"
#include "KxTable.h"

class KxCopyHelper;

class KxTableXY : public KxTable, public KxInitInterface {
public:
    static constexpr int kMagic = 666555777;
    static constexpr int kVersion = 1003;
    static constexpr int kKind = 5;

    struct ResizeCallback {
        void (*function)(void* user, float rows);
        void* user;
    };

    // [main thread] Starts with one row; registers as init module unless noInitModule.
    KxTableXY(KxSystemInfo& systemInfo, unsigned long n, unsigned long initLayer, bool noInitModule);
    ~KxTableXY() override;

    // [main thread] Chunk: magic, version 1003, max, min, steps, rows, the values row
    // by row, the name. Also reads versions 1000..1002 and the single-table chunk.
    // Returns 1, or 3 (stack unchanged) for sizes below 1 or beyond the data.
    int read(KxChunk& chunk, bool skip) override;
    void write(KxChunk& chunk) override;
    void setPresetName(const char* text) override;
    const char* getPresetNamePtr() override;

    // [main thread]
    void setSize(unsigned long n, KxTableCopyMode mode) override;
    void setBeats(float beats, KxTableCopyMode mode) override;
    void setBars(float bars, KxTableCopyMode mode) override;
    void upShift(unsigned long from, unsigned long to) override;
    void downShift(unsigned long from, unsigned long to) override;
    void setTouched() override;

    // [any thread] The current row, interpolated towards the next by posY.
    using KxTable::getValue;
    float getValue(float x) override;
    float getValue(unsigned long x) override;
    float getValue() const override;
    float peekValue(unsigned long x) const override;
    void setValue(unsigned long x, float v) override;
    void setValue(float v) override;
    float getValueRelative(float x) const override;
    float getValueRelative(unsigned long x) const override;
    void setValueRelative(unsigned long x, float r) override;
    void setValueRelative(float x, float r) override;
    // [main thread]
    void setIntegerMode(bool on) override;
    unsigned long getYChange() override { return currentRow.load(); }

    // [main thread] Init-module commands.
    void doFullInit() override;
    void doDimensionalInit() override;
    void doDimensionalCopy(unsigned long start, unsigned long end) override;
    void doDimensionalPaste(unsigned long start, unsigned long end) override;
    void doDimensionalLeftShift(unsigned long start, unsigned long end) override;
    void doDimensionalRightShift(unsigned long start, unsigned long end) override;
    void doDimensionalMutate() override;
    void doDimensionalRandomize() override;
    KxInitInterface* createClone() override;

    // [any thread] Two-dimensional access; rows at or beyond sizeY as listed per call.
    virtual float getValue(float x, float y);
    virtual float getValue(unsigned long x, unsigned long y);
    virtual float getValue(unsigned long x, float y);
    virtual float getValue(float x, unsigned long y);
    virtual float getValueRelative(float x, unsigned long y) const;
    virtual float getValueRelative(unsigned long x, unsigned long y) const;
    virtual void setValue(unsigned long x, unsigned long y, float v);
    void setValueRelative(unsigned long x, unsigned long y, float r);

    // [main thread] Clipboards.
    using KxTable::copy;
    using KxTable::paste;
    virtual KxInitInterface* copy(unsigned long start, unsigned long end);
    virtual void paste(unsigned long start, unsigned long end);

    // [audio thread] Step `step` of the current row, without interpolation; 0.0 while
    // the stack or the row is being rebuilt. Lock-free and allocation-free.
    float getCurrentRowValue(unsigned long step);

    // [main thread, before the stack is shared] The stack and its rows count their changes
    // into `counter` from now on; stacks that share one let a reader watch them all with a
    // single load. The counter outlives the stack.
    void countChangesInto(std::atomic<unsigned long>& counter);

    // [main thread] Rows.
    void setSizeY(unsigned long m);
    void deleteTables();
    void setDimension(unsigned long n, unsigned long m, KxTableCopyMode mode);
    // [any thread] Pattern selection.
    void setPosY(unsigned long y);
    void setPosY(float y);
    KxTable* getCurrentTable();
    float* getYDataRaw();
    void getYData(float* out);
    void setPushValues(const float* in);

    KxTable** rows = nullptr;
    // Read by pattern selection on other threads while the editor adds rows.
    std::atomic<unsigned long> sizeY{0};
    ResizeCallback* resizeCallback = nullptr;
    unsigned long copiedRow = 0;
    std::atomic<float> posY{0.0f};
    std::atomic<unsigned long> currentRow{0};
    std::string name = "Default";
    unsigned long rowGroup = 1;
    unsigned long loadMode = 0;

private:
    KxTable* rowAt(unsigned long y) const { return y < sizeY ? rows[y] : nullptr; }
    KxTable* currentRowTable() const { return rowAt(currentRow.load(std::memory_order_relaxed)); }
    KxTable* nextRowTable() const;
    float rowFraction() const;
    template <class Read>
    float acrossRows(Read read) const;
    template <class Read>
    float betweenRows(float y, Read read) const;
    KxTable* buildRow();
    void pasteRange(const KxTableXY& source, unsigned long sourceRow, unsigned long destRow,
                    unsigned long start, unsigned long end);
    void pasteFrom(KxCopyHelper& helper, unsigned long key, unsigned long start, unsigned long end,
                   bool dimensional);
    int readStack(KxChunk& chunk, bool skip);
    void readRows(KxChunk& chunk, int version, unsigned long sx, unsigned long sy, bool skip);
};

// Process-wide clipboards of the stacks: plain and dimensional copies.
KxCopyHelper& getStaticTableCopyHelper();
KxCopyHelper& getStaticTableDimensionalCopyHelper();
