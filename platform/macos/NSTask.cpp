/*
 * Runs tools through posix_spawn and records the runs, answering scripted ones without starting a
 * process. launchTool gives a pid for a started tool, 0 when the exit status is already known and
 * -1 on failure; NSTask::launch keeps the pid, and waitUntilExit trades it for a status through
 * waitForTool. Records, scripts and the start hook share one state guarded by its mutex.
 */
#include "NSTask.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

struct ToolState {
    std::mutex mutex;
    std::vector<kxmac::ToolRun> runs;
    std::map<std::string, int> scripts;
    std::function<void(const kxmac::ToolRun&)> startHook;
};

ToolState& tools() {
    static ToolState s;
    return s;
}

// The system daemons a tool might address that this platform does not have.
bool recordOnly(const std::vector<std::string>& argv) { return argv.front() == "/usr/bin/killall"; }

// The name the system gives the folder a descriptor holds open, for the record.
std::string folderName(int folder) {
    if (folder < 0) return {};
    char name[4096];
    // readlink adds no terminator, so the length it returns must bound the name.
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(folder)).c_str(), name, sizeof name);
    return n > 0 ? std::string(name, static_cast<size_t>(n)) : std::string("?");
}

} // namespace

NSTask::~NSTask() {
    // A task let go while its tool runs leaves no zombie behind.
    if (pid > 0) waitUntilExit();
}

bool NSTask::launch() {
    // A positive pid is a tool not yet waited for; launching over it would lose the only handle on
    // that child.
    if (pid > 0 || launchPath.empty()) return false;
    std::vector<std::string> argv{launchPath};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    int immediate = -1;
    const pid_t started = kxmac::launchTool(argv, false, nullptr, &immediate, currentDirectoryDescriptor);
    if (started < 0) return false;
    // No process exists, so pid stays unset and a later waitUntilExit returns at once, keeping
    // this status.
    if (started == 0) status = immediate;
    else pid = started;
    return true;
}

void NSTask::waitUntilExit() {
    if (pid <= 0) return;
    status = kxmac::waitForTool(pid);
    // Cleared because the system may reuse a pid once it has been waited for.
    pid = 0;
}

namespace kxmac {

// The caller must pass a positive result to waitForTool and close any stream it receives through
// output.
pid_t launchTool(const std::vector<std::string>& argv, bool privileged, FILE** output, int* status, int folder) {
    if (output != nullptr) *output = nullptr;
    if (argv.empty() || argv.front().empty()) return -1;
    ToolState& s = tools();
    ToolRun run{argv, privileged, false, folderName(folder)};
    std::function<void(const ToolRun&)> hook;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Copied under the lock but called outside it, so the hook may itself use scriptToolExit
        // or toolRuns without deadlock.
        hook = s.startHook;
    }
    if (hook) hook(run);
    int scripted = -1;
    bool isScripted = false;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Each argument as it is, and as a name inside the folder the run starts in.
        for (size_t i = 1; i < argv.size() && !isScripted; ++i) {
            // In folder "/tmp/a", the argument "x" matches a script for "x" or for "/tmp/a/x". The
            // first match wins.
            for (const std::string& name : {argv[i], run.folder.empty() ? argv[i] : run.folder + "/" + argv[i]}) {
                auto at = s.scripts.find(name);
                if (at != s.scripts.end() && !isScripted) {
                    isScripted = true;
                    scripted = at->second;
                }
            }
        }
        if (isScripted || recordOnly(argv)) {
            s.runs.push_back(run);
            if (status != nullptr) *status = isScripted ? scripted : 0;
            if (output != nullptr) {
                // An ended tool's output: an empty pipe at its end.
                int fds[2];
                if (pipe2(fds, O_CLOEXEC) == 0) {
                    close(fds[1]);
                    *output = fdopen(fds[0], "r");
                    // fdopen takes over the descriptor only when it succeeds, so on failure it is
                    // closed here.
                    if (*output == nullptr) close(fds[0]);
                }
            }
            return 0;
        }
    }
    int fds[2] = {-1, -1};
    if (output != nullptr && pipe2(fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output != nullptr) {
        // Both pipe ends are close-on-exec, but the copies made on 1 and 2 are not, so the tool
        // keeps just its output and error streams.
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    }
    // Entered in the child, through the descriptor: the folder the caller opened, whatever its path
    // leads to now. A child that cannot enter it never runs the tool anywhere else.
    const bool inFolder = folder < 0 || posix_spawn_file_actions_addfchdir_np(&actions, folder) == 0;
    // posix_spawn takes pointers to non-const characters. They point into copy, which must stay
    // unchanged until the call returns.
    std::vector<std::string> copy = argv;
    std::vector<char*> args;
    for (std::string& a : copy) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    // The path is used as given, with no PATH search. posix_spawn returns the error number itself,
    // so 0 means success.
    const int failed = inFolder ? posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) : EBADF;
    posix_spawn_file_actions_destroy(&actions);
    if (output != nullptr) {
        // While the parent held this end open, a reader of the pipe would never reach its end.
        close(fds[1]);
        if (failed == 0) {
            *output = fdopen(fds[0], "r");
            if (*output == nullptr) close(fds[0]);
        } else {
            close(fds[0]);
        }
    }
    std::lock_guard<std::mutex> lock(s.mutex);
    // A failed spawn is recorded too, with started false.
    run.started = failed == 0;
    s.runs.push_back(run);
    return failed == 0 ? pid : -1;
}

int waitForTool(pid_t pid) {
    if (pid <= 0) return -1;
    int raw = 0;
    pid_t got = 0;
    do {
        got = waitpid(pid, &raw, 0);
    } while (got < 0 && errno == EINTR);
    if (got != pid) return -1;
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    // Follows the shell's convention: a tool ended by SIGKILL, signal 9, gives 137.
    if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
    return -1;
}

std::vector<ToolRun> toolRuns() {
    // The lock is held until the returned copy is complete, so a run being added cannot disturb
    // it.
    std::lock_guard<std::mutex> lock(tools().mutex);
    return tools().runs;
}

void clearToolRuns() {
    std::lock_guard<std::mutex> lock(tools().mutex);
    tools().runs.clear();
}

void scriptToolExit(const std::string& argument, int exitStatus) {
    std::lock_guard<std::mutex> lock(tools().mutex);
    // A later script for the same argument replaces the earlier one, and it answers every matching
    // run until clearToolScripts.
    tools().scripts[argument] = exitStatus;
}

void clearToolScripts() {
    std::lock_guard<std::mutex> lock(tools().mutex);
    tools().scripts.clear();
}

void setToolStartHook(std::function<void(const ToolRun&)> hook) {
    std::lock_guard<std::mutex> lock(tools().mutex);
    tools().startHook = std::move(hook);
}

} // namespace kxmac
