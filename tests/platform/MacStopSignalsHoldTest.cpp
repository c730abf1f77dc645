// A thread's holds of the stop signals end in any order: the signals stay blocked until the
// last of them ends, and then the thread lets through exactly what it let through before the
// first, no more (a signal it blocked of its own stays blocked).
#include "StopSignals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <pthread.h>
#include <thread>
#include <vector>

namespace {

bool blocked(int signal) {
    sigset_t mask;
    ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    return sigismember(&mask, signal) == 1;
}

struct Order {
    const char* name;
    std::vector<int> ends; // the holds, by the order they were made, in the order they end
};

} // namespace

TEST(StopSignalsHolds, EndInAnyOrderAndLetTheSignalsThroughOnlyAtTheLast) {
    const Order orders[] = {
        {"last made ends first", {2, 1, 0}},
        {"first made ends first", {0, 1, 2}},
        {"middle first", {1, 0, 2}},
        {"first made ends last", {1, 2, 0}},
    };
    for (const Order& order : orders) {
        SCOPED_TRACE(order.name);
        // On a thread of its own, whose mask no other test has touched; SIGUSR1 is blocked by
        // the thread itself before any hold and must stay so.
        std::thread([&order] {
            sigset_t own;
            sigemptyset(&own);
            sigaddset(&own, SIGUSR1);
            ::pthread_sigmask(SIG_BLOCK, &own, nullptr);
            ASSERT_FALSE(blocked(SIGTERM));
            std::optional<macos::HeldStopSignals> holds[3];
            for (auto& hold : holds) hold.emplace();
            EXPECT_TRUE(blocked(SIGTERM));
            EXPECT_TRUE(blocked(SIGXFSZ));
            for (std::size_t i = 0; i < order.ends.size(); ++i) {
                holds[order.ends[i]].reset();
                const bool last = i + 1 == order.ends.size();
                EXPECT_EQ(blocked(SIGTERM), !last) << "after ending hold " << order.ends[i];
                EXPECT_EQ(blocked(SIGINT), !last) << "after ending hold " << order.ends[i];
                EXPECT_EQ(blocked(SIGXFSZ), !last) << "after ending hold " << order.ends[i];
                EXPECT_TRUE(blocked(SIGUSR1)) << "after ending hold " << order.ends[i];
            }
        }).join();
    }
}
