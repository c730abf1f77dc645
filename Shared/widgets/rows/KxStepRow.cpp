/*
 * Keeps the step values in one separately allocated array per dimension and implements the edits,
 * clipboard transfers and chunk block that work on them. The edits and pastes reach their data
 * through currentRow and do nothing when it gives null. A layout change goes through init, which
 * swaps in a complete new set of arrays. Copies are clones held by a clipboard helper, found again
 * by key when pasting.
 */
#include "KxStepRow.h"

#include "KxAligned.h"
#include "KxChunk.h"
#include "KxCopyHelper.h"
#include "KxRandStart.h"
#include "KxSystemInfo.h"

#include <cmath>
#include <cstring>
#include <new>

KxStepRow::KxStepRow(KxSystemInfo* ctx, std::uint64_t stepCount, std::uint64_t dimCount, int kindNumber,
                     bool notInitModule)
    : KxInitInterface(0, notInitModule), context(ctx) {
    init(stepCount, dimCount);
    kind = kindNumber;
    if (context != nullptr && !noInitModule) context->addInitModule(this);
}

KxStepRow::~KxStepRow() {
    deInit();
    if (context != nullptr && !noInitModule) context->removeInitModule(this);
}

bool KxStepRow::init(std::uint64_t stepCount, std::uint64_t dimCount) {
    if (stepCount == steps && dimCount == dims && rows != nullptr) return true;
    if (stepCount > kMaxCount || dimCount > kMaxCount) return false;
    // The new table is completed before the old one is released, so a failed allocation only has
    // to undo its own arrays.
    float** table = nullptr;
    if (dimCount > 0) {
        table = new (std::nothrow) float*[dimCount]();
        if (table == nullptr) return false;
        for (std::uint64_t d = 0; d < dimCount; ++d) {
            // A row of no steps still gets one float, so a null result can only mean that the
            // allocation failed.
            table[d] = KxAlocAlignedKxFloat(stepCount > 0 ? stepCount : 1);
            if (table[d] == nullptr) {
                for (std::uint64_t k = 0; k < d; ++k) KxDeAlocAligned(table[k]);
                delete[] table;
                return false;
            }
            for (std::uint64_t s = 0; s < stepCount; ++s) table[d][s] = defaultValue;
        }
    }
    // deInit frees as many arrays as dims says, so the new counts may be stored only after it has
    // run.
    deInit();
    rows = table;
    steps = stepCount;
    dims = dimCount;
    return true;
}

void KxStepRow::deInit() {
    if (rows != nullptr) {
        for (std::uint64_t d = 0; d < dims; ++d) KxDeAlocAligned(rows[d]);
        delete[] rows;
    }
    // steps and dims keep their values; a null rows is what tells the other methods that there is
    // no storage.
    rows = nullptr;
}

float* KxStepRow::currentRow() const { return rowOf(currentDimension); }

float KxStepRow::valueAt(std::uint64_t step) const {
    const float* row = currentRow();
    return row != nullptr && step < steps ? row[step] : 0.0f;
}

void KxStepRow::setValueAt(std::uint64_t step, float v) {
    float* row = currentRow();
    if (row != nullptr && step < steps) row[step] = v;
}

float KxStepRow::drawUniform() { return static_cast<float>(kxAdvanceRandStart()) * 2.3283064e-10f + 0.5f; }

void KxStepRow::defaultize() {
    float* row = currentRow();
    if (row == nullptr) return;
    for (std::uint64_t s = 0; s < steps; ++s) row[s] = defaultValue;
}

// Moves each non-zero step of the current row by a random amount, wrapping within 1 to maximum -
// 1. Steps at 0 are skipped and so stay 0.
void KxStepRow::mutate() {
    float* row = currentRow();
    if (row == nullptr) return;
    const float m = maximum;
    for (std::uint64_t s = 0; s < steps; ++s) {
        if (row[s] == 0.0f) continue;
        // This scale is half of drawUniform's and so is the offset, which puts h between 0 and
        // 0.5: a step moves up by at most half of maximum - 1.
        const float h = static_cast<float>(kxAdvanceRandStart()) * 1.1641532e-10f + 0.25f;
        float t = row[s] + h * (m - 1.0f);
        // With maximum 9 and h 0.25 the move is 2: a step of 5 becomes 7, while 8 reaches 10 and
        // wraps to 1.
        if (t >= m) t = 1.0f;
        if (t <= 0.0f) t = m - 1.0f;
        row[s] = t;
    }
}

void KxStepRow::leftShift(std::uint64_t from, std::uint64_t to) {
    float* row = currentRow();
    const std::uint64_t end = to == 0 ? openLeftEnd() : to;
    if (row == nullptr || end == 0 || end > steps || from >= steps) return;
    if (end - 1 <= from) {
        row[end - 1] = row[from];
        return;
    }
    // The first value is saved because the move overwrites it, and memmove is needed because the
    // ranges overlap. Steps 1 2 3 4 rotated over 0 to 4 become 2 3 4 1.
    const float first = row[from];
    std::memmove(row + from, row + from + 1, (end - 1 - from) * sizeof(float));
    row[end - 1] = first;
}

void KxStepRow::rightShift(std::uint64_t from, std::uint64_t to) {
    float* row = currentRow();
    const std::uint64_t end = to == 0 ? steps : to;
    // An end beyond the row is refused, not clamped, and a range of fewer than two steps has
    // nothing to rotate. Steps 1 2 3 4 become 4 1 2 3.
    if (row == nullptr || end > steps || from + 1 >= end) return;
    const float last = row[end - 1];
    std::memmove(row + from + 1, row + from, (end - 1 - from) * sizeof(float));
    row[from] = last;
}

void KxStepRow::copy(std::uint64_t from, std::uint64_t to) {
    if (copyKey != kNoKey) plainClipboard().doCopy(this, from, to);
}

void KxStepRow::doDimensionalCopy(unsigned long from, unsigned long to) {
    if (dimensionalCopyKey != kNoKey) dimensionalClipboard().doDimensionalCopy(this, from, to);
}

void KxStepRow::paste(std::uint64_t from, std::uint64_t to) { pasteFrom(plainClipboard(), false, from, to); }

void KxStepRow::doDimensionalPaste(unsigned long from, unsigned long to) {
    pasteFrom(dimensionalClipboard(), true, from, to);
}

void KxStepRow::pasteFrom(KxCopyHelper& clipboard, bool dimensional, std::uint64_t from, std::uint64_t to) {
    const unsigned long key = dimensional ? dimensionalCopyKey : copyKey;
    const KxStepRow* clone = nullptr;
    for (KxInitInterface* entry : clipboard.clones) {
        if (entry != nullptr && (dimensional ? entry->dimensionalCopyKey : entry->copyKey) == key) {
            // The search ends at the first matching key; if that entry is not a step row the cast
            // gives null and nothing is pasted.
            clone = dynamic_cast<const KxStepRow*>(entry);
            break;
        }
    }
    float* row = currentRow();
    const float* source = clone != nullptr ? clone->currentRow() : nullptr;
    if (source == nullptr || row == nullptr) return;
    // Equal ends stand for the whole row, here for the target and below for the copied range.
    if (from == to) {
        from = 0;
        to = steps;
    }
    to = to < steps ? to : steps;
    std::uint64_t a = clone->copyStart, b = clone->copyEnd;
    if (a == b) {
        a = 0;
        b = steps;
    }
    b = b < clone->steps ? b : clone->steps;
    // Clamping can leave a range empty, for instance when it starts past its row's end. The loop
    // below needs b above a to index the source.
    if (to <= from || b <= a) return;
    std::uint64_t j = a;
    // The copied range repeats until the target is full: 4 copied steps pasted over 6 give source
    // steps 0 1 2 3 0 1.
    for (std::uint64_t s = from; s < to; ++s) {
        row[s] = source[j];
        if (++j >= b) j = a;
    }
}

KxInitInterface* KxStepRow::finishClone(KxStepRow* clone) const {
    clone->init(steps, dims);
    // init can fail for lack of memory, so the values are copied only once the clone's layout
    // matches.
    if (clone->rows != nullptr && clone->steps == steps && clone->dims == dims)
        for (std::uint64_t d = 0; d < dims; ++d) std::memcpy(clone->rows[d], rows[d], steps * sizeof(float));
    clone->currentDimension = currentDimension;
    clone->setInitLayer(initLayer);
    clone->copyKey = copyKey;
    clone->dimensionalCopyKey = dimensionalCopyKey;
    return clone;
}

int KxStepRow::read(KxChunk& chunk, bool skip) {
    if (chunk.wordsRemaining() < 6) {
        chunk.setError();
        return kReadBadElement;
    }
    const int tag = chunk.getInt();
    const int version = chunk.getInt();
    const int blockDims = chunk.getInt();
    const int blockSteps = chunk.getInt();
    chunk.getInt(); // the writer's current dimension: the row keeps its own
    const int maximumWord = chunk.getInt();
    if (tag != kTag) return kReadBadElement;
    if (version > kVersion) return kReadBadVersion;
    if (blockDims < 0 || blockSteps < 0) return kReadBadElement;
    const auto d = static_cast<std::uint64_t>(blockDims);
    const auto n = static_cast<std::uint64_t>(blockSteps);
    // Both counts are capped first, so the product is at most 2^40 and cannot overflow before it
    // is compared with the words left.
    if (d > kMaxCount || n > kMaxCount || d * n > chunk.wordsRemaining()) return kReadBadElement;
    // An empty block carries no values and leaves the layout as it is.
    if (d == 0 || n == 0) return kReadOk;
    if (!skip && !fixedLayout) adoptLayout(n, d, maximumWord);
    for (std::uint64_t dim = 0; dim < d; ++dim) {
        // Each value is read from the chunk even when it is not stored, so the position ends up
        // after the block when skipping or when the block is larger than the row.
        float* row = skip ? nullptr : rowOf(dim);
        for (std::uint64_t s = 0; s < n; ++s) {
            const float v = chunk.getFloat();
            if (row != nullptr && s < steps) row[s] = std::isfinite(v) ? v : 0.0f;
        }
    }
    // A smaller adopted layout can leave the current dimension outside the rows; it falls back to
    // the last one.
    if (dims > 0 && currentDimension >= dims) currentDimension = dims - 1;
    return kReadOk;
}

void KxStepRow::write(KxChunk& chunk) {
    chunk.addInt(kTag);
    chunk.addInt(kVersion);
    chunk.addInt(static_cast<int>(dims));
    chunk.addInt(static_cast<int>(steps));
    chunk.addInt(static_cast<int>(currentDimension));
    // Converting a float outside the int range is undefined, so such a maximum, or a NaN, is
    // written as 0.
    chunk.addInt(maximum >= -2147483648.0f && maximum < 2147483648.0f ? static_cast<int>(maximum) : 0);
    // After deInit the counts can outlast the arrays; zeros are then written so that the number of
    // values still matches the header.
    for (std::uint64_t d = 0; d < dims; ++d)
        for (std::uint64_t s = 0; s < steps; ++s) chunk.addFloat(rows != nullptr ? rows[d][s] : 0.0f);
}
