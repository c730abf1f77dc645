// Nine single-cycle wave tables of 1024 points plus a guard point equal to point 0,
// with their step tables, so that an oscillator interpolates with one multiply-add
// and no wrap test: value(k + t) = audiotable[k] + audiotablestep[k] x t.
// Constant data: every function is [any thread] and allocates nothing.
#pragma once

inline constexpr int kWaveTableCount = 9;
inline constexpr int kWaveTableLength = 1025;

// Tables one after the other: 0 saw, 1 sine, 2 square with droop, 3 rounded
// triangle, 4 square with rounded edges, 5 saw with rounded reset, 6 plain saw,
// 7 plain square, 8 plain triangle.
extern const float audiotable[kWaveTableCount * kWaveTableLength];
extern const float audiotablestep[kWaveTableCount * kWaveTableLength];
extern const char audiotablenames[4][16];
extern const float waveintegrals[4];

enum eTableEnumeration : int { kTableSaw = 0, kTableSine = 1, kTableSquare = 2, kTableTriangle = 3 };

const float* getSawTable();
const float* getSawStep();
const float* getSineTable();
const float* getSineStep();
const float* getSineTableRM();
const float* getSineStepRM();
const float* getSquareTable();
const float* getSquareStep();
const float* getTriTable();
const float* getTriStep();
const float* getSquareAliasTable();
const float* getSquareAliasStep();
const float* getSawAliasTable();
const float* getSawAliasStep();
const float* getSawTableRM();
const float* getSawStepRM();
const float* getSquareTableRM();
const float* getSquareStepRM();
const float* getPureSquare();
const float* getPureSquareStep();
const float* getTriTableRM();
const float* getTriStepRM();

// Table k (0..8) of either array; null for any other k.
const float* getTable(unsigned k);
const float* getTableStep(unsigned k);
// "saw", "sine", "square" or "tri" for k = 0..3, "empty" otherwise.
const char* getTableName(unsigned k);
// Mean absolute level of the saw, sine, square or triangle; 0 for any other k.
float getWaveIntegral(eTableEnumeration k);
