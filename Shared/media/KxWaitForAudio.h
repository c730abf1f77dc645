// The editor side's wait for the audio side to leave its work: poll the audio side's
// flag every millisecond, at most `steps` times. The answer is the poll that ended the
// wait, never a second look: the audio side may raise its flag again a moment after
// the editor saw it low, and that later entry sees the editor's own flag and backs out.
#pragma once

#include <chrono>
#include <thread>

namespace kxmedia {

// True once a poll saw the flag low; false when it was still high after every poll.
template <class Flag, class Pause>
bool waitUntilLow(const Flag& flag, int steps, Pause pause)
{
    for (int i = 0; i < steps; ++i) {
        if (!flag.load())
            return true;
        pause();
    }
    return !flag.load();
}

template <class Flag>
bool waitUntilLow(const Flag& flag, int steps)
{
    return waitUntilLow(flag, steps, [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
}

} // namespace kxmedia
