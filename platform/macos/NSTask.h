// Processes started from an argument vector, never a shell command line: the
// Foundation task, and the one launcher that the task and the privileged
// tool runs of Authorization.h share.
//
// Every start is recorded (tool, arguments, privileged or not, the folder it
// starts in when the caller gave one by descriptor). A test may
// script a tool's exit status for runs that name a given argument: such a run
// starts no process and ends at once with that status (a CI machine runs as
// root, where a removal never fails by itself). The preferences daemon does
// not exist here (the preference store reads its files afresh on every read),
// so a run of "/usr/bin/killall" is recorded and never started; it ends with 0.
#pragma once

#include "NSObject.h"

#include <cstdio>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

class NSTask : public NSObject {
public:
    // [main thread] The tool and its arguments; set before launch.
    std::string launchPath;
    std::vector<std::string> arguments;
    // This platform's addition: when set, the tool starts in the folder this
    // descriptor holds open (entered in the new process before the tool runs),
    // so that no path to that folder is looked up again between a caller's
    // check and the tool. The caller keeps the descriptor open until launch returns.
    int currentDirectoryDescriptor = -1;

    // [main thread] Starts the tool; false when it could not be started.
    bool launch();
    // [main thread] Returns once the tool has ended (at once when never started).
    void waitUntilExit();
    // The exit status once ended: the tool's code, 128 + the signal that ended
    // it, or -1 when it never started.
    int terminationStatus() const { return status; }
    bool isRunning() const { return pid > 0; }

protected:
    ~NSTask() override;

private:
    pid_t pid = 0;
    int status = -1;
};

namespace kxmac {

struct ToolRun {
    std::vector<std::string> argv; // the tool's path first
    bool privileged = false;
    bool started = false;  // a process was started (not scripted, not record-only)
    std::string folder;    // the folder it started in, as the system names it; empty when inherited
};

// [any thread] Starts argv[0] with argv, its standard output and error into
// *output when given (the read end; the caller closes it), in the folder the
// descriptor `folder` holds open when it is not -1. The pid of the process, 0
// for a run that ends at once (scripted or record-only; *status then holds its
// exit status), -1 when nothing could be started.
pid_t launchTool(const std::vector<std::string>& argv, bool privileged, FILE** output, int* status,
                 int folder = -1);
// [any thread] Waits for a process of launchTool; its exit status as NSTask gives it.
int waitForTool(pid_t pid);

// [any thread, tests] Every start so far, in order.
std::vector<ToolRun> toolRuns();
void clearToolRuns();
// [any thread, tests] Runs whose arguments include `argument`, or that start
// in a folder and name `argument` inside it, end with exitStatus without
// starting anything. clearToolScripts drops every script.
void scriptToolExit(const std::string& argument, int exitStatus);
void clearToolScripts();
// [main thread, tests] Called with each run just before it starts (scripted
// and record-only runs too), so a test can change the file system at that
// moment; an empty function ends it.
void setToolStartHook(std::function<void(const ToolRun&)> hook);

} // namespace kxmac
