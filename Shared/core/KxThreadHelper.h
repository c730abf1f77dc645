// Starts the program-change worker thread and writes the words it shares with
// the audio and MIDI side. A finished worker is joined before the next one
// starts, and the owner joins the last one before freeing what it uses.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

class KxThreadHelper {
public:
    KxThreadHelper() = default;
    // Joins a thread still known to the helper.
    ~KxThreadHelper();
    KxThreadHelper(const KxThreadHelper&) = delete;
    KxThreadHelper& operator=(const KxThreadHelper&) = delete;

    // [main or audio thread] Runs fn(arg) on a new thread with default
    // attributes; true when it was created. The previous thread is joined
    // first: callers start a new worker only after the last one said it ended.
    bool startThread(void (*fn)(void*), void* arg);
    // [main thread] Waits for the last thread started, if any.
    void join();
    bool hasThread() const { return thread.joinable(); }

    // [any thread] Stores value into the shared word; the store always lands.
    static void setValue(std::atomic<int>* target, int value);
    static void setValue(int* target, int value);

private:
    std::thread thread;
};

// [any thread] The same store as KxThreadHelper::setValue.
void setVolatileInt(std::atomic<int>* target, int value);
void setVolatileInt(int* target, int value);

// [any thread] Raises a shared count for as long as it lives (nothing for a
// null count): the editor is counted busy while it draws or has the host
// refresh, and the program loader waits for the count to fall to zero before
// it loads. Lock-free; it neither allocates nor blocks.
class KxBusyScope {
public:
    explicit KxBusyScope(std::atomic<std::int32_t>* count) : count(count) {
        if (count != nullptr) count->fetch_add(1);
    }
    ~KxBusyScope() {
        if (count != nullptr) count->fetch_sub(1);
    }
    KxBusyScope(const KxBusyScope&) = delete;
    KxBusyScope& operator=(const KxBusyScope&) = delete;

private:
    std::atomic<std::int32_t>* count;
};
