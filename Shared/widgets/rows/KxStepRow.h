// What the button and list step rows share: one row of step values per
// dimension (one dimension is current), their block in a chunk, the pattern-wide
// commands (init, copy, paste, randomise, shifts) and the clipboards they go
// through. The twins differ in their value range, wrapping, random rule,
// default pattern, open-ended left shift and how a block changes their layout.
// A row is made by its owner with its layout, registers with its context's
// init-module list (clones never do) and gets its copy keys from its owner.
// Everything here runs on the main (GUI) thread; nothing is for the audio thread.
#pragma once

#include "KxChunkableClass.h"
#include "KxInitInterface.h"

#include <cstdint>

class KxCopyHelper;
class KxSystemInfo;

class KxStepRow : public KxChunkableClass, public KxInitInterface {
public:
    static constexpr int kTag = 91851533;
    static constexpr int kVersion = 1;
    // No block may ask for more steps or dimensions than this.
    static constexpr std::uint64_t kMaxCount = 1u << 20;

    ~KxStepRow() override;
    KxStepRow(const KxStepRow&) = delete;
    KxStepRow& operator=(const KxStepRow&) = delete;

    // [main thread] Rows of steps floats, dims of them, all at the default value;
    // nothing when the layout is already that. False (rows unchanged) when the
    // memory cannot be had or a count is beyond kMaxCount.
    bool init(std::uint64_t steps, std::uint64_t dims);
    void deInit();

    // [main thread] The current row, or null (no rows, or the current dimension
    // outside them).
    float* currentRow() const;
    // [main thread] Value of step of the current row; 0 outside it.
    float valueAt(std::uint64_t step) const;
    // [main thread] Stores v at step of the current row; nothing outside it.
    void setValueAt(std::uint64_t step, float v);

    virtual void incValue(std::uint64_t step) = 0;
    virtual void deIncValue(std::uint64_t step) = 0;
    virtual void randomize() = 0;
    virtual void defaultize();
    void mutate();
    // Rotate [from, to) of the current row by one; to = 0 reaches the open end.
    void leftShift(std::uint64_t from, std::uint64_t to);
    void rightShift(std::uint64_t from, std::uint64_t to);
    // Through the class's clipboards; nothing while the matching key is -1.
    void copy(std::uint64_t from, std::uint64_t to);
    void paste(std::uint64_t from, std::uint64_t to);

    // The block: tag, version, dims, steps, current dimension, trunc(maximum), the
    // values dimension by dimension. read answers 3 for another tag, a cut block or
    // negative or oversized counts, 4 for a later version, and then leaves the row
    // as it was.
    int read(KxChunk& chunk, bool skip) override;
    void write(KxChunk& chunk) override;

    void doFullInit() override { defaultize(); }
    void doDimensionalInit() override { defaultize(); }
    void doDimensionalCopy(unsigned long from, unsigned long to) override;
    void doDimensionalPaste(unsigned long from, unsigned long to) override;
    void doDimensionalRandomize() override { randomize(); }
    void doDimensionalLeftShift(unsigned long from, unsigned long to) override { leftShift(from, to); }
    void doDimensionalRightShift(unsigned long from, unsigned long to) override { rightShift(from, to); }

    KxSystemInfo* context;
    std::uint64_t steps = 0;
    std::uint64_t dims = 0;
    float maximum = 1.0f;
    std::uint64_t currentDimension = 0;
    // The step the views highlight; set by the owner only.
    std::uint64_t cursorStep = 0;
    // 0 draws every step; see the twins' randomize.
    float density = 0.0f;
    float defaultValue = 0.0f;
    bool fixedLayout = false;
    // dims arrays of steps floats, 16-byte aligned.
    float** rows = nullptr;

protected:
    // Registers with the context's init modules unless noInitModule; rows of
    // (steps, dims) at the default value.
    KxStepRow(KxSystemInfo* context, std::uint64_t steps, std::uint64_t dims, int kind, bool noInitModule);

    // One uniform draw of the shared generator, in [0, 1).
    static float drawUniform();
    // End of an open-ended left shift.
    virtual std::uint64_t openLeftEnd() const { return steps; }
    // Takes a block's layout and maximum word before its values are read.
    virtual void adoptLayout(std::uint64_t blockSteps, std::uint64_t blockDims, int maximumWord) = 0;
    virtual KxCopyHelper& plainClipboard() const = 0;
    virtual KxCopyHelper& dimensionalClipboard() const = 0;
    // The values, current dimension, init layer and keys of this row into a new
    // clone of the same class.
    KxInitInterface* finishClone(KxStepRow* clone) const;

private:
    void pasteFrom(KxCopyHelper& clipboard, bool dimensional, std::uint64_t from, std::uint64_t to);
    float* rowOf(std::uint64_t dim) const { return rows != nullptr && dim < dims ? rows[dim] : nullptr; }
};
