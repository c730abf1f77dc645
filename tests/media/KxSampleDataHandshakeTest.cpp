// The handshake between a writer that replaces a sample's buffers and a reader
// that holds `inUse` while it reads them. The reader here stands in for a player:
// it raises inUse, backs off while loading is raised, and only then reads the
// buffer pointers. Nothing depends on timing: the first test gates each step on
// the flags themselves, the stress test asserts only what holds in every order.
#include "KxSampleData.h"
#include "KxSampleTestData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// A reader's view: every sample of the buffer and its first guard carry the same
// value. True when it read; false when a writer was at work.
bool readHolding(KxSampleData& s, int& value, bool& consistent) {
    s.inUse.store(true);
    if (s.loading.load()) {
        s.inUse.store(false);
        return false;
    }
    consistent = true;
    value = 0;
    if (s.left != nullptr && s.frames > 0) {
        value = s.left[0];
        for (int i = 0; i <= s.frames; ++i) consistent = consistent && s.left[i] == value;
        if (s.right != nullptr)
            for (int i = 0; i <= s.frames; ++i) consistent = consistent && s.right[i] == -value;
    }
    s.inUse.store(false);
    return true;
}

TEST(SampleDataHandshake, AWriterWaitsWhileAReaderHoldsInUseAndReplacesAfterwards) {
    KxSampleData s;
    kxtest::makeSample(s, std::vector<short>(64, 11), std::vector<short>(64, -11));
    const short* held = s.left;
    s.inUse.store(true);
    std::thread writer([&] {
        const std::vector<short> l(32, 22), r(32, -22);
        s.load(l.data(), r.data(), 32, 44100.0f);
    });
    // The writer has raised its flag and now waits for the reader.
    while (!s.loading.load()) std::this_thread::yield();
    EXPECT_EQ(s.left, held);
    ASSERT_EQ(s.frames, 64);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(held[i], 11);
    s.inUse.store(false);
    writer.join();
    EXPECT_EQ(s.frames, 32);
    EXPECT_EQ(s.left[0], 22);
    EXPECT_EQ(s.right[31], -22);
    EXPECT_FALSE(s.loading.load());
}

TEST(SampleDataHandshakeStress, ALoaderReplacingBuffersNeverFreesWhatAReaderHoldingInUseReads) {
    KxSampleData s;
    kxtest::makeSample(s, std::vector<short>(100, 1), std::vector<short>(100, -1));
    std::atomic<bool> done{false};
    int reads = 0, inconsistent = 0;
    std::thread reader([&] {
        while (!done.load()) {
            int value = 0;
            bool consistent = true;
            if (readHolding(s, value, consistent)) {
                ++reads;
                if (!consistent) ++inconsistent;
            }
        }
        // One read after the last replacement, so the reader always reads at least once.
        int value = 0;
        bool consistent = true;
        if (readHolding(s, value, consistent)) ++reads;
        if (!consistent) ++inconsistent;
    });
    for (int round = 2; round < 300; ++round) {
        const int n = 1 + (round * 37) % 500;
        const std::vector<short> l(static_cast<size_t>(n), static_cast<short>(round)),
            r(static_cast<size_t>(n), static_cast<short>(-round));
        ASSERT_TRUE(s.load(l.data(), round % 3 == 0 ? nullptr : r.data(), n, 44100.0f));
        if (round % 7 == 0) s.clear();
    }
    done.store(true);
    reader.join();
    EXPECT_GE(reads, 1);
    EXPECT_EQ(inconsistent, 0);
}

} // namespace
