/*
 * Tests the test support itself: the signal measurements, the allocation and lock guard, and the
 * temporary HOME. Signals with known properties are measured and compared with what went in. The
 * guard tests allocate or lock on a marked thread, then read the counters or expect the failure
 * that the guard's destructor reports. The HOME tests look at the environment and the disk during
 * and after the scope.
 */
#include "KxAllocGuard.h"
#include "KxSignals.h"
#include "KxTestHome.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

using namespace kxtest;

TEST(Signals, MeasurementsFindWhatWasPutIn) {
    const double rate = 44100.0;
    EXPECT_NEAR(dominantFrequency(sine(16384, 1000.0, rate), rate), 1000.0, 1.0);
    // Spectrum bins for 16384 samples lie 44100 / 16384 = 2.69 Hz apart, so a 1 Hz tolerance asks
    // for more than picking the nearest bin.
    EXPECT_NEAR(dominantFrequency(sine(16384, 97.0, rate, 0.5f), rate), 97.0, 1.0);
    EXPECT_NEAR(rms(sine(44100, 440.0, rate)), std::sqrt(0.5), 1e-3);
    EXPECT_NEAR(toneLevel(sine(44100, 440.0, rate, 0.25f), 440.0, rate), 0.25, 1e-3);
    EXPECT_FLOAT_EQ(peak(impulse(100, 37, -0.75f)), 0.75f);
    EXPECT_EQ(firstAbove(impulse(100, 37), 0.5f), 37);
    // The threshold must be exceeded, not just met: silence is not above 0, and -1 says nothing
    // was found.
    EXPECT_EQ(firstAbove(silence(100), 0.0f), -1);

    const Signal ref = noise(4000, 7);
    Signal late(4000, 0.0f);
    // A copy at half level, 123 samples late; the loop condition keeps the last write at index
    // 3999.
    for (size_t i = 0; i + 123 < late.size(); ++i) late[i + 123] = 0.5f * ref[i];
    EXPECT_EQ(estimateDelay(ref, late, 500), 123);
}

TEST(Signals, NoiseIsReproducibleFromItsSeed) {
    EXPECT_EQ(noise(64, 3), noise(64, 3));
    EXPECT_NE(noise(64, 3), noise(64, 4));
    EXPECT_LE(peak(noise(10000, 1, 0.5f)), 0.5f);
}

TEST(AllocationGuardTest, CountsOnlyTheMarkedThread) {
    size_t seen = 0;
    {
        markThreadNoAlloc(true);
        auto* p = new std::vector<int>(10);
        markThreadNoAlloc(false);
        delete p;
        seen = markedAllocations();
    }
    // One allocation for the vector object and one for its ten ints.
    EXPECT_GE(seen, 2u);
    {
        AllocationGuard guard;
        int x = 3;
        x += 1;
        EXPECT_EQ(guard.count(), 0u);
        (void)x;
    }
}

TEST(AllocationGuardTest, ReportsAnAllocationAsAFailure) {
    EXPECT_NONFATAL_FAILURE(
        {
            AllocationGuard guard;
            std::unique_ptr<int> p(new int(5));
        },
        "must not allocate");
}

class TempHomeSelfTest : public TempHomeTest {};

TEST_F(TempHomeSelfTest, HomeIsAFreshPrivateFolder) {
    const char* h = std::getenv("HOME");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(std::string(h), home());
    EXPECT_TRUE(writeFile(homeFile("a/b/c.txt"), "hello"));
    EXPECT_EQ(readFile(homeFile("a/b/c.txt")), "hello");
}

TEST(TempHomeScope, RestoresHomeAndRemovesTheFolder) {
    const std::string old = std::getenv("HOME") ? std::getenv("HOME") : "";
    std::string made;
    {
        TempHome h;
        // The path is copied out because the object is gone when the folder's removal is checked.
        made = h.path();
        EXPECT_TRUE(fileExists(made));
    }
    EXPECT_FALSE(fileExists(made));
    EXPECT_EQ(std::string(std::getenv("HOME") ? std::getenv("HOME") : ""), old);
}

namespace {
// Where the C allocations go, so that the compiler keeps them.
void* volatile gKept[3];
} // namespace

TEST(AllocationGuardTest, CountsTheCAllocationFunctionsToo) {
    const size_t before = markedAllocations();
    markThreadNoAlloc(true);
    gKept[0] = std::malloc(24);
    gKept[1] = std::calloc(4, 8);
    gKept[0] = std::realloc(gKept[0], 4096);
    markThreadNoAlloc(false);
    std::free(gKept[0]);
    std::free(gKept[1]);
    // The total runs on across tests, so only the difference counts.
    EXPECT_GE(markedAllocations() - before, 3u);
}

TEST(AllocationGuardTest, ReportsALockAsAFailure) {
    std::mutex mutex;
    std::shared_mutex shared;
    size_t seen = 0;
    EXPECT_NONFATAL_FAILURE(
        {
            AllocationGuard guard;
            { std::lock_guard<std::mutex> lock(mutex); }
            if (mutex.try_lock()) {
                // Unlocking is not counted, only attempts to take a lock.
                mutex.unlock();
            }
            { std::shared_lock<std::shared_mutex> lock(shared); }
            { std::unique_lock<std::shared_mutex> lock(shared); }
            seen = guard.locks();
        },
        "must not lock");
    // lock_guard, try_lock, shared_lock and unique_lock count one each; the number was copied out
    // before the guard ended.
    EXPECT_EQ(seen, 4u);
    // Locks on unmarked threads are not counted.
    const size_t before = markedLocks();
    { std::lock_guard<std::mutex> lock(mutex); }
    EXPECT_EQ(markedLocks(), before);
}
