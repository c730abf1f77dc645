/*
 * Keeps one selected row and one counter per column as floats, where a repeated step on the
 * selected row advances the counter. The chunk carries sizes and the counter limit but no cell
 * contents, so a successful read() leaves both arrays zeroed.
 */
#include "KxDataMatrixMonoFloat.h"

#include <new>

#include "KxChunk.h"
#include "KxStepData.h"
#include "KxSystemInfo.h"
#include "KxTruncate.h"

KxDataMatrixMonoFloat::KxDataMatrixMonoFloat(KxSystemInfo* info, unsigned long layer, bool noInit)
    : KxInitInterface(layer, noInit), systemInfo(info)
{
    if (systemInfo && !noInitModule)
        systemInfo->addInitModule(this);
}

KxDataMatrixMonoFloat::~KxDataMatrixMonoFloat()
{
    releaseArrays();
    if (systemInfo && !noInitModule)
        systemInfo->removeInitModule(this);
}

void KxDataMatrixMonoFloat::releaseArrays()
{
    delete[] selectedRow;
    delete[] counter;
    selectedRow = counter = nullptr;
    entries_ = 0;
}

void KxDataMatrixMonoFloat::setValue(size_t x, size_t /*y*/, int value)
{
    // After releaseArrays() entries_ is 0 while sizeX keeps its value, so both bounds are needed.
    if (x < sizeX && x < entries_)
        selectedRow[x] = static_cast<float>(value);
}

int KxDataMatrixMonoFloat::incValue(size_t x, size_t y)
{
    if (x >= sizeX || x >= entries_)
        return 0;
    // A step on another row only moves the selection; the column's counter carries over unchanged.
    if (selectedRow[x] != static_cast<float>(y)) {
        selectedRow[x] = static_cast<float>(y);
        return kxTruncate<int>(counter[x]);
    }
    counter[x] += 1.0f;
    // The limit itself is not reached: with maxValue 4, a counter from 0 runs 1, 2, 3, 1.
    if (counter[x] >= static_cast<float>(maxValue))
        counter[x] = 1.0f;
    return kxTruncate<int>(counter[x]);
}

void KxDataMatrixMonoFloat::write(KxChunk& chunk)
{
    chunk.addInt(kMagic);
    chunk.addInt(kVersion);
    // read() takes these four in the same order.
    chunk.addInt(static_cast<int>(sizeX));
    chunk.addInt(static_cast<int>(sizeY));
    chunk.addInt(static_cast<int>(layers));
    chunk.addInt(maxValue);
}

int KxDataMatrixMonoFloat::read(KxChunk& chunk, bool /*skip*/)
{
    if (const int head = kxstep::readHead(chunk, kMagic))
        return head;
    const int sx = chunk.getInt();
    const int sy = chunk.getInt();
    const int ly = chunk.getInt();
    const int top = chunk.getInt();
    if (chunk.hasError() || sy < 1 || !kxstep::sizesFit(chunk, {sx, ly}, 1, false, kMaxCells))
        return 3;
    const std::uint64_t n = static_cast<std::uint64_t>(sx) * static_cast<std::uint64_t>(ly);
    // Both new arrays must exist before the old ones are released, so a failed read leaves the
    // matrix as it was.
    float* rows = new (std::nothrow) float[n]();
    float* counts = new (std::nothrow) float[n]();
    if (!rows || !counts) {
        delete[] rows;
        delete[] counts;
        return 3;
    }
    releaseArrays();
    selectedRow = rows;
    counter = counts;
    entries_ = n;
    sizeX = static_cast<std::uint64_t>(sx);
    sizeY = static_cast<std::uint64_t>(sy);
    layers = static_cast<std::uint64_t>(ly);
    maxValue = top;
    return 1;
}
