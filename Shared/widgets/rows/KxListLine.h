// A row of list-entry indices per dimension: 0 up to maximum - 1. Edited by
// KxListLineView; see KxStepRow for what the two step rows share. A second
// dimension (yDataDimension) can be handed out whole through getYData.
// Everything here runs on the main (GUI) thread.
#pragma once

#include "KxStepRow.h"

class KxListLine : public KxStepRow {
public:
    static constexpr int kKind = 9;

    // [main thread] steps x dims values at the default; registers with context's
    // init modules (when there is a context) unless noInitModule is set.
    KxListLine(KxSystemInfo* context, std::uint64_t steps, std::uint64_t dims, bool noInitModule = false);

    // [main thread] Steps of the current row; values wrap between maximum - 1 and 0.
    void incValue(std::uint64_t step) override;
    void deIncValue(std::uint64_t step) override;
    // Density 0 draws every step; -1 draws entries 1 .. maximum - 2; otherwise a
    // step whose draw is not above the density gets the default.
    void randomize() override;
    KxInitInterface* createClone() override;
    // deIncValue / incValue on every step of [from, to).
    void upShift(std::uint64_t from, std::uint64_t to);
    void downShift(std::uint64_t from, std::uint64_t to);
    // Copies the steps values of the y-data dimension's row to out (nothing
    // without that row).
    void getYData(float* out) const;

    std::uint64_t yDataDimension = 0;

protected:
    // The last step stays in place in an open-ended left shift.
    std::uint64_t openLeftEnd() const override { return steps > 0 ? steps - 1 : 0; }
    void adoptLayout(std::uint64_t blockSteps, std::uint64_t blockDims, int maximumWord) override;
    KxCopyHelper& plainClipboard() const override;
    KxCopyHelper& dimensionalClipboard() const override;
};
