// The shared window tables: the values their readers rely on, the mapping of a
// position range onto 256 points, and the one-time filling when several threads
// construct windows at the same time.
#include "KxDSPWindow.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

const float* tableOf(KxDSPWindowTypes type) { return KxDSPWindow::sharedTable(type); }

} // namespace

// The halves mirror each other and meet between points 127 and 128, so the peak is shared and 1 is
// not reached. The checked rising points are i / 128, such as 64 / 128 = 0.5, fractions that float
// holds exactly.
TEST(KxDSPWindow, TrianglePeaksAt127Over128OnBothMiddlePoints)
{
    const float* tri = tableOf(kKxWindowTriangle);
    EXPECT_EQ(tri[0], 0.0f);
    EXPECT_EQ(tri[255], 0.0f);
    EXPECT_EQ(tri[127], 127.0f / 128.0f);
    EXPECT_EQ(tri[128], 127.0f / 128.0f);
    EXPECT_EQ(tri[64], 0.5f);
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ(tri[i], tri[255 - i]) << i;
}

TEST(KxDSPWindow, SineEndsAndItsGuardAreExactZeros)
{
    // The float sine of a rounded pi is not exactly 0, so a computed residue in the last point
    // would fail here.
    const float* sine = tableOf(kKxWindowSine);
    EXPECT_EQ(sine[0], 0.0f);
    EXPECT_EQ(sine[255], 0.0f);
    EXPECT_EQ(sine[256], 0.0f);
    EXPECT_NEAR(sine[128], 1.0f, 1e-4f);
}

TEST(KxDSPWindow, HannAndTukeyShareTheirFlanks)
{
    const float* hann = tableOf(kKxWindowHann);
    const float* tukey = tableOf(kKxWindowTukey);
    EXPECT_EQ(hann[0], 0.0f);
    EXPECT_NEAR(hann[255], 0.0f, 1e-6f);
    // The Tukey flank runs through the Hann rise at double speed: point 63 takes hann[126], and so
    // does its mirror, point 192. The flat part is therefore 64 to 191.
    for (int j = 0; j < 64; ++j) {
        EXPECT_EQ(tukey[j], hann[2 * j]) << j;
        EXPECT_EQ(tukey[255 - j], hann[2 * j]) << j;
    }
    for (int i = 64; i < 192; ++i)
        EXPECT_EQ(tukey[i], 1.0f) << i;
}

TEST(KxDSPWindow, RampRisesOver24PointsToAFlatTop)
{
    const float* ramp = tableOf(kKxWindowTri5Percent);
    EXPECT_EQ(ramp[0], 0.0f);
    // 0.041666668f is 1/24 rounded to float, so the values are compared with the same product and
    // not with 0.5 or 1.
    EXPECT_EQ(ramp[12], 12.0f * 0.041666668f);
    for (int i = 24; i < 232; ++i)
        EXPECT_EQ(ramp[i], 24.0f * 0.041666668f) << i;
    EXPECT_EQ(ramp[255], 0.0f);
}

TEST(KxDSPWindow, BlackmanHarrisAndConstantTables)
{
    const float* bh = tableOf(kKxWindowBlackmanHarris);
    // The terms alternate in sign here and leave about 0.00036, so this window does not start at
    // 0; in the middle the four coefficients add up to 1.
    EXPECT_NEAR(bh[0], 0.3635819f - 0.4891775f + 0.1365995f - 0.0106411f, 1e-7f);
    EXPECT_NEAR(bh[127], 1.0f, 1e-3f);
    const float* one = tableOf(kKxWindowConst1);
    for (int i = 0; i < 257; ++i)
        EXPECT_EQ(one[i], 1.0f) << i;
}

TEST(KxDSPWindow, KaiserTableFollowsItsSeries)
{
    // The table's end point is the reciprocal of this value: 1 / 1.434e6 is about 7.0e-7.
    EXPECT_NEAR(KxDSPWindow::I0(2.0f * 25.132742f), 1.434e6f, 0.001e6f);
    EXPECT_EQ(KxDSPWindow::I0(0.0f), 1.0f);
    const float* kaiser = tableOf(kKxWindowKaiser);
    EXPECT_NEAR(kaiser[0], 7.0e-7f, 0.05e-7f);
    EXPECT_EQ(kaiser[0], kaiser[255]);
    EXPECT_NEAR(kaiser[32], 0.0132f, 0.00005f);
    EXPECT_NEAR(kaiser[64], 0.182f, 0.0005f);
    EXPECT_NEAR(kaiser[96], 0.672f, 0.0005f);
    EXPECT_NEAR(kaiser[127], 0.99990f, 0.000005f);
    EXPECT_NEAR(kaiser[128], 0.99990f, 0.000005f);
    for (int i = 0; i < 257; ++i) {
        EXPECT_TRUE(std::isfinite(kaiser[i])) << i;
        EXPECT_GT(kaiser[i], 0.0f) << i;
        EXPECT_LE(kaiser[i], 1.0f) << i;
    }
}

TEST(KxDSPWindow, EveryGuardHoldsItsLastPoint)
{
    // A lookup at point 255 also reads entry 256. With both equal, the blend gives the last value
    // without a special case.
    for (int type = 0; type < KxDSPWindow::kTypes; ++type) {
        const float* t = KxDSPWindow::sharedTable(type);
        EXPECT_EQ(t[256], t[255]) << type;
    }
    EXPECT_EQ(KxDSPWindow::sharedTable(8), nullptr);
    EXPECT_EQ(KxDSPWindow::sharedTable(-1), nullptr);
}

TEST(KxDSPWindow, SizeMapsARangeOntoTheTable)
{
    // Position x becomes u = x * step * 255, so 254 gives 127 and 510 gives 255. The step is
    // divided in float and then widened; a double division would not compare equal.
    KxDSPWindow w(510);
    EXPECT_EQ(w.table, tableOf(kKxWindowTriangle));
    EXPECT_EQ(w.from, 0);
    EXPECT_EQ(w.to, 510);
    EXPECT_EQ(w.step, static_cast<double>(1.0f / 510.0f));
    EXPECT_EQ(w.valueAt(0.0), 0.0f);
    EXPECT_NEAR(w.valueAt(254.0), 127.0f / 128.0f, 1e-6f);  // u = 127
    EXPECT_EQ(w.valueAt(510.0), 0.0f);                      // point 255 and the guard

    // The unsigned argument is read as a signed size: -100 sets the range -100 to 0 and returns
    // the magnitude 100. For INT_MIN the magnitude fits unsigned but not int.
    EXPECT_EQ(w.setSize(static_cast<unsigned>(-100)), 100u);
    EXPECT_EQ(w.from, -100);
    EXPECT_EQ(w.to, 0);
    EXPECT_EQ(w.valueAt(-100.0), w.table[0]);
    EXPECT_EQ(w.setSize(static_cast<unsigned>(INT_MIN)), 2147483648u);
}

TEST(KxDSPWindow, ZeroSizeHasNoSlopeAndEveryLookupStaysInItsTable)
{
    KxDSPWindow w(0);
    w.setWindowType(kKxWindowKaiser);
    EXPECT_EQ(w.setSize(0), 0u);
    // Size 0 gets step 0 instead of 1 / 0. An infinite position times 0 is NaN, and that too must
    // end at the first point.
    EXPECT_EQ(w.step, 0.0);
    for (double x : {0.0, 1.0, -1.0, 1e300, -1e300, kNaN, kInf, -kInf})
        EXPECT_EQ(w.valueAt(x), w.table[0]) << x;

    w.setSize(64);
    for (double x : {1e300, kInf})
        EXPECT_EQ(w.valueAt(x), w.table[255]) << x;
    for (double x : {-1e300, -kInf, kNaN})
        EXPECT_EQ(w.valueAt(x), w.table[0]) << x;
}

TEST(KxDSPWindow, UnknownTypeKeepsTheTable)
{
    KxDSPWindow w(32);
    w.setWindowType(kKxWindowHann);
    w.setWindowType(static_cast<KxDSPWindowTypes>(8));
    EXPECT_EQ(w.table, tableOf(kKxWindowHann));
    w.setWindowType(static_cast<KxDSPWindowTypes>(-1));
    EXPECT_EQ(w.table, tableOf(kKxWindowHann));
}

// Run as its own process, so the threads below are the first to ask for the tables.
TEST(KxDSPWindow, ConcurrentFirstConstructionsFillTheTablesOnce)
{
    constexpr int kThreads = 8;
    // Sized before the threads start, so each thread writes its own element and no lock is needed;
    // the joins below order those writes before the reads.
    std::vector<float> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &seen] {
            KxDSPWindow w(255);
            w.setWindowType(kKxWindowKaiser);
            seen[t] = w.valueAt(127.0);
        });
    for (auto& t : threads)
        t.join();
    EXPECT_TRUE(KxDSPWindow::PleaseInitalizeWindows.load());
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(seen[t], tableOf(kKxWindowKaiser)[127]) << t;
}
