// A settings write stopped by a signal, for the tests of what a program's stop signals do
// to the settings store: run in a child process so that the signal may end it.
#pragma once

#include "KxChildProcess.h"

#include <functional>
#include <string>

namespace kxtest {

// [in a child] Handles `signal` as a program that cleans up when stopped does (hostsim):
// the handler acts only when no hold of the stop signals lives in the program, and then
// ends the program as the signal would.
void handleStopWhenLetGo(int signal);

// In a child process: `prepare` runs first (the program's own handlers), then `write`,
// which writes settings (true when it did), in this program or in a plug-in it loads.
// While the first new settings file waits for its rename, `signal` goes to the writing
// thread itself, or to another thread of the child that blocks no signal; the write then
// goes on once that thread's handler is done with it, or the signal has ended the child.
// The child ends by the signal, or exits 0 with "written" or "not written" as its report
// when nothing ended it.
ChildResult writeSettingsStoppedBy(int signal, bool otherThread, const std::function<void()>& prepare,
                                   const std::function<bool()>& write);

} // namespace kxtest
