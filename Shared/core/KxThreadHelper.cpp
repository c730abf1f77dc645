/*
 * Keeps at most one std::thread under control: starting a worker first waits for the previous one,
 * and destruction waits for the last. The static setters just store into a word that other threads
 * share.
 */
#include "KxThreadHelper.h"

#include <system_error>

KxThreadHelper::~KxThreadHelper() { join(); }

bool KxThreadHelper::startThread(void (*fn)(void*), void* arg) {
    if (fn == nullptr) return false;
    // Assigning to a std::thread that is still joinable would end the program, so the old one is
    // joined or detached first.
    join();
    try {
        thread = std::thread(fn, arg);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void KxThreadHelper::join() {
    if (!thread.joinable()) return;
    // A worker cannot wait for itself; it is let go instead.
    if (thread.get_id() == std::this_thread::get_id()) {
        thread.detach();
    } else {
        thread.join();
    }
}

void KxThreadHelper::setValue(std::atomic<int>* target, int value) {
    if (target != nullptr) target->store(value, std::memory_order_seq_cst);
}

void KxThreadHelper::setValue(int* target, int value) {
    if (target != nullptr) std::atomic_ref<int>(*target).store(value, std::memory_order_seq_cst);
}

void setVolatileInt(std::atomic<int>* target, int value) { KxThreadHelper::setValue(target, value); }

void setVolatileInt(int* target, int value) { KxThreadHelper::setValue(target, value); }
