/*
 * Keeps a grid of float cells in separately allocated step arrays, edits it one layer at a time
 * and moves it to and from clipboards and chunk records. Single-cell edits go through cell(),
 * which turns a layer, step and row into an address or null; fills, shifts and pastes store
 * through setValue, so they inherit that check and write whole numbers. entries_ and rows_ record
 * what was allocated, while the sizes are public and can differ from it, so access is bounded by
 * both. init and read build a new table aside and replace the old one only when it is complete.
 */
#include "KxDataMatrixPolyFloat.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "KxAligned.h"
#include "KxChunk.h"
#include "KxLibraryStartup.h"
#include "KxStepData.h"
#include "KxSystemInfo.h"
#include "KxTruncate.h"

KxDataMatrixPolyFloat::KxDataMatrixPolyFloat(KxSystemInfo* info, unsigned long layer, bool noInit)
    : KxInitInterface(layer, noInit), systemInfo(info)
{
    // The destructor tests the same condition, so systemInfo and noInitModule must not change in
    // between, or registration and removal no longer pair up.
    if (systemInfo && !noInitModule)
        systemInfo->addInitModule(this);
}

KxDataMatrixPolyFloat::~KxDataMatrixPolyFloat()
{
    releaseCells();
    if (systemInfo && !noInitModule)
        systemInfo->removeInitModule(this);
}

// Frees by entries_, not by sizeX * layers, because the public sizes may have changed since the
// allocation. The sizes themselves stay, and a second call does nothing.
void KxDataMatrixPolyFloat::releaseCells()
{
    if (!cells)
        return;
    for (std::uint64_t i = 0; i < entries_; ++i)
        KxDeAlocAligned(cells[i]);
    delete[] cells;
    cells = nullptr;
    entries_ = rows_ = 0;
}

bool KxDataMatrixPolyFloat::init(std::uint64_t sx, std::uint64_t sy, std::uint64_t ly, unsigned nv)
{
    // Matching sizes keep the existing cell contents; this path does not refill them with
    // defaultValue.
    if (cells && sx == sizeX && sy == sizeY && ly == layers && nv == numValues)
        return true;
    // Built aside first, so that a refused allocation leaves the matrix whole.
    const std::uint64_t entries = sx * ly;
    float** table = new (std::nothrow) float*[entries]();
    if (!table)
        return false;
    for (std::uint64_t i = 0; i < entries; ++i) {
        table[i] = KxAlocAlignedFloat(sy);
        // A null array counts as a failure only when rows were requested. The arrays made before
        // entry i are then freed, and the matrix still holds its old table.
        if (!table[i] && sy != 0) {
            for (std::uint64_t k = 0; k < i; ++k)
                KxDeAlocAligned(table[k]);
            delete[] table;
            return false;
        }
        std::fill(table[i], table[i] + sy, defaultValue);
    }
    // From here on nothing can fail, so the old cells can go and the sizes, table and allocation
    // counts change together.
    releaseCells();
    numValues = nv;
    sizeX = sx;
    sizeY = sy;
    layers = ly;
    cells = table;
    entries_ = entries;
    rows_ = sy;
    return true;
}

// With sizeX 16, step 3 of layer 1 is entry 1 * 16 + 3 = 19, and y is then an offset into that
// entry's array. The single-cell edits pass currentLayer and treat null as outside the matrix.
float* KxDataMatrixPolyFloat::cell(std::uint64_t layer, std::uint64_t x, std::uint64_t y) const
{
    // Checked against what was allocated as well: the size fields are public.
    if (!cells || layer >= layers || x >= sizeX || y >= rows() || layer * sizeX + x >= entries_)
        return nullptr;
    return cells[layer * sizeX + x] + y;
}

// Applies the step checks of cell() without a row check: the caller may use at most rows() floats
// from the returned pointer.
float* KxDataMatrixPolyFloat::step(std::uint64_t x) const
{
    if (!cells || currentLayer >= layers || x >= sizeX || currentLayer * sizeX + x >= entries_)
        return nullptr;
    return cells[currentLayer * sizeX + x];
}

// ---- cells ---------------------------------------------------------------------------

int KxDataMatrixPolyFloat::getValueAnimationState(size_t x, size_t y) const
{
    const float* c = cell(currentLayer, x, y);
    return c ? kxTruncate<int>(*c) : 0;
}

void KxDataMatrixPolyFloat::setValue(size_t x, size_t y, int value)
{
    if (float* c = cell(currentLayer, x, y))
        *c = static_cast<float>(value);
}

// Wraps at numValues: with 4 values, 2 becomes 3, and 3 + 1 = 4 reaches the limit and becomes 0.
int KxDataMatrixPolyFloat::incValue(size_t x, size_t y)
{
    float* c = cell(currentLayer, x, y);
    if (!c)
        return 0;
    float v = *c + 1.0f;
    if (v >= static_cast<float>(numValues))
        v = 0.0f;
    *c = v;
    return kxTruncate<int>(v);
}

// Wraps the other way: with 4 values, 0 - 1 is negative and becomes 3.
int KxDataMatrixPolyFloat::deIncValue(size_t x, size_t y)
{
    float* c = cell(currentLayer, x, y);
    if (!c)
        return 0;
    float v = *c - 1.0f;
    if (v < 0.0f)
        v = static_cast<float>(numValues - 1);
    *c = v;
    return kxTruncate<int>(v);
}

// Both cells must exist before either is written, so a swap with one end outside the matrix leaves
// the other end alone.
void KxDataMatrixPolyFloat::swapValues(size_t x1, size_t y1, size_t x2, size_t y2)
{
    float* a = cell(currentLayer, x1, y1);
    float* b = cell(currentLayer, x2, y2);
    if (a && b)
        std::swap(*a, *b);
}

// ---- whole grid ------------------------------------------------------------------------

void KxDataMatrixPolyFloat::defaultize()
{
    // Only the whole part of defaultValue is stored here, 1.7 giving 1, whereas init fills new
    // cells with the value untruncated.
    const int v = kxTruncate<int>(defaultValue);
    for (std::uint64_t x = 0; x < sizeX; ++x)
        for (std::uint64_t y = 0; y < sizeY; ++y)
            setValue(x, y, v);
}

// Draws a new whole number for each cell of the current layer, with zeroProbability as an extra
// chance of 0.
void KxDataMatrixPolyFloat::randomize()
{
    if (!step(0))
        return;
    const float top = static_cast<float>(numValues - 1);
    for (std::uint64_t x = 0; x < sizeX; ++x) {
        for (std::uint64_t y = 0; y < sizeY; ++y) {
            float u = kxstep::drawUnit();
            if (zeroProbability != 0.0f) {
                if (u <= zeroProbability) {
                    setValue(x, y, 0);
                    continue;
                }
                // A second draw is needed because the first is known to exceed zeroProbability
                // here; reusing it would keep low values from coming up.
                u = kxstep::drawUnit();
            }
            // Adding 0.5 before truncating rounds to the nearest value: with 4 values top is 3, so
            // u = 0.5 gives 2.0 and stores 2, while u = 0.1 gives 0.8 and stores 0.
            setValue(x, y, kxTruncate<int>(u * top + 0.5f));
        }
    }
}

void KxDataMatrixPolyFloat::leftShift(unsigned long a, unsigned long b)
{
    std::uint64_t end = 0;
    if (!step(0) || !kxstep::shiftRange(a, b, sizeX, end))
        return;
    const std::uint64_t n = rows();
    // Step a is overwritten first, so its rows are saved for the end of the range. Steps A B C D
    // become B C D A.
    const std::vector<float> kept(step(a), step(a) + n);
    // Runs upwards so that step x + 1 is read before the next pass overwrites it.
    for (std::uint64_t x = a; x + 1 < end; ++x)
        for (std::uint64_t y = 0; y < n; ++y)
            setValue(x, y, kxTruncate<int>(step(x + 1)[y]));
    for (std::uint64_t y = 0; y < n; ++y)
        setValue(end - 1, y, kxTruncate<int>(kept[y]));
}

void KxDataMatrixPolyFloat::rightShift(unsigned long a, unsigned long b)
{
    std::uint64_t end = 0;
    if (!step(0) || !kxstep::shiftRange(a, b, sizeX, end))
        return;
    const std::uint64_t n = rows();
    // carry holds the original rows of the step just before x. Each pass stores them in x and
    // picks up what x held, so A B C D becomes D A B C.
    std::vector<float> carry(step(a), step(a) + n);
    for (std::uint64_t x = a + 1; x < end; ++x) {
        for (std::uint64_t y = 0; y < n; ++y) {
            const float old = step(x)[y];
            setValue(x, y, kxTruncate<int>(carry[y]));
            carry[y] = old;
        }
    }
    // After the loop carry holds the last step of the range, which belongs in step a. For a range
    // of one step it still holds that step's own rows.
    for (std::uint64_t y = 0; y < n; ++y)
        setValue(a, y, kxTruncate<int>(carry[y]));
}

// ---- clipboards ------------------------------------------------------------------------

void KxDataMatrixPolyFloat::copy(unsigned long a, unsigned long b)
{
    kxstep::copyToClipboard(*this, KxStaticCopyHelper::dataMatrix, false, a, b);
}

void KxDataMatrixPolyFloat::doDimensionalCopy(unsigned long a, unsigned long b)
{
    kxstep::copyToClipboard(*this, KxStaticCopyHelper::dataMatrixDimensional, true, a, b);
}

void KxDataMatrixPolyFloat::paste(unsigned long a, unsigned long b) { pasteFrom(false, a, b); }

void KxDataMatrixPolyFloat::doDimensionalPaste(unsigned long a, unsigned long b) { pasteFrom(true, a, b); }

void KxDataMatrixPolyFloat::pasteFrom(bool dimensional, unsigned long a, unsigned long b)
{
    // The cast gives null for a clone of another type, which is then handled like a missing clone.
    const auto* source = dynamic_cast<const KxDataMatrixPolyFloat*>(
        kxstep::findClone(dimensional ? KxStaticCopyHelper::dataMatrixDimensional : KxStaticCopyHelper::dataMatrix, dimensional,
                          dimensional ? dimensionalCopyKey : copyKey));
    // step(0) succeeds only if the current layer has cells, so this checks the layer on both
    // sides: the paste reads the clone's current layer and writes this matrix's own.
    if (!source || rows() == 0 || !step(0) || !source->step(0))
        return;
    // A clone of another shape is read only within its own steps and rows; rows it
    // lacks stay as they are here.
    const std::uint64_t n = std::min(rows(), source->rows());
    const kxstep::PasteRanges ranges =
        kxstep::pasteRanges(a, b, sizeX, source->copyStart, source->copyEnd, source->sizeX);
    kxstep::tile(ranges, [&](std::uint64_t x, std::uint64_t s) {
        const float* from = source->step(s);
        for (std::uint64_t y = 0; y < n; ++y)
            setValue(x, y, kxTruncate<int>(from[y]));
    });
}

KxInitInterface* KxDataMatrixPolyFloat::createClone()
{
    // Created unregistered, with the init layer passed as 0 and set to this matrix's value further
    // down.
    auto* clone = new KxDataMatrixPolyFloat(systemInfo, 0, true);
    if (cells) {
        if (!clone->init(sizeX, sizeY, layers, numValues)) {
            delete clone;
            return nullptr;
        }
        // The clone was sized from the public fields, which may differ from this table's real
        // allocation; the minima keep the copy inside both tables.
        for (std::uint64_t i = 0; i < std::min(entries_, clone->entries_); ++i)
            std::copy(cells[i], cells[i] + std::min(rows_, clone->rows_), clone->cells[i]);
    }
    clone->currentLayer = currentLayer;
    clone->setInitLayer(initLayer);
    clone->copyKey = copyKey;
    clone->dimensionalCopyKey = dimensionalCopyKey;
    return clone;
}

// ---- record ----------------------------------------------------------------------------

void KxDataMatrixPolyFloat::write(KxChunk& chunk)
{
    chunk.addInt(kMagic);
    chunk.addInt(kVersion);
    chunk.addInt(static_cast<int>(sizeX));
    chunk.addInt(static_cast<int>(sizeY));
    chunk.addInt(static_cast<int>(layers));
    chunk.addInt(static_cast<int>(numValues));
    // A matrix without cells writes its default fill, so the record always holds
    // the cells its sizes announce.
    for (std::uint64_t i = 0; i < sizeX * layers; ++i)
        for (std::uint64_t y = 0; y < sizeY; ++y)
            chunk.addFloat(cells && i < entries_ && y < rows_ ? cells[i][y] : defaultValue);
}

int KxDataMatrixPolyFloat::read(KxChunk& chunk, bool /*skip*/)
{
    // A non-zero answer from the head check is already the result code for the caller.
    if (const int head = kxstep::readHead(chunk, kMagic))
        return head;
    const int sx = chunk.getInt();
    const int sy = chunk.getInt();
    const int ly = chunk.getInt();
    const int nv = chunk.getInt();
    // One word per cell is required: 16 steps, 1 layer and 8 rows need 128 words left in the
    // chunk. Testing this before init keeps a bad record from asking for a huge allocation, and
    // makes the casts to unsigned below lossless.
    if (chunk.hasError() || nv < 1 || !kxstep::sizesFit(chunk, {sx, ly, sy}, 1, true, ~std::uint64_t{0})) {
        chunk.setError();
        return 3;
    }
    // The cells are read aside and the matrix takes them only once they are whole.
    KxDataMatrixPolyFloat fresh(systemInfo, 0, true);
    fresh.defaultValue = defaultValue;
    if (!fresh.init(static_cast<std::uint64_t>(sx), static_cast<std::uint64_t>(sy), static_cast<std::uint64_t>(ly),
                    static_cast<unsigned>(nv)))
        return 3;
    for (std::uint64_t i = 0; i < fresh.sizeX * fresh.layers; ++i)
        for (std::uint64_t y = 0; y < fresh.sizeY; ++y)
            fresh.cells[i][y] = chunk.getFloat();
    if (chunk.hasError())
        return 3;
    // Clearing the members first means the swaps leave fresh with a null table and zero counts, so
    // its destructor frees nothing. currentLayer is not part of the record and is checked against
    // the new layer count on each access.
    releaseCells();
    std::swap(cells, fresh.cells);
    std::swap(entries_, fresh.entries_);
    std::swap(rows_, fresh.rows_);
    sizeX = fresh.sizeX;
    sizeY = fresh.sizeY;
    layers = fresh.layers;
    numValues = fresh.numValues;
    return 1;
}
