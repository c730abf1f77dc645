/*
 * Holds list-entry indices from 0 to maximum - 1, wrapping them on single steps and filling or
 * copying whole rows. The range shifts go through the same wrapping steps.
 */
#include "KxListLine.h"

#include "KxLibraryStartup.h"

#include <cmath>
#include <cstring>

KxListLine::KxListLine(KxSystemInfo* ctx, std::uint64_t stepCount, std::uint64_t dimCount, bool notInitModule)
    : KxStepRow(ctx, stepCount, dimCount, kKind, notInitModule) {}

void KxListLine::incValue(std::uint64_t step) {
    const float v = valueAt(step) + 1.0f;
    // With maximum 4, entry 2 goes to 3, and entry 3 reaches 4 and becomes 0.
    setValueAt(step, v >= maximum ? 0.0f : v);
}

void KxListLine::deIncValue(std::uint64_t step) {
    const float v = valueAt(step);
    // At 0 the subtraction starts from maximum instead: with maximum 4, 0 becomes 3.
    setValueAt(step, (v <= 0.0f ? maximum : v) - 1.0f);
}

void KxListLine::randomize() {
    float* row = currentRow();
    if (row == nullptr) return;
    for (std::uint64_t s = 0; s < steps; ++s) {
        const float u1 = drawUniform();
        if (density == 0.0f) row[s] = std::trunc((maximum - 1.0f) * u1 + 0.5f);
        else if (density == -1.0f) row[s] = std::trunc((maximum - 2.0f) * drawUniform()) + 1.0f;
        else if (u1 > density) row[s] = std::trunc((maximum - 1.0f) * drawUniform() + 0.5f);
        else row[s] = defaultValue;
    }
}

void KxListLine::upShift(std::uint64_t from, std::uint64_t to) {
    for (std::uint64_t s = from; s < to && s < steps; ++s) deIncValue(s);
}

void KxListLine::downShift(std::uint64_t from, std::uint64_t to) {
    for (std::uint64_t s = from; s < to && s < steps; ++s) incValue(s);
}

void KxListLine::getYData(float* out) const {
    // out needs room for steps floats; if the row does not exist it is left untouched.
    if (out != nullptr && rows != nullptr && yDataDimension < dims)
        std::memcpy(out, rows[yDataDimension], steps * sizeof(float));
}

KxInitInterface* KxListLine::createClone() { return finishClone(new KxListLine(context, steps, dims, true)); }

void KxListLine::adoptLayout(std::uint64_t blockSteps, std::uint64_t blockDims, int) {
    // A block of the same size skips init, and the maximum word is ignored.
    if (blockSteps != steps || blockDims != dims) init(blockSteps, blockDims);
}

KxCopyHelper& KxListLine::plainClipboard() const { return kxStaticCopyHelper(KxStaticCopyHelper::listlineTable); }

KxCopyHelper& KxListLine::dimensionalClipboard() const {
    return kxStaticCopyHelper(KxStaticCopyHelper::listlineDimensional);
}
