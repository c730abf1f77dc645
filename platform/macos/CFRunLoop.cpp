/*
 * Keeps reference-counted timers in a vector per thread and fires the due ones when that thread
 * pumps its loop. Creation gives the caller one reference, adding a timer gives the loop another,
 * and a pump holds its own while it works through the due ones. Timers compare their fire dates
 * with one process-wide clock, which can be replaced under a mutex. The mode arguments are
 * ignored, so a timer added under one mode is found and removed under another.
 */
#include "CFRunLoop.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

const CFAllocatorRef kCFAllocatorDefault = nullptr;
const CFStringRef kCFRunLoopCommonModes = "kCFRunLoopCommonModes";
const CFStringRef kCFRunLoopDefaultMode = "kCFRunLoopDefaultMode";

struct __CFRunLoopTimer {
    CFAbsoluteTime nextFire = 0.0;
    CFTimeInterval interval = 0.0;
    CFRunLoopTimerCallBack callout = nullptr;
    CFRunLoopTimerContext context;
    // Null while the timer is in no loop; adding requires that, and detach restores it.
    CFRunLoopRef loop = nullptr;
    std::atomic<int> references{1};
    std::atomic<bool> valid{true};
};

struct __CFRunLoop {
    std::vector<CFRunLoopTimerRef> timers;
};

namespace {

std::mutex clockMutex;
std::function<CFAbsoluteTime()> clockOverride;

CFAbsoluteTime wallClock() {
    using namespace std::chrono;
    const double since1970 = duration<double>(system_clock::now().time_since_epoch()).count();
    // Moves the epoch from 1970 to 2001: a system time of 978307260 s gives 60.
    return since1970 - kCFAbsoluteTimeIntervalSince1970;
}

void retainTimer(CFRunLoopTimerRef t) { t->references.fetch_add(1, std::memory_order_relaxed); }

void releaseTimer(CFRunLoopTimerRef t) {
    if (t->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        // The context's release runs before the delete because its info pointer is read from the
        // timer.
        if (t->context.release != nullptr) t->context.release(t->context.info);
        delete t;
    }
}

void detach(CFRunLoopRef rl, CFRunLoopTimerRef timer) {
    auto at = std::find(rl->timers.begin(), rl->timers.end(), timer);
    // A timer that is not in this loop is left alone, so a reference held by another loop is not
    // dropped.
    if (at == rl->timers.end()) return;
    rl->timers.erase(at);
    timer->loop = nullptr;
    // Last, since this may free the timer.
    releaseTimer(timer);
}

} // namespace

CFAbsoluteTime CFAbsoluteTimeGetCurrent() {
    std::function<CFAbsoluteTime()> clock;
    {
        std::lock_guard<std::mutex> lock(clockMutex);
        // Copied under the lock and called outside it, so a clock function may itself call
        // setClock without deadlock.
        clock = clockOverride;
    }
    return clock ? clock() : wallClock();
}

CFRunLoopRef CFRunLoopGetCurrent() {
    thread_local std::unique_ptr<__CFRunLoop> loop = std::make_unique<__CFRunLoop>();
    return loop.get();
}

CFRunLoopTimerRef CFRunLoopTimerCreate(CFAllocatorRef, CFAbsoluteTime fireDate, CFTimeInterval interval,
                                       CFOptionFlags, CFIndex, CFRunLoopTimerCallBack callout,
                                       CFRunLoopTimerContext* context) {
    // A NaN date would compare false with every now and never fire.
    if (callout == nullptr || std::isnan(fireDate)) return nullptr;
    auto* t = new __CFRunLoopTimer;
    t->nextFire = fireDate;
    // Negative, zero, infinite and NaN intervals all become 0, which marks a one-shot timer.
    t->interval = std::isfinite(interval) && interval > 0.0 ? interval : 0.0;
    t->callout = callout;
    if (context != nullptr) t->context = *context;
    // What retain returns replaces info, and the callout and release later receive that pointer.
    if (t->context.retain != nullptr) t->context.info = const_cast<void*>(t->context.retain(t->context.info));
    return t;
}

void CFRunLoopAddTimer(CFRunLoopRef rl, CFRunLoopTimerRef timer, CFStringRef) {
    if (rl == nullptr || timer == nullptr || !timer->valid.load() || timer->loop != nullptr) return;
    retainTimer(timer);
    timer->loop = rl;
    rl->timers.push_back(timer);
}

void CFRunLoopRemoveTimer(CFRunLoopRef rl, CFRunLoopTimerRef timer, CFStringRef) {
    if (rl == nullptr || timer == nullptr) return;
    detach(rl, timer);
}

bool CFRunLoopContainsTimer(CFRunLoopRef rl, CFRunLoopTimerRef timer, CFStringRef) {
    return rl != nullptr && std::find(rl->timers.begin(), rl->timers.end(), timer) != rl->timers.end();
}

void CFRunLoopTimerInvalidate(CFRunLoopTimerRef timer) {
    if (timer == nullptr) return;
    // Cleared before detaching, which may free the timer; a pump under way then skips it.
    timer->valid.store(false);
    if (timer->loop != nullptr) detach(timer->loop, timer);
}

bool CFRunLoopTimerIsValid(CFRunLoopTimerRef timer) { return timer != nullptr && timer->valid.load(); }

CFAbsoluteTime CFRunLoopTimerGetNextFireDate(CFRunLoopTimerRef timer) { return timer != nullptr ? timer->nextFire : 0.0; }

CFTimeInterval CFRunLoopTimerGetInterval(CFRunLoopTimerRef timer) { return timer != nullptr ? timer->interval : 0.0; }

void CFRelease(CFRunLoopTimerRef timer) {
    if (timer != nullptr) releaseTimer(timer);
}

namespace kxmac {

void setClock(std::function<CFAbsoluteTime()> clock) {
    std::lock_guard<std::mutex> lock(clockMutex);
    clockOverride = std::move(clock);
}

ManualClock::ManualClock(CFAbsoluteTime start) : now(start) {
    setClock([this] { return now; });
}

ManualClock::~ManualClock() { setClock({}); }

int runLoopPump() {
    CFRunLoopRef rl = CFRunLoopGetCurrent();
    // Read once, so a timer that comes due while callouts run waits for the next pump.
    const CFAbsoluteTime now = CFAbsoluteTimeGetCurrent();
    // A callout may add or remove timers: fire from a held snapshot.
    std::vector<CFRunLoopTimerRef> due;
    for (CFRunLoopTimerRef t : rl->timers)
        if (t->nextFire <= now) {
            retainTimer(t);
            due.push_back(t);
        }
    int fired = 0;
    for (CFRunLoopTimerRef t : due) {
        // An earlier callout in this pass may have invalidated or removed this timer.
        if (t->valid.load() && t->loop == rl) {
            if (t->interval > 0.0) {
                // With nextFire 10, interval 5 and now 20, floor(10 / 5) + 1 = 3 periods give 25,
                // strictly after now. The date moves before the callout, which therefore sees the
                // next one.
                const double periods = std::floor((now - t->nextFire) / t->interval) + 1.0;
                t->nextFire += periods * t->interval;
            }
            ++fired;
            t->callout(t, t->context.info);
            // A one-shot timer is done after its fire.
            if (t->interval <= 0.0) CFRunLoopTimerInvalidate(t);
        }
        releaseTimer(t);
    }
    return fired;
}

int runLoopTimerCount() { return static_cast<int>(CFRunLoopGetCurrent()->timers.size()); }

} // namespace kxmac
