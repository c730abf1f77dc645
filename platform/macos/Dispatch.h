// The main dispatch queue: blocks posted from any thread run in order on the
// main thread when its main loop turns (mainLoopTurn, when the host wakes the
// view's timer) or when a test drains the queue.
#pragma once

#include <cstddef>
#include <functional>

struct dispatch_queue_s;
typedef dispatch_queue_s* dispatch_queue_t;

// [any thread]
dispatch_queue_t dispatch_get_main_queue();
// [any thread] Posts the block; a null queue or empty block is dropped.
void dispatch_async(dispatch_queue_t queue, std::function<void()> block);

namespace kxmac {

// [main thread] Runs the blocks posted so far (not those they post); answers how many ran.
int mainQueueDrain();
// [any thread]
std::size_t mainQueuePending();

} // namespace kxmac
