#include "tables/KxNoteTables.h"

#include "KxScaleBase.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

inline int scaleRow(int scale) { return std::clamp(scale, 0, kScaleCount - 1); }

// The filter coefficient for each note: the exact coefficient 2 sin(pi f / 88200)
// times (1 - c f), where c, the shortfall per hertz, follows the rows the table was
// known by. Below note 60 c stays at that row's value (lower rows are known to too
// few digits to say more); between the rows it is interpolated linearly in note.
std::array<float, 128> buildNoteCoefficients() {
    struct Row {
        int note;
        double value;
    };
    static constexpr Row kRows[] = {{60, 0.018629}, {69, 0.031318},  {72, 0.037237},  {84, 0.074393},
                                    {96, 0.148404}, {108, 0.294897}, {120, 0.579025}, {127, 0.845684}};
    constexpr double kPi = 3.14159265358979323846;
    auto hz = [](double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); };
    auto exact = [&](double note) { return 2.0 * std::sin(kPi * hz(note) / 88200.0); };
    double shortfall[std::size(kRows)];
    for (size_t k = 0; k < std::size(kRows); ++k)
        shortfall[k] = (1.0 - kRows[k].value / exact(kRows[k].note)) / hz(kRows[k].note);
    std::array<float, 128> table{};
    for (int n = 0; n < 128; ++n) {
        double c = shortfall[0];
        for (size_t k = 1; k < std::size(kRows); ++k) {
            if (n <= kRows[k].note) {
                const double t = std::max(0.0, static_cast<double>(n - kRows[k - 1].note) / (kRows[k].note - kRows[k - 1].note));
                c = shortfall[k - 1] + (shortfall[k] - shortfall[k - 1]) * t;
                break;
            }
        }
        table[static_cast<size_t>(n)] = static_cast<float>(exact(n) * (1.0 - c * hz(n)));
    }
    return table;
}

} // namespace

const std::array<float, 128> s_SVF88200 = buildNoteCoefficients();

float sDataList135table[kPrimeCount] = {};
float sroundPrime136table[kPrimeIndexCount] = {};

void initPrimeTables() {
    // A sieve over the numbers up to the last prime of the list.
    constexpr int kLast = 44101;
    std::vector<bool> composite(kLast + 1, false);
    int count = 0;
    for (int k = 2; k <= kLast && count < kPrimeCount; ++k) {
        if (composite[static_cast<size_t>(k)]) continue;
        sDataList135table[count++] = static_cast<float>(k);
        for (long m = static_cast<long>(k) * k; m <= kLast; m += k) composite[static_cast<size_t>(m)] = true;
    }
    int index = 0;
    for (int k = 0; k < kPrimeIndexCount; ++k) {
        while (index + 1 < kPrimeCount && sDataList135table[index + 1] <= static_cast<float>(k)) ++index;
        sroundPrime136table[k] = k < 2 ? 0.0f : static_cast<float>(index);
    }
}

int getOctPosition(int scale) {
    const int* row = scales[scaleRow(scale)];
    for (int i = 4; i < kScaleLength; ++i)
        if (row[i] == 12) return i;
    return kScaleLength - 1;
}

int getNoteOffset(int degree, int scale) {
    const int row = scaleRow(scale);
    const int n = s_ScaleOctPos[row] ? static_cast<int>(s_ScaleOctPos[row] - scales[row]) : getOctPosition(row);
    // Floor division and a remainder that is never negative.
    int octaves = degree / n;
    int rest = degree % n;
    if (rest < 0) {
        rest += n;
        --octaves;
    }
    return 12 * octaves + scales[row][rest];
}

int getScaledNote(unsigned int note, int scale) {
    const int row = scaleRow(scale);
    const int held = static_cast<int>(std::min(note, 127u));
    const int within = held % 12;
    int degree = 0;
    for (int i = 0; i < kScaleLength && scales[row][i] <= within; ++i) degree = scales[row][i];
    return held - within + degree;
}

const char* getScaleName(int scale) { return scaleNames[scaleRow(scale)]; }

float getFreqForPitch(unsigned int note, double sampleRate) {
    const double f = static_cast<double>(s_SVF88200[std::min(note, 127u)]) * 88100.0 / sampleRate;
    // A rate that is no number gives no coefficient at all.
    return f < 1.0 ? static_cast<float>(f) : (f >= 1.0 ? 1.0f : 0.0f);
}

const float* getPrime4590() { return sDataList135table; }

const float* getPrime44100() { return sroundPrime136table; }
