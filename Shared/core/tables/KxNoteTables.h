// Library-wide note helpers over constant tables: the semitone offset of a scale
// degree and the quantising of a note to a scale (over the 34 scales of
// KxScaleBase.h), the frequency coefficient of a state-variable filter tuned to a
// note at any rate, and two prime tables. Scale rows are held to 0..33 and notes to
// 0..127. Built by the library start-up; any thread may read them afterwards.
#pragma once

#include <array>

inline constexpr int kPrimeCount = 4590;     // 2, 3, 5 … 44101
inline constexpr int kPrimeIndexCount = 44100;

// Entry n: the frequency coefficient of a state-variable filter tuned to note n
// (440 Hz at note 69) running at 88200 Hz; slightly below 2 sin(pi f / 88200),
// increasingly towards the top.
extern const std::array<float, 128> s_SVF88200;

// The first 4590 primes as floats, and for k = 0 .. 44099 the index in that list of
// the largest prime not above k (0 below 2). Empty until the library start-up.
extern float sDataList135table[kPrimeCount];
extern float sroundPrime136table[kPrimeIndexCount];

// [start-up thread] Fills both prime tables.
void initPrimeTables();

// [any thread] The position of the row's octave entry (its 12), searched from the
// fifth entry on: the number of degrees of the scale.
int getOctPosition(int scale);
// [any thread] Semitones of a degree above the root (negative degrees lie below it):
// 12 floor(degree / n) + the row's entry at degree mod n.
int getNoteOffset(int degree, int scale);
// [any thread] The note moved down onto the nearest degree of the scale.
int getScaledNote(unsigned int note, int scale);
// [any thread] The row's 18-character name.
const char* getScaleName(int scale);
// [any thread] s_SVF88200[note] x 88100 / sampleRate, at most 1.
float getFreqForPitch(unsigned int note, double sampleRate);
// [any thread] The two prime tables.
const float* getPrime4590();
const float* getPrime44100();
