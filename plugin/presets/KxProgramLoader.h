// The program-change loader: the MIDI side records the requested program and, when no
// loader runs, starts one worker thread; the worker loads requested programs one after the
// other until the request stops changing, then ends. While it runs the audio call stays out
// of the engine, so the worker changes it without waiting. No request is lost: the worker
// looks at the request once more after it has said it ends, and takes over again when needed.
// While the editor marks the object busy (the host refreshes its displays) the worker waits
// before its next load, and then loads the newest request.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

class KxThreadHelper;

class KxProgramLoader
{
public:
    static constexpr int kLifeRunning = 3;
    static constexpr int kLifeEnding = 6;

    // The shared words: the loader-running flag, the requested program and the GUI-busy
    // flag of the plug-in base, the plug-in object's life state, and the helper that owns
    // the worker thread.
    KxProgramLoader(std::atomic<std::int32_t>& running, std::atomic<std::int32_t>& requested,
                    std::atomic<std::int32_t>& guiBusy, std::atomic<int>& lifeState, KxThreadHelper& thread);

    // [audio thread] A program change the MIDI side does not ignore: records it and starts a
    // worker running entry(argument) when none runs and the object is not being destroyed.
    // A worker that cannot be started leaves the running flag at 0.
    void requestProgram(int program, void (*entry)(void*), void* argument);

    // [program loader] The worker's loop; loadProgram loads one program (a program without
    // an entry, or an unreadable one, loads nothing). Returns when the worker ends.
    void run(const std::function<void(int program)>& loadProgram);

    // Starts a thread; the helper's own start unless a test replaces it.
    std::function<bool(void (*)(void*), void*)> startThread;
    // [program loader] One turn of the wait while the GUI is busy; a yield unless a test
    // replaces it.
    std::function<void()> waitTurn;

private:
    std::atomic<std::int32_t>& running;
    std::atomic<std::int32_t>& requested;
    std::atomic<std::int32_t>& guiBusy;
    std::atomic<int>& lifeState;
};
