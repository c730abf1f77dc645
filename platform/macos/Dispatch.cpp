/*
 * Queues blocks from any thread under the queue's mutex and runs them in posting order when
 * mainQueueDrain is called.
 */
#include "Dispatch.h"

#include <deque>
#include <mutex>

struct dispatch_queue_s {
    std::mutex mutex;
    std::deque<std::function<void()>> blocks;
};

dispatch_queue_t dispatch_get_main_queue() {
    static dispatch_queue_s queue;
    return &queue;
}

void dispatch_async(dispatch_queue_t queue, std::function<void()> block) {
    if (queue == nullptr || !block) return;
    std::lock_guard<std::mutex> lock(queue->mutex);
    queue->blocks.push_back(std::move(block));
}

namespace kxmac {

int mainQueueDrain() {
    dispatch_queue_t q = dispatch_get_main_queue();
    std::deque<std::function<void()>> due;
    {
        std::lock_guard<std::mutex> lock(q->mutex);
        // Taking the whole batch leaves the queue empty and lets blocks run unlocked. A block can
        // thus post another without deadlock, and that one waits for the next drain.
        due.swap(q->blocks);
    }
    int ran = 0;
    for (auto& block : due) {
        block();
        ++ran;
    }
    return ran;
}

std::size_t mainQueuePending() {
    dispatch_queue_t q = dispatch_get_main_queue();
    std::lock_guard<std::mutex> lock(q->mutex);
    return q->blocks.size();
}

} // namespace kxmac
