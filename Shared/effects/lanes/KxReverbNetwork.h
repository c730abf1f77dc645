// The lines of a stereo room reverberator on the Freeverb design: per channel eight
// damped feedback combs in parallel and four all-passes in series, the right lines
// 23 samples longer than the left. The Reverb lane and the library's reverb own their
// lines and run them through this one network.
#pragma once

#include "KxShared.h"

#include <algorithm>
#include <cstring>

class KxMemoryManager;

namespace kxreverb {

inline constexpr int kCombs = 8;
inline constexpr int kAllPasses = 4;
inline constexpr int kCombLengthsL[kCombs] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
inline constexpr int kCombLengthsR[kCombs] = {1139, 1211, 1300, 1379, 1445, 1514, 1580, 1640};
inline constexpr int kAllPassLengthsL[kAllPasses] = {556, 441, 341, 225};
inline constexpr int kAllPassLengthsR[kAllPasses] = {579, 464, 364, 248};
inline constexpr int kLongestLine = 1640;

// The longest run of samples processed at once: its inputs and outputs sit in arrays on
// the stack.
inline constexpr int kRun = 64;

inline void advance(int& index, int length) {
    ++index;
    if (index == length) index = 0;
}

// A value whose exponent bits are all zero (zero or subnormal) counts as 0.
inline float flushTiny(float v) {
    unsigned bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits & 0x7F800000u) == 0 ? 0.0f : v;
}

// [main thread] A cleared line of floats, 16-byte aligned and registered for memory
// resets with the manager when there is one; null when the heap refuses it.
float* allocateLine(KxMemoryManager* manager, int length);
// [main thread] Unregisters and frees a line; null does nothing.
void releaseLine(KxMemoryManager* manager, float*& line);

// One channel's lines, indices and comb states, as arrays the owner keeps.
struct Network {
    float** comb;
    int* combIndex;
    float* combStore;
    float** allPass;
    int* allPassIndex;
    const int* combLength;
    const int* allPassLength;

    // Silences the lines and puts every index and comb state back to the start.
    void clear() const;

    // Samples until the first line wraps (at least 1).
    int runLength() const {
        int n = kRun;
        for (int k = 0; k < kCombs; ++k) n = std::min(n, lastCellDistance(combIndex[k], combLength[k]));
        for (int j = 0; j < kAllPasses; ++j) n = std::min(n, lastCellDistance(allPassIndex[j], allPassLength[j]));
        return n;
    }

    // [audio thread] n (at most runLength()) samples in which no line wraps. Each line
    // advances before it reads and writes, so a line's delay is its length; an index at
    // the line's last cell counts as -1 here (the next advance lands on 0). The comb
    // states live in registers for the run; the cells of a line are reached from one
    // base pointer.
    void run(const float* x, float* out, int n, float room, float damp1, float damp2) const {
        float* c[kCombs];
        float st[kCombs];
        for (int k = 0; k < kCombs; ++k) {
            c[k] = firstCell(comb[k], combIndex[k], combLength[k]);
            st[k] = combStore[k];
        }
        // The comb sums first; each all-pass then runs over the whole run, as none of
        // its cells is read after being written within a run. The sums live in a local
        // array no line can alias, so those loops vectorise.
        float s[kRun];
        for (int i = 0; i < n; ++i) {
            const float xi = x[i];
            float sum = 0.0f;
            for (int k = 0; k < kCombs; ++k) {
                const float y = c[k][i];
                st[k] = y * damp2 + st[k] * damp1;
                c[k][i] = st[k] * room + xi;
                sum += y;
            }
            s[i] = sum;
        }
        for (int j = 0; j < kAllPasses; ++j) {
            float* a = firstCell(allPass[j], allPassIndex[j], allPassLength[j]);
            for (int i = 0; i < n; ++i) {
                const float b = a[i];
                a[i] = b * 0.5f + s[i];
                s[i] = b - s[i];
            }
        }
        std::copy_n(s, n, out);
        for (int k = 0; k < kCombs; ++k) {
            combStore[k] = st[k];
            moveOn(combIndex[k], combLength[k], n);
        }
        for (int j = 0; j < kAllPasses; ++j) moveOn(allPassIndex[j], allPassLength[j], n);
    }

    // [audio thread] One sample, each line read and written at its index before the
    // index moves on; a zero or subnormal value read or stored counts as 0.
    float stepUsedFirst(float x, float room, float damp1, float damp2) const {
        float sum = 0.0f;
        for (int k = 0; k < kCombs; ++k) {
            float* cell = comb[k] + combIndex[k];
            const float y = flushTiny(*cell);
            combStore[k] = flushTiny(y * damp2 + combStore[k] * damp1);
            *cell = combStore[k] * room + x;
            advance(combIndex[k], combLength[k]);
            sum += y;
        }
        float s = sum;
        for (int j = 0; j < kAllPasses; ++j) {
            float* cell = allPass[j] + allPassIndex[j];
            const float b = flushTiny(*cell);
            *cell = b * 0.5f + s;
            advance(allPassIndex[j], allPassLength[j]);
            s = b - s;
        }
        return s;
    }

    // [audio thread] For n samples every index moves on (with its wrap) and clears the
    // cell it reaches: the tail fades out of the lines without running them.
    void clearAhead(int n) const;

private:
    static int lastCellDistance(int index, int length) { return index == length - 1 ? length : length - 1 - index; }
    static float* firstCell(float* line, int index, int length) { return line + (index == length - 1 ? 0 : index + 1); }
    static void moveOn(int& index, int length, int n) {
        if (index == length - 1) index = -1;
        index += n;
    }
};

// [any thread] Size, Strength, Damp or Width (index 0..3, the value within 0..1) onto
// the reverb's room, wet scale, damping and width; answers whether the wet mix and
// damping are to be derived again (all but Size).
bool applyControl(unsigned index, float value, KxShared<float>& room, KxShared<float>& wet, KxShared<float>& damp1,
                  KxShared<float>& width);

// [main thread] Allocates the lines of both channels, combs before all-passes and left
// before right; false when one was refused.
bool allocateLines(const Network& left, const Network& right, KxMemoryManager* manager);
// [main thread] Unregisters and frees every line of both channels.
void releaseLines(const Network& left, const Network& right, KxMemoryManager* manager);

} // namespace kxreverb
