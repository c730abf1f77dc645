#include "KxProgramLoader.h"

#include "KxThreadHelper.h"

#include <thread>

KxProgramLoader::KxProgramLoader(std::atomic<std::int32_t>& running_, std::atomic<std::int32_t>& requested_,
                                 std::atomic<std::int32_t>& guiBusy_, std::atomic<int>& lifeState_,
                                 KxThreadHelper& thread)
    : startThread([&thread](void (*entry)(void*), void* argument) { return thread.startThread(entry, argument); }),
      waitTurn([] { std::this_thread::yield(); }), running(running_), requested(requested_), guiBusy(guiBusy_),
      lifeState(lifeState_)
{
}

void KxProgramLoader::requestProgram(int program, void (*entry)(void*), void* argument)
{
    requested.store(program);
    // The destructor joins the last worker; none may start after it began.
    if (lifeState.load() != kLifeRunning)
        return;
    std::int32_t idle = 0;
    if (!running.compare_exchange_strong(idle, 1))
        return; // the running worker sees the new request
    if (!startThread(entry, argument))
        running.store(0);
}

void KxProgramLoader::run(const std::function<void(int program)>& loadProgram)
{
    int last = -1;
    for (;;) {
        const int program = requested.load();
        if (program == last) {
            running.store(0);
            // A request stored just before the flag went down found a worker running and
            // started none: take over again, unless a new worker already has.
            if (requested.load() == last)
                return;
            std::int32_t idle = 0;
            if (!running.compare_exchange_strong(idle, 1))
                return;
            continue;
        }
        if (lifeState.load() == kLifeEnding)
            return;
        if (guiBusy.load() != 0) {
            // The host is refreshing the editor's displays: wait it out, then take the
            // request as it stands by then.
            while (guiBusy.load() != 0 && lifeState.load() != kLifeEnding)
                waitTurn();
            continue;
        }
        last = program;
        loadProgram(program);
    }
}
