/*
 * Turns a Rate value into a table row, and the row into text, a cycle length in samples or a phase
 * step.
 */
#include "KxLfoSyncRows.h"

#include <cmath>

namespace {

struct Row {
    const char* text;
    double beats;
};

constexpr Row kRows[kLfoSyncRowCount] = {
    {"OFF", 0.0},  {"4/1", 16.0},  {"3/1", 12.0},    {"2/1", 8.0},   {"3/2", 6.0},    {"1/1", 4.0},
    {"1/1 T", 3.0}, {"1/2", 2.0},  {"1/2 T", 1.5},   {"1/4", 1.0},   {"1/4 T", 0.75}, {"1/8", 0.5},
    {"1/8 T", 0.375}, {"1/16", 0.25}, {"1/16 T", 0.1875}, {"1/32", 0.125},
};

} // namespace

int kxLfoSyncRow(float v) {
    const float k = 15.0f * v + 0.5f;
    // Written as a negation so that a value that is no number also lands here; both bounds come
    // before the cast, which is undefined out of range.
    if (!(k >= 0.0f)) return 0;
    if (k >= static_cast<float>(kLfoSyncRowCount - 1)) return kLfoSyncRowCount - 1;
    return static_cast<int>(k);
}

double kxLfoSyncBeats(int row) { return row >= 0 && row < kLfoSyncRowCount ? kRows[row].beats : 0.0; }

const char* kxLfoSyncText(int row) { return row >= 0 && row < kLfoSyncRowCount ? kRows[row].text : ""; }

long long kxLfoSyncLength(int row, double samplesPerBeat) {
    const double length = samplesPerBeat * kxLfoSyncBeats(row);
    // A context without a tempo yet gives no length rather than a huge one.
    if (!(length >= 0.0) || length > 9.0e15) return 0;
    return static_cast<long long>(length);
}

float kxLfoSyncStep(float v, double samplesPerBeat, float span) {
    const long long length = kxLfoSyncLength(kxLfoSyncRow(v), samplesPerBeat);
    // At 24000 samples per beat, v = 0.6 selects row 9 (1/4), and a span of 100.53097 gives about
    // 0.00419 per update: 1500 updates of 16 samples make one cycle.
    return length > 0 ? span / static_cast<float>(length) : 0.0f;
}
