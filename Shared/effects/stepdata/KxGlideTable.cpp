/*
 * Stores a value and a glide flag per step in two parallel row tables, edits the current layer and
 * moves the table to and from clipboards and chunk records. value() and glide() turn a step into
 * an address, or null where usable() says no, and the editing loops rely on the same test.
 * rowCount_ and stepCount_ describe the allocation, while steps and layers are public sizes that
 * survive deInit, so a table can have sizes but no rows. init must succeed before edits have an
 * effect; read fills a temporary table and swaps its rows in once they are complete.
 */
#include "KxGlideTable.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "KxChunk.h"
#include "KxLibraryStartup.h"
#include "KxStepData.h"
#include "KxSystemInfo.h"
#include "KxTruncate.h"

KxGlideTable::KxGlideTable(KxSystemInfo* info, unsigned long layer, bool noInit)
    : KxInitInterface(layer, noInit), systemInfo(info)
{
    // Repeated in the destructor, so systemInfo and noInitModule have to stay as they are for the
    // table's lifetime.
    if (systemInfo && !noInitModule)
        systemInfo->addInitModule(this);
}

KxGlideTable::~KxGlideTable()
{
    deInit();
    if (systemInfo && !noInitModule)
        systemInfo->removeInitModule(this);
}

// Also cleans up after a partly failed init: either outer table may be null, and rows not yet made
// are null pointers, which delete[] accepts. Calling it again is harmless.
void KxGlideTable::deInit()
{
    for (unsigned l = 0; values && l < rowCount_; ++l)
        delete[] values[l];
    for (unsigned l = 0; glides && l < rowCount_; ++l)
        delete[] glides[l];
    delete[] values;
    delete[] glides;
    values = nullptr;
    glides = nullptr;
    rowCount_ = stepCount_ = 0;
}

// Releases the old rows before allocating, so a failure leaves no rows at all, yet steps and
// layers already hold the new sizes. Callers that must keep the old contents build a second table
// first, as read does.
bool KxGlideTable::init(unsigned n, unsigned rowCount)
{
    deInit();
    steps = n;
    layers = rowCount;
    values = new (std::nothrow) float*[rowCount]();
    glides = new (std::nothrow) std::uint64_t*[rowCount]();
    bool whole = values && glides;
    // Counted before the rows exist, so that deInit releases what was made.
    if (whole)
        rowCount_ = rowCount;
    for (unsigned l = 0; whole && l < rowCount; ++l) {
        values[l] = new (std::nothrow) float[n]();
        glides[l] = new (std::nothrow) std::uint64_t[n]();
        whole = values[l] && glides[l];
    }
    if (!whole) {
        deInit();
        return false;
    }
    // Set last: while stepCount_ is 0, usable() refuses every step.
    stepCount_ = n;
    return true;
}

// The pointer lies in a row of the current layer and becomes invalid with the next init, deInit or
// successful read.
float* KxGlideTable::value(unsigned long x) const { return usable(x) ? values[currentLayer] + x : nullptr; }

std::uint64_t* KxGlideTable::glide(unsigned long x) const { return usable(x) ? glides[currentLayer] + x : nullptr; }

// ---- steps ---------------------------------------------------------------------------

void KxGlideTable::incValue(unsigned long step)
{
    if (float* v = value(step))
        *v = *v == maxValue ? 0.0f : *v + 1.0f;
}

// The reverse of incValue: with maxValue 3, 0 becomes 3 and 3 becomes 2.
void KxGlideTable::deIncValue(unsigned long step)
{
    if (float* v = value(step))
        *v = *v <= 0.0f ? maxValue : *v - 1.0f;
}

void KxGlideTable::incBtnValue(unsigned long step)
{
    // Toggles between 0 and 1; a flag holding another number becomes 1.
    if (std::uint64_t* g = glide(step))
        *g = *g == 1 ? 0 : 1;
}

void KxGlideTable::defaultize()
{
    // The loop ends at the first unusable step, so a table without rows, or a current layer
    // outside it, is left alone without a separate check.
    for (unsigned long x = 0; usable(x); ++x) {
        *value(x) = 0.0f;
        *glide(x) = 0;
    }
}

void KxGlideTable::randomize()
{
    for (unsigned long x = 0; usable(x); ++x) {
        const float u1 = kxstep::drawUnit();
        float v;
        // With a zero probability set, the first draw only decides whether the step is 0 and a
        // fresh one picks the value. Rounding is to the nearest whole number: with maxValue 12, a
        // draw of 0.25 gives 3.5 and stores 3.
        if (zeroProbability != 0.0f)
            v = u1 <= zeroProbability ? 0.0f : std::trunc(kxstep::drawUnit() * maxValue + 0.5f);
        else
            v = std::trunc(u1 * maxValue + 0.5f);
        *value(x) = v;
        *glide(x) = kxstep::drawUnit() > zeroProbability ? 1 : 0;
    }
}

// Moves the non-zero values by a random share of the range and leaves zero steps at zero, so the
// pattern of empty steps survives.
void KxGlideTable::mutate()
{
    for (unsigned long x = 0; usable(x); ++x) {
        float* v = value(x);
        if (*v == 0.0f)
            continue;
        const float m = kxstep::drawHalfUnit();
        // With maxValue 13 and m = 0.25 the offset is 3: a value of 4 becomes 7, while 10 reaches
        // 13 and restarts at 1. With maxValue 1 the offset is 0 and a 1 stays 1.
        float next = *v + m * (maxValue - 1.0f);
        if (next >= maxValue)
            next = 1.0f;
        // The lower wrap avoids 0, because a step that became 0 would be skipped by later calls.
        if (next <= 0.0f)
            next = maxValue - 1.0f;
        *v = next;
    }
}

void KxGlideTable::leftShift(unsigned long a, unsigned long b)
{
    std::uint64_t end = 0;
    // The range is limited by the allocated steps too, because the loop below dereferences value()
    // and glide() without a null check.
    if (!usable(a) || !kxstep::shiftRange(a, b, std::min(steps, stepCount_), end))
        return;
    // Saved before the loop overwrites step a; values 5 6 7 become 6 7 5.
    const float kept = *value(a);
    for (unsigned long x = a; x + 1 < end; ++x) {
        *value(x) = *value(x + 1);
        *glide(x) = 0;
    }
    *value(end - 1) = kept;
}

void KxGlideTable::rightShift(unsigned long a, unsigned long b)
{
    std::uint64_t end = 0;
    if (!usable(a) || !kxstep::shiftRange(a, b, std::min(steps, stepCount_), end))
        return;
    // Each swap drops the previous step's pair into x and picks up the old one, so values 5 6 7
    // become 7 5 6 with their flags. The last pair picked up goes to step a after the loop.
    float carryValue = *value(a);
    std::uint64_t carryGlide = *glide(a);
    for (unsigned long x = a + 1; x < end; ++x) {
        std::swap(carryValue, *value(x));
        std::swap(carryGlide, *glide(x));
    }
    *value(a) = carryValue;
    *glide(a) = carryGlide;
}

// Writes exactly `steps` floats, with 0 for steps that have no storage, so a reader gets a full
// buffer even from a table without rows.
void KxGlideTable::getYData(float* out) const
{
    for (unsigned long x = 0; x < steps; ++x)
        out[x] = usable(x) ? *value(x) : 0.0f;
}

// ---- clipboards ------------------------------------------------------------------------

void KxGlideTable::copy(unsigned long a, unsigned long b)
{
    kxstep::copyToClipboard(*this, KxStaticCopyHelper::glideTable, false, a, b);
}

void KxGlideTable::doDimensionalCopy(unsigned long a, unsigned long b)
{
    kxstep::copyToClipboard(*this, KxStaticCopyHelper::glideTableDimensional, true, a, b);
}

void KxGlideTable::paste(unsigned long a, unsigned long b) { pasteFrom(false, a, b); }

void KxGlideTable::doDimensionalPaste(unsigned long a, unsigned long b) { pasteFrom(true, a, b); }

void KxGlideTable::pasteFrom(bool dimensional, unsigned long a, unsigned long b)
{
    const auto* source = dynamic_cast<const KxGlideTable*>(
        kxstep::findClone(dimensional ? KxStaticCopyHelper::glideTableDimensional : KxStaticCopyHelper::glideTable, dimensional,
                          dimensional ? dimensionalCopyKey : copyKey));
    // usable(0) confirms that each side's current layer has rows; the clone is read from its own
    // current layer.
    if (!source || !usable(0) || !source->usable(0))
        return;
    // A clone of another size is read only within its own steps.
    const kxstep::PasteRanges ranges = kxstep::pasteRanges(a, b, std::min(steps, stepCount_), source->copyStart,
                                                           source->copyEnd, std::min(source->steps, source->stepCount_));
    // Both addresses are dereferenced unchecked, which is why the step counts handed to
    // pasteRanges are capped by what each table has allocated.
    kxstep::tile(ranges, [&](std::uint64_t x, std::uint64_t s) {
        *glide(x) = *source->glide(s);
        *value(x) = *source->value(s);
    });
}

KxInitInterface* KxGlideTable::createClone()
{
    auto* clone = new KxGlideTable(systemInfo, 0, true);
    // A table without rows yields a clone without rows. If the clone's rows cannot be allocated,
    // the caller gets null.
    if (values) {
        if (!clone->init(steps, layers)) {
            delete clone;
            return nullptr;
        }
        // init used the public sizes, so the copy is limited to what both tables really hold.
        const unsigned rowsBoth = std::min(rowCount_, clone->rowCount_);
        const unsigned stepsBoth = std::min(stepCount_, clone->stepCount_);
        for (unsigned l = 0; l < rowsBoth; ++l) {
            std::copy(values[l], values[l] + stepsBoth, clone->values[l]);
            std::copy(glides[l], glides[l] + stepsBoth, clone->glides[l]);
        }
    }
    clone->currentLayer = currentLayer;
    clone->setInitLayer(initLayer);
    clone->copyKey = copyKey;
    clone->dimensionalCopyKey = dimensionalCopyKey;
    return clone;
}

// ---- record ----------------------------------------------------------------------------

void KxGlideTable::write(KxChunk& chunk)
{
    chunk.addInt(kMagic);
    chunk.addInt(kVersion);
    chunk.addInt(static_cast<int>(layers));
    chunk.addInt(static_cast<int>(steps));
    chunk.addInt(static_cast<int>(currentLayer));
    // A fractional maxValue loses its fraction in the record: 12.5 is stored as 12.
    chunk.addInt(kxTruncate<int>(maxValue));
    // A table without rows writes zero pairs, so the record always holds the pairs
    // its sizes announce.
    for (unsigned l = 0; l < layers; ++l) {
        for (unsigned x = 0; x < steps; ++x) {
            const bool held = values && l < rowCount_ && x < stepCount_;
            chunk.addFloat(held ? values[l][x] : 0.0f);
            // Only the low 32 bits of a flag are stored, since the record gives it one word.
            chunk.addInt(held ? static_cast<int>(static_cast<std::uint32_t>(glides[l][x])) : 0);
        }
    }
}

int KxGlideTable::read(KxChunk& chunk, bool skip)
{
    if (const int head = kxstep::readHead(chunk, kMagic))
        return head;
    const int rowCount = chunk.getInt();
    const int n = chunk.getInt();
    chunk.getInt(); // the writer's current layer: the owner's choice stays
    const int top = chunk.getInt();
    // Two words per step are needed, value and flag: 2 layers of 16 steps require 64 words left.
    // The check also applies to a skipped record and bounds the loops below.
    if (chunk.hasError() || !kxstep::sizesFit(chunk, {rowCount, n}, 2, true, ~std::uint64_t{0})) {
        chunk.setError();
        return 3;
    }
    const auto pairs = static_cast<std::uint64_t>(rowCount) * static_cast<std::uint64_t>(n);
    if (skip) {
        for (std::uint64_t k = 0; k < pairs; ++k) {
            chunk.getFloat();
            chunk.getInt();
        }
        return chunk.hasError() ? 3 : 1;
    }
    // The rows are read aside and the table takes them only once they are whole.
    KxGlideTable fresh(systemInfo, 0, true);
    if (!fresh.init(static_cast<unsigned>(n), static_cast<unsigned>(rowCount)))
        return 3;
    for (unsigned l = 0; l < fresh.layers; ++l) {
        for (unsigned x = 0; x < fresh.steps; ++x) {
            fresh.values[l][x] = chunk.getFloat();
            // Going through 32 unsigned bits stops a negative word from being sign-extended into
            // the 64-bit flag.
            fresh.glides[l][x] = static_cast<std::uint32_t>(chunk.getInt());
        }
    }
    if (chunk.hasError())
        return 3;
    // Emptied first so that the swaps hand fresh nothing to free; the counts travel with their
    // rows because deInit relies on them.
    deInit();
    std::swap(values, fresh.values);
    std::swap(glides, fresh.glides);
    std::swap(rowCount_, fresh.rowCount_);
    std::swap(stepCount_, fresh.stepCount_);
    steps = fresh.steps;
    layers = fresh.layers;
    maxValue = static_cast<float>(top);
    return 1;
}
