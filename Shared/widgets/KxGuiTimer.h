// A repeating timer on the run loop of the thread that starts it (the GUI
// thread), calling its receiver at every fire. The product's editor uses one
// with a 25 ms period when the host gives it no idle of its own.
#pragma once

#include "CFRunLoop.h"

class KxTimerReceiver {
public:
    virtual ~KxTimerReceiver() = default;
    // [main thread] Exceptions thrown here are swallowed by the timer.
    virtual void onTimer() = 0;
};

class KxGuiTimer {
public:
    // [main thread] Not running.
    KxGuiTimer(KxTimerReceiver* receiver, int intervalMs);
    // [thread that started it] As stop().
    virtual ~KxGuiTimer();
    KxGuiTimer(const KxGuiTimer&) = delete;
    KxGuiTimer& operator=(const KxGuiTimer&) = delete;

    // All: [the thread whose run loop holds the timer]
    // First fire one period from now, then every period; true when running.
    virtual bool start();
    // Whether it was running.
    virtual bool stop();
    // Restarts a running timer so that the new period takes effect.
    virtual void setReceiverAndTime(KxTimerReceiver* receiver, int intervalMs);
    // false for the current period; otherwise stops, stores, and restarts a
    // timer that was running (its start result), true for a stopped one.
    virtual bool setFireTime(int intervalMs);

    bool isRunning() const { return timer != nullptr; }

    CFRunLoopTimerRef timer = nullptr;
    KxTimerReceiver* receiver;
    int intervalMs;

private:
    static void fire(CFRunLoopTimerRef timer, void* info);
};
