/*
 * Wraps one CFRunLoopTimer, whose reference doubles as the running flag. start adds it to the
 * current thread's run loop with this object as info, and fire turns that pointer back into the
 * object and calls the receiver. The period is handed over when the timer is created, so both
 * setters go through stop and start to change it.
 */
#include "KxGuiTimer.h"

KxGuiTimer::KxGuiTimer(KxTimerReceiver* r, int ms) : receiver(r), intervalMs(ms) {}

KxGuiTimer::~KxGuiTimer() { stop(); }

bool KxGuiTimer::start() {
    if (timer != nullptr) return true;
    // Core Foundation counts in seconds: 25 ms becomes 0.025.
    const float period = static_cast<float>(intervalMs) * 0.001f;
    CFRunLoopTimerContext context;
    context.info = this;
    timer = CFRunLoopTimerCreate(kCFAllocatorDefault, CFAbsoluteTimeGetCurrent() + period, period, 0, 0, &KxGuiTimer::fire,
                                 &context);
    if (timer == nullptr) return false;
    CFRunLoopAddTimer(CFRunLoopGetCurrent(), timer, kCFRunLoopCommonModes);
    return true;
}

bool KxGuiTimer::stop() {
    if (timer == nullptr) return false;
    CFRunLoopRemoveTimer(CFRunLoopGetCurrent(), timer, kCFRunLoopCommonModes);
    CFRunLoopTimerInvalidate(timer);
    // Balances the Create in start; the null below lets start run again.
    CFRelease(timer);
    timer = nullptr;
    return true;
}

void KxGuiTimer::setReceiverAndTime(KxTimerReceiver* r, int ms) {
    receiver = r;
    intervalMs = ms;
    if (timer != nullptr) {
        stop();
        start();
    }
}

bool KxGuiTimer::setFireTime(int ms) {
    if (ms == intervalMs) return false;
    const bool wasRunning = stop();
    intervalMs = ms;
    return wasRunning ? start() : true;
}

void KxGuiTimer::fire(CFRunLoopTimerRef, void* info) {
    auto* self = static_cast<KxGuiTimer*>(info);
    if (self == nullptr || self->receiver == nullptr) return;
    // Nothing thrown by the receiver may leave the run loop's callout.
    try {
        self->receiver->onTimer();
    } catch (...) {
    }
}
