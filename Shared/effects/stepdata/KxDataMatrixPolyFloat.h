// A step-data matrix whose every cell holds its own whole number 0 .. numValues - 1
// (several rows of a step can be set at once), in `layers` grids of sizeX steps by
// sizeY rows of which the current layer is read and edited. It takes part in the
// pattern-wide commands (init, copy, paste, randomise, shifts) and stores itself as
// one chunk record.
#pragma once

#include <cstdint>

#include "KxChunkableClass.h"
#include "KxDataMatrixBase.h"
#include "KxInitInterface.h"

class KxSystemInfo;

class KxDataMatrixPolyFloat : public KxChunkableClass, public KxInitInterface, public KxDataMatrixBase {
public:
    static constexpr int kMagic = 81991533;
    static constexpr int kVersion = 1;

    // [main thread] A matrix without cells until init or read. Registers with the
    // context's init modules unless noInitModule is set or there is no context.
    explicit KxDataMatrixPolyFloat(KxSystemInfo* systemInfo, unsigned long initLayer = 0, bool noInitModule = false);
    ~KxDataMatrixPolyFloat() override;
    KxDataMatrixPolyFloat(const KxDataMatrixPolyFloat&) = delete;
    KxDataMatrixPolyFloat& operator=(const KxDataMatrixPolyFloat&) = delete;

    // [main thread] The record: magic, version, sizeX, sizeY, layers, numValues, then
    // every cell, entry by entry (entry = layer * sizeX + x), rows in order. read
    // applies the record whatever skip says; it answers 3 or 4 and leaves the matrix
    // as it was for another magic or version, a size below 1 or cells beyond the
    // words left.
    int read(KxChunk& chunk, bool skip) override;
    void write(KxChunk& chunk) override;

    // [main thread] Cells of the current layer; outside the matrix they read 0 and
    // nothing changes.
    int getValueAnimationState(size_t x, size_t y) const override;
    int incValue(size_t x, size_t y) override;
    int deIncValue(size_t x, size_t y) override;
    void swapValues(size_t x1, size_t y1, size_t x2, size_t y2) override;
    void setValue(size_t x, size_t y, int value) override;

    // [main thread] Pattern-wide commands on the current layer.
    void doFullInit() override {}
    void doDimensionalInit() override { defaultize(); }
    void doDimensionalCopy(unsigned long a, unsigned long b) override;
    void doDimensionalPaste(unsigned long a, unsigned long b) override;
    void doDimensionalRandomize() override { randomize(); }
    void doDimensionalLeftShift(unsigned long a, unsigned long b) override { leftShift(a, b); }
    void doDimensionalRightShift(unsigned long a, unsigned long b) override { rightShift(a, b); }
    // A new unregistered matrix with every layer, the current and init layer and
    // both copy keys of this one; owned by the caller.
    KxInitInterface* createClone() override;

    // [main thread] Rebuilds the cells filled with defaultValue unless the sizes and
    // numValues are unchanged and cells exist; false (matrix unchanged) when the
    // cells cannot be allocated.
    bool init(std::uint64_t sizeX, std::uint64_t sizeY, std::uint64_t layers, unsigned numValues);
    void randomize();
    void defaultize();
    // Rotate the steps of [a, b) of the current layer (b = 0: up to the last step)
    // left or right by one.
    void leftShift(unsigned long a, unsigned long b);
    void rightShift(unsigned long a, unsigned long b);
    // Through the shared clipboards; nothing happens while the copy key is off.
    void copy(unsigned long a, unsigned long b);
    void paste(unsigned long a, unsigned long b);

    // [any thread] Cell (x, y) of layer; null outside the matrix.
    float* cell(std::uint64_t layer, std::uint64_t x, std::uint64_t y) const;

    float zeroProbability = 0.0f;
    float defaultValue = 0.0f;
    KxSystemInfo* systemInfo;
    // sizeX * layers arrays of sizeY floats, 16-byte aligned; entry layer * sizeX + x.
    float** cells = nullptr;
    unsigned numValues = 2;

private:
    void releaseCells();
    std::uint64_t rows() const { return sizeY < rows_ ? sizeY : rows_; }
    void pasteFrom(bool dimensional, unsigned long a, unsigned long b);
    // The rows of step x of the current layer, or null.
    float* step(std::uint64_t x) const;

    // What the cell table was allocated with.
    std::uint64_t entries_ = 0;
    std::uint64_t rows_ = 0;
};
