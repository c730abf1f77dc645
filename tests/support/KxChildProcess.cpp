/*
 * Runs a function in a forked child and brings its text and exit status back to the parent. The
 * text travels through a pipe that the parent drains before it collects the status. The functions
 * that give up rights or enter namespaces change the calling process for good, so they belong
 * inside such a child. They return false and put the reason in a string, which the body can use as
 * its report.
 */
#include "KxChildProcess.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kxtest {

namespace {

bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    // write may take only part of the bytes or be interrupted by a signal, so the rest is offered
    // again until all are gone or a real error comes.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool writeProcFile(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = writeAll(fd, text);
    return ::close(fd) == 0 && written;
}

std::string failed(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool refuse(std::string& why, const char* what) {
    why = failed(what);
    return false;
}

} // namespace

StartedChild startChild(const std::function<int(std::string& report)>& body) {
    StartedChild started;
    int fds[2];
    // Close-on-exec keeps the pipe out of programs the body starts; one that held the write end
    // open would keep the parent waiting for the end of the report.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        started.failure = failed("pipe2");
        return started;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        // The message is built before the closes, which could change errno.
        started.failure = failed("fork");
        ::close(fds[0]);
        ::close(fds[1]);
        return started;
    }
    if (child == 0) {
        ::close(fds[0]);
        std::string report;
        const int code = body(report);
        // The report is sent only after the body returns, so a child killed by a signal inside it
        // leaves an empty one. _exit then skips the exit handlers and buffered output inherited
        // from the parent.
        writeAll(fds[1], report);
        ::_exit(code);
    }
    ::close(fds[1]);
    started.pid = child;
    started.report = fds[0];
    return started;
}

ChildResult finishChild(StartedChild& started) {
    ChildResult result;
    if (started.pid < 0) {
        result.report = started.failure;
        return result;
    }
    char buffer[4096];
    // Reading comes before waiting: a child whose report is larger than the pipe blocks in write
    // until it is read and could not end. The loop stops once the write end is closed; the parent
    // closed its own copy in startChild.
    for (;;) {
        const ssize_t n = ::read(started.report, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        result.report.append(buffer, static_cast<size_t>(n));
    }
    ::close(started.report);
    int status = 0;
    pid_t got = 0;
    do {
        got = ::waitpid(started.pid, &status, 0);
    } while (got < 0 && errno == EINTR);
    if (got == started.pid && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (got == started.pid && WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    // With pid back at -1, a second call returns at once instead of closing a descriptor or
    // waiting for a process number that may by then belong to something else.
    started = {};
    return result;
}

ChildResult runInChild(const std::function<int(std::string& report)>& body) {
    StartedChild started = startChild(body);
    return finishChild(started);
}

ChildResult runWithOwnMounts(const std::function<int(std::string& report)>& body) {
    return runInChild([&body](std::string& report) {
        if (!enterOwnMountNamespace(report)) return kChildCannot;
        return body(report);
    });
}

bool becomeUnprivileged(std::string& why) {
    if (::geteuid() != 0) return true;
    return becomeUnprivileged(why, {});
}

bool becomeUnprivileged(std::string& why, const std::vector<gid_t>& groups) {
    if (::geteuid() != 0) {
        why = "only root may choose the groups of the user it becomes";
        return false;
    }
    const uid_t nobody = 65534;
    // Groups and group go first, because after setuid the process no longer has the right to
    // change them.
    if (::setgroups(groups.size(), groups.data()) != 0) return refuse(why, "setgroups");
    if (::setgid(nobody) != 0) return refuse(why, "setgid");
    if (::setuid(nobody) != 0) return refuse(why, "setuid");
    // Changing the user hides the process's own /proc entries from it, as no process started by that user has them.
    if (::prctl(PR_SET_DUMPABLE, 1) != 0) return refuse(why, "prctl(PR_SET_DUMPABLE)");
    return true;
}

bool enterNamespaceOfRootAlone(std::string& why) {
    if (::geteuid() != 0) {
        why = "only root maps itself alone into a user namespace";
        return false;
    }
    if (::unshare(CLONE_NEWUSER) != 0) return refuse(why, "unshare(CLONE_NEWUSER)");
    // "0 0 1" maps one number, 0 inside to 0 outside. The kernel wants setgroups denied before it
    // accepts a group map from a process without rights in the parent namespace.
    if (!writeProcFile("/proc/self/uid_map", "0 0 1") || !writeProcFile("/proc/self/setgroups", "deny") ||
        !writeProcFile("/proc/self/gid_map", "0 0 1"))
        return refuse(why, "the user namespace's maps");
    return true;
}

bool enterOwnMountNamespace(std::string& why) {
    if (::geteuid() == 0) {
        if (::unshare(CLONE_NEWNS) != 0) return refuse(why, "unshare(CLONE_NEWNS)");
    } else {
        // An ordinary user may mount only as root of a user namespace of its own.
        const uid_t uid = ::geteuid();
        // Both numbers are read before unshare, since afterwards they show as the overflow user
        // and group until the maps are written. User 1000 gets the map "0 1000 1".
        const gid_t gid = ::getegid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return refuse(why, "unshare(CLONE_NEWUSER|CLONE_NEWNS)");
        if (!writeProcFile("/proc/self/setgroups", "deny") ||
            !writeProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !writeProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return refuse(why, "the user namespace's maps");
    }
    // A copied mount may still share its events with the original: none may travel back out.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return refuse(why, "making the mounts private");
    return true;
}

} // namespace kxtest
