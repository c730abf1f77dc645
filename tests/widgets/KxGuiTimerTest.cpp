/*
 * Tests KxGuiTimer on a manual clock and a run loop pumped by hand, so the results depend only on
 * clock advances and pump calls. A counting receiver, which can also throw, shows how often the
 * timer called back. The clock is created before the timer and so outlives it. The last test
 * checks the millisecond clock, which follows the manual clock while one exists and the wall clock
 * afterwards.
 */
#include "CFRunLoop.h"
#include "KxGuiTimer.h"
#include "KxTextFormat.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct Counter : KxTimerReceiver {
    void onTimer() override {
        // Counted before the throw, so a failing receiver still shows that it was called.
        ++fires;
        if (throws) throw std::runtime_error("receiver failed");
    }
    int fires = 0;
    bool throws = false;
};

TEST(KxGuiTimer, StartStopAndPeriodChangesAnswerAsTheirRulesSay) {
    kxmac::ManualClock clock;
    Counter counter;
    enum Op { kStart, kStop, kFireTime, kReceiverAndTime };
    struct Step {
        Op op;
        int ms;
        bool result; // ignored for setReceiverAndTime
        bool runningAfter;
        int periodAfter;
    };
    // One timer runs through all the rows, so a row starts from the state the row above left.
    // setFireTime answers whether the period changed, not whether the timer runs: 50 on the
    // stopped timer gives true, a second 50 gives false, and neither starts it.
    const Step steps[] = {
        {kStop, 0, false, false, 25},      {kStart, 0, true, true, 25},
        {kStart, 0, true, true, 25},       {kFireTime, 25, false, true, 25},
        {kFireTime, 40, true, true, 40},   {kStop, 0, true, false, 40},
        {kFireTime, 50, true, false, 50},  {kFireTime, 50, false, false, 50},
        {kReceiverAndTime, 30, true, false, 30}, {kStart, 0, true, true, 30},
        {kReceiverAndTime, 10, true, true, 10},
    };
    KxGuiTimer timer(&counter, 25);
    int i = 0;
    for (const auto& s : steps) {
        bool result = true;
        switch (s.op) {
        case kStart: result = timer.start(); break;
        case kStop: result = timer.stop(); break;
        case kFireTime: result = timer.setFireTime(s.ms); break;
        case kReceiverAndTime: timer.setReceiverAndTime(&counter, s.ms); break;
        }
        EXPECT_EQ(result, s.result) << "step " << i;
        EXPECT_EQ(timer.isRunning(), s.runningAfter) << "step " << i;
        EXPECT_EQ(timer.intervalMs, s.periodAfter) << "step " << i;
        // A repeated start or a period change while running must leave a single timer on the run
        // loop, or both would call the receiver.
        EXPECT_EQ(kxmac::runLoopTimerCount(), s.runningAfter ? 1 : 0) << "step " << i;
        if (timer.isRunning()) {
            EXPECT_NEAR(CFRunLoopTimerGetInterval(timer.timer), s.periodAfter * 0.001, 1e-6) << "step " << i;
        }
        ++i;
    }
    timer.stop();
    EXPECT_EQ(counter.fires, 0) << "nothing fires without a pump";
}

TEST(KxGuiTimer, FiresAtItsPeriodOnThePumpedRunLoop) {
    kxmac::ManualClock clock;
    Counter counter;
    KxGuiTimer timer(&counter, 25);
    ASSERT_TRUE(timer.start());
    clock.advanceMs(24);
    EXPECT_EQ(kxmac::runLoopPump(), 0);
    clock.advanceMs(2); // 26 ms
    EXPECT_EQ(kxmac::runLoopPump(), 1);
    EXPECT_EQ(kxmac::runLoopPump(), 0) << "once per period";
    // Ten advances of one whole period take the clock from 26 to 276 ms and give one fire apiece;
    // with the first one that makes 11.
    for (int k = 0; k < 10; ++k) {
        clock.advanceMs(25);
        kxmac::runLoopPump();
    }
    EXPECT_EQ(counter.fires, 11);
    clock.advanceMs(100); // a late pump fires once, missed periods are skipped
    EXPECT_EQ(kxmac::runLoopPump(), 1);
    timer.stop();
    clock.advanceMs(100);
    EXPECT_EQ(kxmac::runLoopPump(), 0);
    EXPECT_EQ(counter.fires, 12);
}

TEST(KxGuiTimer, AnExceptionFromTheReceiverIsSwallowed) {
    kxmac::ManualClock clock;
    Counter counter;
    counter.throws = true;
    {
        KxGuiTimer timer(&counter, 10);
        timer.start();
        clock.advanceMs(11);
        EXPECT_NO_THROW(kxmac::runLoopPump());
        clock.advanceMs(10);
        EXPECT_NO_THROW(kxmac::runLoopPump());
        EXPECT_EQ(counter.fires, 2);
    }
    EXPECT_EQ(kxmac::runLoopTimerCount(), 0) << "the destructor stops the timer";
}

TEST(KxGuiTimer, TheMillisecondClockFollowsTheProcessClock) {
    {
        kxmac::ManualClock clock(100.0);
        const uint64_t start = getCurrentMilliSecond();
        // CFAbsoluteTime counts seconds from 2001, so the offset to 1970 is added before scaling
        // to milliseconds.
        EXPECT_EQ(start, static_cast<uint64_t>((100.0 + kCFAbsoluteTimeIntervalSince1970) * 1000.0));
        clock.advanceMs(7);
        EXPECT_EQ(getCurrentMilliSecond() - start, 7u);
    }
    EXPECT_GT(getCurrentMilliSecond(), 1600000000000ull) << "the wall clock is back";
}

} // namespace
