/*
 * Holds button states that run from 0 to maximum inclusive. Single steps change through valueAt
 * and setValueAt, while the bulk operations write straight into the row that currentRow returns.
 */
#include "KxBtnLine.h"

#include "KxLibraryStartup.h"

#include <cmath>

KxBtnLine::KxBtnLine(KxSystemInfo* ctx, std::uint64_t stepCount, std::uint64_t dimCount, bool notInitModule)
    : KxStepRow(ctx, stepCount, dimCount, kKind, notInitModule) {}

void KxBtnLine::incValue(std::uint64_t step) {
    const float v = valueAt(step);
    // With maximum 3 the states run 0, 1, 2, 3 and then 0 again, since the wrap waits until v has
    // reached maximum.
    setValueAt(step, v < maximum ? v + 1.0f : 0.0f);
}

void KxBtnLine::deIncValue(std::uint64_t step) {
    const float v = valueAt(step);
    setValueAt(step, v <= 0.0f ? maximum : v - 1.0f);
}

void KxBtnLine::randomize() {
    float* row = currentRow();
    if (row == nullptr) return;
    for (std::uint64_t s = 0; s < steps; ++s) {
        const float u1 = drawUniform();
        if (density != 0.0f && u1 <= density) {
            row[s] = 0.0f;
            continue;
        }
        // With a density, the first draw only decides whether the step stays off, so the state
        // needs a draw of its own.
        const float u = density == 0.0f ? u1 : drawUniform();
        // Adding 0.5 before truncating rounds to the nearest state: maximum 3 and u 0.9 give
        // trunc(3.2) = 3.
        row[s] = std::trunc(maximum * u + 0.5f);
    }
}

void KxBtnLine::defaultize() {
    float* row = currentRow();
    if (!alternateDefault || row == nullptr) {
        KxStepRow::defaultize();
        return;
    }
    for (std::uint64_t s = 0; s < steps; ++s) row[s] = s % 2 == 0 ? 1.0f - defaultValue : defaultValue;
}

KxInitInterface* KxBtnLine::createClone() { return finishClone(new KxBtnLine(context, steps, dims, true)); }

void KxBtnLine::adoptLayout(std::uint64_t blockSteps, std::uint64_t blockDims, int maximumWord) {
    init(blockSteps, blockDims);
    maximum = static_cast<float>(maximumWord);
}

KxCopyHelper& KxBtnLine::plainClipboard() const { return kxStaticCopyHelper(KxStaticCopyHelper::btnlineTable); }

KxCopyHelper& KxBtnLine::dimensionalClipboard() const {
    return kxStaticCopyHelper(KxStaticCopyHelper::btnlineDimensional);
}
