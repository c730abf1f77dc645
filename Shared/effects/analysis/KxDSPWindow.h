// A window shape over an arbitrary length for grain and delay-line readers: eight
// shared 256-point tables, filled once per process, and a small object that picks
// a table and maps a position range [from, to] onto its 256 points. The tables are
// filled exactly once however many threads construct windows at the same time.
#pragma once

#include <atomic>
#include <cstdint>

enum KxDSPWindowTypes : int {
    kKxWindowTriangle = 0,
    kKxWindowHann = 1,
    kKxWindowSine = 2,
    kKxWindowTri5Percent = 3,
    kKxWindowTukey = 4,
    kKxWindowBlackmanHarris = 5,
    kKxWindowKaiser = 6,
    kKxWindowConst1 = 7,
};

class KxDSPWindow {
public:
    static constexpr int kPoints = 256;
    // Each table is followed by four guard floats; the first holds point 255, since the
    // interpolating lookup reads index 256 at the end of the range.
    static constexpr int kStride = kPoints + 4;
    static constexpr int kTypes = 8;

    // [any thread] May fill the shared tables (first construction in the process).
    // Selects the triangle and maps [0, size].
    explicit KxDSPWindow(unsigned size);

    // [any thread] No allocation. size is taken as a signed 32-bit n: n >= 0 maps [0, n],
    // n < 0 maps [n, 0]; step = 1 / |n| in single precision, 0 for n = 0. Returns |n|.
    unsigned setSize(unsigned size);
    // [any thread] No allocation. Types outside 0..7 keep the current table.
    void setWindowType(KxDSPWindowTypes type);

    // [audio thread] No allocation. The window value at position x: u = (x - from) x step
    // x 255, held to 0..255 (NaN counts as 0), interpolated between points i and i + 1.
    float valueAt(double x) const
    {
        double u = (x - from) * step * 255.0;
        if (!(u > 0.0))
            u = 0.0;
        else if (u > 255.0)
            u = 255.0;
        const int i = static_cast<int>(u);
        const float a = table[i];
        return a + (table[i + 1] - a) * static_cast<float>(u - i);
    }

    // [any thread] The shared table of a type (0..7), guards included; null otherwise.
    static const float* sharedTable(int type);
    // [any thread] The series S(x / 2) that shapes the Kaiser table; S(8 pi) is its
    // normaliser.
    static float I0(float x);

    const float* table = nullptr;
    int32_t from = 0;
    int32_t to = 0;
    double step = 0.0;

    // Raised once the shared tables are complete.
    static std::atomic<bool> PleaseInitalizeWindows;

private:
    static void fillTables();
};
