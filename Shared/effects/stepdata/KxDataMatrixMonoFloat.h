// A step-data matrix in which every step selects one row, with a counter that
// cycles while the selected row is clicked again. Its record keeps only the sizes
// and the counter's range: selections and counters start at zero after a read.
#pragma once

#include <cstdint>

#include "KxChunkableClass.h"
#include "KxDataMatrixBase.h"
#include "KxInitInterface.h"

class KxSystemInfo;

class KxDataMatrixMonoFloat : public KxChunkableClass, public KxInitInterface, public KxDataMatrixBase {
public:
    static constexpr int kMagic = 81991464;
    static constexpr int kVersion = 1;
    // A record carries no cells, so nothing else bounds the arrays it asks for.
    static constexpr std::uint64_t kMaxCells = 1048576;

    // [main thread] Without arrays until read. Registers with the context's init
    // modules unless noInitModule is set or there is no context.
    explicit KxDataMatrixMonoFloat(KxSystemInfo* systemInfo, unsigned long initLayer = 0, bool noInitModule = false);
    ~KxDataMatrixMonoFloat() override;
    KxDataMatrixMonoFloat(const KxDataMatrixMonoFloat&) = delete;
    KxDataMatrixMonoFloat& operator=(const KxDataMatrixMonoFloat&) = delete;

    // [main thread] The record: magic, version, sizeX, sizeY, layers, maxValue. read
    // allocates zeroed arrays of sizeX * layers entries whatever skip says; it answers
    // 3 or 4 and leaves the matrix as it was for another magic or version, a size
    // below 1 or more than kMaxCells entries.
    int read(KxChunk& chunk, bool skip) override;
    void write(KxChunk& chunk) override;

    // [main thread] Step x; outside the arrays nothing changes and the answer is 0.
    int getValueAnimationState(size_t /*x*/, size_t /*y*/) const override { return 0; }
    // Selects row y of step x; clicking the selected row again advances the counter,
    // which wraps to 1 on reaching maxValue. Answers the counter.
    int incValue(size_t x, size_t y) override;
    void swapValues(size_t, size_t, size_t, size_t) override {}
    void setValue(size_t x, size_t y, int value) override;

    KxSystemInfo* systemInfo;
    int maxValue = 0;
    // sizeX * layers entries each; entry x belongs to step x.
    float* selectedRow = nullptr;
    float* counter = nullptr;

private:
    void releaseArrays();
    std::uint64_t entries_ = 0;
};
