// A row of multi-state buttons per dimension: 0 is off and the states run up to
// the row maximum inclusive. Edited by KxBtnLineView; see KxStepRow for what the
// two step rows share.
// Everything here runs on the main (GUI) thread.
#pragma once

#include "KxStepRow.h"

class KxBtnLine : public KxStepRow {
public:
    static constexpr int kKind = 8;

    // [main thread] steps x dims values at the default; registers with context's
    // init modules (when there is a context) unless noInitModule is set.
    KxBtnLine(KxSystemInfo* context, std::uint64_t steps, std::uint64_t dims, bool noInitModule = false);

    // [main thread] Steps of the current row; values wrap between maximum and 0.
    void incValue(std::uint64_t step) override;
    void deIncValue(std::uint64_t step) override;
    // A positive density is the chance of a step staying off.
    void randomize() override;
    // With alternateDefault, even steps get 1 - default and odd steps the default.
    void defaultize() override;
    KxInitInterface* createClone() override;

    bool alternateDefault = false;

protected:
    void adoptLayout(std::uint64_t blockSteps, std::uint64_t blockDims, int maximumWord) override;
    KxCopyHelper& plainClipboard() const override;
    KxCopyHelper& dimensionalClipboard() const override;
};
