/*
 * Turns table numbers into addresses inside two flat constant arrays, one of values and one of
 * steps. The named getters are fixed indices into getTable and getTableStep, so a value pointer
 * and a step pointer taken for the same number describe the same wave and are read with the same
 * point index. Nothing is copied: callers share the arrays themselves.
 */
#include "KxWaveTables.h"

const char audiotablenames[4][16] = {"saw", "sine", "square", "tri"};
const float waveintegrals[4] = {0.45050138f, 0.63661778f, 0.83637053f, 0.46326768f};

namespace {

// The order must follow the order of the blocks in both arrays, since each number is multiplied by
// the block length.
enum Table : unsigned {
    kSaw = 0, kSine, kSquare, kTri, kSquareAlias, kSawAlias, kSawRM, kSquareRM, kTriRM
};

} // namespace

const float* getTable(unsigned k)
{
    // Table 2 starts at 2 x 1025 = 2050. A negative number converted to unsigned becomes huge and
    // gives null too.
    return k < kWaveTableCount ? audiotable + k * kWaveTableLength : nullptr;
}

const float* getTableStep(unsigned k)
{
    return k < kWaveTableCount ? audiotablestep + k * kWaveTableLength : nullptr;
}

const float* getSawTable() { return getTable(kSaw); }
const float* getSawStep() { return getTableStep(kSaw); }
const float* getSineTable() { return getTable(kSine); }
const float* getSineStep() { return getTableStep(kSine); }
const float* getSineTableRM() { return getTable(kSine); }
const float* getSineStepRM() { return getTableStep(kSine); }
const float* getSquareTable() { return getTable(kSquare); }
const float* getSquareStep() { return getTableStep(kSquare); }
const float* getTriTable() { return getTable(kTri); }
const float* getTriStep() { return getTableStep(kTri); }
const float* getSquareAliasTable() { return getTable(kSquareAlias); }
const float* getSquareAliasStep() { return getTableStep(kSquareAlias); }
const float* getSawAliasTable() { return getTable(kSawAlias); }
const float* getSawAliasStep() { return getTableStep(kSawAlias); }
const float* getSawTableRM() { return getTable(kSawRM); }
const float* getSawStepRM() { return getTableStep(kSawRM); }
const float* getSquareTableRM() { return getTable(kSquareRM); }
const float* getSquareStepRM() { return getTableStep(kSquareRM); }
// The same memory as getSquareTableRM.
const float* getPureSquare() { return getTable(kSquareRM); }
const float* getPureSquareStep() { return getTableStep(kSquareRM); }
const float* getTriTableRM() { return getTable(kTriRM); }
const float* getTriStepRM() { return getTableStep(kTriRM); }

const char* getTableName(unsigned k)
{
    return k < 4 ? audiotablenames[k] : "empty";
}

float getWaveIntegral(eTableEnumeration k)
{
    // The enumeration is int-based and can carry a negative value, hence the lower bound.
    return k >= 0 && k < 4 ? waveintegrals[k] : 0.0f;
}
