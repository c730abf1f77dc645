// The cell interface of a step-data matrix: what the matrix view reads and edits,
// whatever the matrix keeps in its cells. The sizes and modes are 64-bit so that a
// view can index with them directly.
#pragma once

#include <cstddef>
#include <cstdint>

class KxDataMatrixBase {
public:
    // [main thread] Cell (x, y) of the current layer; a cell outside the matrix reads
    // as 0 and is never written.
    virtual int getValueAnimationState(size_t x, size_t y) const = 0;
    virtual void setValue(size_t x, size_t y, int value) = 0;
    // The new value.
    virtual int incValue(size_t x, size_t y) = 0;
    virtual int deIncValue(size_t /*x*/, size_t /*y*/) { return 0; }
    virtual void swapValues(size_t x1, size_t y1, size_t x2, size_t y2) = 0;
    // The alpha the view blends cell images with in its blending draw mode.
    virtual int getAlphaDrawValue() const { return 128; }

    // Read by the view: 0 paint, 1 move, 2 step, 3 step and move.
    std::uint64_t editMode = 2;
    // Read by the view: 0 plain, 1 transparent, 2 alpha blend.
    std::uint64_t drawMode = 0;
    std::uint64_t sizeX = 16;
    std::uint64_t sizeY = 1;
    std::uint64_t layers = 1;
    std::uint64_t currentLayer = 0;

protected:
    // Owners delete the concrete matrix, never through this interface.
    KxDataMatrixBase() = default;
    KxDataMatrixBase(const KxDataMatrixBase&) = default;
    KxDataMatrixBase& operator=(const KxDataMatrixBase&) = default;
    ~KxDataMatrixBase() = default;
};
