/*
 * Exercises the static registry that links effect records to wrappers and marks which wrappers may
 * render. Its state is shared by the whole process, so the fixture insists on an empty registry
 * before each test and drains it afterwards. The tests then follow entries through adding, lookup,
 * the ready mark and removal, at the end with a second thread looking up while entries come and
 * go.
 */
#include "KxAAXInstanceRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Stand-ins for wrappers and effect records: only their addresses count.
struct Slots {
    // One char per wrapper is enough for eight distinct addresses. No wrapper object lives there,
    // so the cast pointers may be compared but never dereferenced.
    char wrappers[8] = {};
    AEffect effects[8] = {};
    KxAAXWrapperParameters* wrapper(int i) { return reinterpret_cast<KxAAXWrapperParameters*>(&wrappers[i]); }
    AEffect* effect(int i) { return &effects[i]; }
};

class KxAAXInstanceRegistryTest : public ::testing::Test {
protected:
    // A fatal failure here skips the test body, so an entry left by an earlier test cannot distort
    // the counts.
    void SetUp() override { ASSERT_EQ(KxAAXInstanceRegistry::count(), 0); }
    void TearDown() override {
        for (int i = 0; i < 8; ++i) {
            // Repeats until remove() reports nothing left, which also covers a wrapper registered
            // more than once. Only the eight slot addresses are drained, so a test that adds any
            // other pointer has to remove it itself.
            while (KxAAXInstanceRegistry::remove(s.wrapper(i))) {
            }
        }
    }
    Slots s;
};

} // namespace

TEST_F(KxAAXInstanceRegistryTest, TheFirstInstanceMakesOneEntryArraysAndTheLastFreesThem) {
    EXPECT_FALSE(KxAAXInstanceRegistry::hasArrays());
    ASSERT_TRUE(KxAAXInstanceRegistry::add(s.wrapper(0), s.effect(0)));
    EXPECT_EQ(KxAAXInstanceRegistry::count(), 1);
    EXPECT_TRUE(KxAAXInstanceRegistry::hasArrays());
    EXPECT_EQ(KxAAXInstanceRegistry::find(s.effect(0)), s.wrapper(0));
    EXPECT_TRUE(KxAAXInstanceRegistry::remove(s.wrapper(0)));
    EXPECT_EQ(KxAAXInstanceRegistry::count(), 0);
    // The arrays must go with the last entry; a count of zero alone would not show that.
    EXPECT_FALSE(KxAAXInstanceRegistry::hasArrays());
    EXPECT_EQ(KxAAXInstanceRegistry::find(s.effect(0)), nullptr);
}

TEST_F(KxAAXInstanceRegistryTest, RemovingAMiddleInstanceKeepsTheOrderOfTheOthers) {
    for (int i = 0; i < 4; ++i) {
        KxAAXInstanceRegistry::add(s.wrapper(i), s.effect(i));
    }
    // From 0, 1, 2, 3 the rest must be 0, 2, 3. Filling the gap with the last entry would give 0,
    // 3, 2 and fail below.
    EXPECT_TRUE(KxAAXInstanceRegistry::remove(s.wrapper(1)));
    const auto entries = KxAAXInstanceRegistry::entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], std::make_pair(s.wrapper(0), s.effect(0)));
    EXPECT_EQ(entries[1], std::make_pair(s.wrapper(2), s.effect(2)));
    EXPECT_EQ(entries[2], std::make_pair(s.wrapper(3), s.effect(3)));
    EXPECT_EQ(KxAAXInstanceRegistry::find(s.effect(1)), nullptr);
    EXPECT_EQ(KxAAXInstanceRegistry::find(s.effect(3)), s.wrapper(3));
}

TEST_F(KxAAXInstanceRegistryTest, UnknownWrappersAndRecordsChangeAndFindNothing) {
    KxAAXInstanceRegistry::add(s.wrapper(0), s.effect(0));
    EXPECT_FALSE(KxAAXInstanceRegistry::remove(s.wrapper(5)));
    EXPECT_EQ(KxAAXInstanceRegistry::count(), 1);
    EXPECT_EQ(KxAAXInstanceRegistry::find(s.effect(5)), nullptr);
    EXPECT_EQ(KxAAXInstanceRegistry::find(nullptr), nullptr);
    // A record registered with no wrapper finds none.
    KxAAXInstanceRegistry::add(nullptr, s.effect(6));
    EXPECT_EQ(KxAAXInstanceRegistry::find(s.effect(6)), nullptr);
    // Null is a valid key for removal. This call is also the cleanup, since TearDown does not pass
    // null and the leftover entry would fail the next SetUp.
    EXPECT_TRUE(KxAAXInstanceRegistry::remove(nullptr));
}

TEST_F(KxAAXInstanceRegistryTest, AWrapperRendersOnlyBetweenBeingMarkedReadyAndItsRemoval) {
    ASSERT_TRUE(KxAAXInstanceRegistry::add(s.wrapper(0), s.effect(0)));
    ASSERT_TRUE(KxAAXInstanceRegistry::add(s.wrapper(1), s.effect(1)));
    // Registered but not initialised: found by its record, never rendered.
    EXPECT_TRUE(KxAAXInstanceRegistry::holds(s.wrapper(0)));
    EXPECT_EQ(KxAAXInstanceRegistry::find(s.effect(0)), s.wrapper(0));
    EXPECT_FALSE(KxAAXInstanceRegistry::renders(s.wrapper(0)));

    EXPECT_TRUE(KxAAXInstanceRegistry::setReady(s.wrapper(0), true));
    EXPECT_TRUE(KxAAXInstanceRegistry::renders(s.wrapper(0)));
    EXPECT_FALSE(KxAAXInstanceRegistry::renders(s.wrapper(1)));
    // The mark travels with the entry when another before it goes.
    ASSERT_TRUE(KxAAXInstanceRegistry::add(s.wrapper(2), s.effect(2)));
    // Wrapper 2 moves up into the place of wrapper 1 and must stay unready there, while wrapper 0
    // keeps its mark.
    EXPECT_TRUE(KxAAXInstanceRegistry::remove(s.wrapper(1)));
    EXPECT_TRUE(KxAAXInstanceRegistry::renders(s.wrapper(0)));
    EXPECT_FALSE(KxAAXInstanceRegistry::renders(s.wrapper(2)));

    // A new wrapper at the address of a removed one starts unready again.
    EXPECT_TRUE(KxAAXInstanceRegistry::remove(s.wrapper(0)));
    EXPECT_FALSE(KxAAXInstanceRegistry::renders(s.wrapper(0)));
    ASSERT_TRUE(KxAAXInstanceRegistry::add(s.wrapper(0), s.effect(3)));
    EXPECT_FALSE(KxAAXInstanceRegistry::renders(s.wrapper(0)));

    EXPECT_TRUE(KxAAXInstanceRegistry::setReady(s.wrapper(2), true));
    // The result says whether the wrapper is registered, not what the mark now is, so clearing the
    // mark returns true as well.
    EXPECT_TRUE(KxAAXInstanceRegistry::setReady(s.wrapper(2), false));
    EXPECT_FALSE(KxAAXInstanceRegistry::renders(s.wrapper(2)));
    EXPECT_FALSE(KxAAXInstanceRegistry::setReady(s.wrapper(5), true));
    EXPECT_FALSE(KxAAXInstanceRegistry::renders(s.wrapper(5)));
}

TEST_F(KxAAXInstanceRegistryTest, ConcurrentLookupsWhileInstancesComeAndGoSeeWholeEntries) {
    KxAAXInstanceRegistry::add(s.wrapper(0), s.effect(0));
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::thread audio([&] {
        while (!stop.load()) {
            // Entry 0 stays registered for the whole run, so even one null result is an error.
            if (KxAAXInstanceRegistry::find(s.effect(0)) != s.wrapper(0)) {
                ++wrong;
            }
            // Wrapper 1 comes and goes, so null is a fair answer here. Another wrapper would mean
            // that the record was paired with a neighbour's entry.
            KxAAXWrapperParameters* other = KxAAXInstanceRegistry::find(s.effect(1));
            if (other != nullptr && other != s.wrapper(1)) {
                ++wrong;
            }
        }
    });
    for (int i = 0; i < 2000; ++i) {
        KxAAXInstanceRegistry::add(s.wrapper(1), s.effect(1));
        KxAAXInstanceRegistry::add(s.wrapper(2), s.effect(2));
        // Removing 1 before 2 makes entry 2 move into the freed place in every round, which is the
        // moment a lookup could see a record and a wrapper that do not belong together.
        KxAAXInstanceRegistry::remove(s.wrapper(1));
        KxAAXInstanceRegistry::remove(s.wrapper(2));
    }
    stop.store(true);
    // The thread uses the locals by reference, so it must end before they are read for the result
    // and destroyed.
    audio.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(KxAAXInstanceRegistry::count(), 1);
}
