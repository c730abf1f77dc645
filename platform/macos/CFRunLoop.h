// The system's clock and run-loop timers. One clock serves the whole process:
// CFAbsoluteTimeGetCurrent (seconds since 1 January 2001) reads the wall clock
// unless a test has set its own, so nothing that waits for time needs to sleep.
// Each thread has its own run loop; the timers added to it fire when that
// thread pumps it (the host's idle, or a test): every timer whose fire date has
// come is fired once, and its next fire date is the first multiple of its
// interval after now (missed fires are skipped, as the system does).
#pragma once

#include <functional>

typedef double CFAbsoluteTime;
typedef double CFTimeInterval;
typedef unsigned long CFOptionFlags;
typedef long CFIndex;
typedef const void* CFAllocatorRef;
typedef const char* CFStringRef;

struct __CFRunLoop;
struct __CFRunLoopTimer;
typedef __CFRunLoop* CFRunLoopRef;
typedef __CFRunLoopTimer* CFRunLoopTimerRef;

typedef void (*CFRunLoopTimerCallBack)(CFRunLoopTimerRef timer, void* info);

struct CFRunLoopTimerContext {
    CFIndex version = 0;
    void* info = nullptr;
    const void* (*retain)(const void* info) = nullptr;
    void (*release)(const void* info) = nullptr;
    CFStringRef (*copyDescription)(const void* info) = nullptr;
};

extern const CFAllocatorRef kCFAllocatorDefault;
extern const CFStringRef kCFRunLoopCommonModes;
extern const CFStringRef kCFRunLoopDefaultMode;
// Seconds from 1 January 1970 to 1 January 2001.
constexpr CFTimeInterval kCFAbsoluteTimeIntervalSince1970 = 978307200.0;

// [any thread] Now, from the process clock.
CFAbsoluteTime CFAbsoluteTimeGetCurrent();

// [any thread] The calling thread's run loop (made on first use).
CFRunLoopRef CFRunLoopGetCurrent();

// [any thread] A timer that first fires at fireDate and then every interval
// seconds (once when interval <= 0). The context is copied. Null for a null
// callout or a fire date that is not a number.
CFRunLoopTimerRef CFRunLoopTimerCreate(CFAllocatorRef allocator, CFAbsoluteTime fireDate, CFTimeInterval interval,
                                       CFOptionFlags flags, CFIndex order, CFRunLoopTimerCallBack callout,
                                       CFRunLoopTimerContext* context);
// [thread of rl] A timer belongs to one run loop at most; adding it twice does nothing.
void CFRunLoopAddTimer(CFRunLoopRef rl, CFRunLoopTimerRef timer, CFStringRef mode);
void CFRunLoopRemoveTimer(CFRunLoopRef rl, CFRunLoopTimerRef timer, CFStringRef mode);
bool CFRunLoopContainsTimer(CFRunLoopRef rl, CFRunLoopTimerRef timer, CFStringRef mode);
// [any thread] The timer never fires again and leaves its run loop.
void CFRunLoopTimerInvalidate(CFRunLoopTimerRef timer);
bool CFRunLoopTimerIsValid(CFRunLoopTimerRef timer);
CFAbsoluteTime CFRunLoopTimerGetNextFireDate(CFRunLoopTimerRef timer);
CFTimeInterval CFRunLoopTimerGetInterval(CFRunLoopTimerRef timer);
// [any thread] Drops the creator's reference; the timer goes with the last one
// (a run loop holds one while the timer is added).
void CFRelease(CFRunLoopTimerRef timer);

namespace kxmac {

// [main thread, tests] Replaces the process clock (seconds since 2001); an
// empty function brings the wall clock back.
void setClock(std::function<CFAbsoluteTime()> clock);

// A clock a test moves by hand; it installs itself and restores the wall clock
// when it goes.
class ManualClock {
public:
    explicit ManualClock(CFAbsoluteTime start = 1000000.0);
    ~ManualClock();
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;
    void advanceSeconds(double s) { now += s; }
    void advanceMs(double ms) { now += ms * 0.001; }
    CFAbsoluteTime now;
};

// [thread of the run loop] Fires every timer of the calling thread's run loop
// whose fire date has come (by the process clock); answers how many fired.
int runLoopPump();
// [thread of the run loop] Timers currently added to the calling thread's run loop.
int runLoopTimerCount();

} // namespace kxmac
