// A step table in which every step has a value from 0 to maxValue and a glide flag
// (the value slides into the next step instead of holding), in `layers` rows of
// which the current layer is read and edited. It takes part in the pattern-wide
// commands and stores itself as one chunk record; a player reads the values with
// getYData.
#pragma once

#include <cstdint>

#include "KxChunkableClass.h"
#include "KxInitInterface.h"

class KxSystemInfo;

class KxGlideTable : public KxChunkableClass, public KxInitInterface {
public:
    static constexpr int kMagic = 918221533;
    static constexpr int kVersion = 1;

    // [main thread] Without rows until init or read. Registers with the context's
    // init modules unless noInitModule is set or there is no context.
    explicit KxGlideTable(KxSystemInfo* systemInfo, unsigned long initLayer = 0, bool noInitModule = false);
    ~KxGlideTable() override;
    KxGlideTable(const KxGlideTable&) = delete;
    KxGlideTable& operator=(const KxGlideTable&) = delete;

    // [main thread] The record: magic, version, layers, steps, currentLayer,
    // trunc(maxValue), then (value, flag) per step, layer by layer. Without skip the
    // table is rebuilt from it (the current layer is not taken); with skip exactly
    // the record is consumed and nothing changes. Answers 3 or 4, the table as it
    // was, for another magic or version, a size below 1 or pairs beyond the words left.
    int read(KxChunk& chunk, bool skip) override;
    void write(KxChunk& chunk) override;

    // [main thread] Pattern-wide commands on the current layer.
    void doFullInit() override {}
    void doDimensionalInit() override { defaultize(); }
    void doDimensionalCopy(unsigned long a, unsigned long b) override;
    void doDimensionalPaste(unsigned long a, unsigned long b) override;
    void doDimensionalRandomize() override { randomize(); }
    void doDimensionalLeftShift(unsigned long a, unsigned long b) override { leftShift(a, b); }
    void doDimensionalRightShift(unsigned long a, unsigned long b) override { rightShift(a, b); }
    // A new unregistered table with every layer, the current and init layer and both
    // copy keys of this one; owned by the caller.
    KxInitInterface* createClone() override;

    // [main thread] New rows of zero values and flags; false (table without rows)
    // when they cannot be allocated.
    bool init(unsigned steps, unsigned layers);
    // Releases the rows; the sizes stay.
    void deInit();
    // Step operations on the current layer; a step outside the table changes nothing.
    void incValue(unsigned long step);
    void incBtnValue(unsigned long step);
    void deIncValue(unsigned long step);
    void mutate();
    void randomize();
    void defaultize();
    // Left: values rotate one step left over [a, b) (b = 0: to the last step) and the
    // moved steps' flags are cleared. Right: values and flags rotate one step right.
    void leftShift(unsigned long a, unsigned long b);
    void rightShift(unsigned long a, unsigned long b);
    // [any thread] Copies the current layer's values; out holds at least `steps` floats.
    void getYData(float* out) const;
    // [main thread] Through the shared clipboards; nothing happens while the copy key is off.
    void copy(unsigned long a, unsigned long b);
    void paste(unsigned long a, unsigned long b);

    // [any thread] Step x of the current layer, or null.
    float* value(unsigned long x) const;
    std::uint64_t* glide(unsigned long x) const;

    KxSystemInfo* systemInfo;
    float** values = nullptr;
    std::uint64_t** glides = nullptr;
    unsigned steps = 0;
    unsigned layers = 0;
    float maxValue = 1.0f;
    unsigned currentLayer = 0;
    unsigned redrawTag = 0;
    float zeroProbability = 0.0f;

private:
    void pasteFrom(bool dimensional, unsigned long a, unsigned long b);
    bool usable(unsigned long x) const { return values && currentLayer < rowCount_ && x < steps && x < stepCount_; }

    // What the rows were allocated with.
    unsigned rowCount_ = 0;
    unsigned stepCount_ = 0;
};
