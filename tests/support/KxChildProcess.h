// A part of a test run in a forked child process, for what the test process
// itself must not do: give up root, or mount folders. The child's mounts live
// in a mount namespace of its own and end with it, so none is ever left
// behind, however the child ends. Assertions do not cross the fork: the child
// reports in text and its exit code, and the test asserts on those.
//
//   const kxtest::ChildResult r = kxtest::runWithOwnMounts([&](std::string& report) {
//       ... mount, act, write what the test should know into report ...
//       return 0;
//   });
//   if (r.exitCode == kxtest::kChildCannot) GTEST_SKIP() << r.report;
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kxtest {

// The exit code of a child that could not set up what it was to run in.
inline constexpr int kChildCannot = 77;

struct ChildResult {
    int exitCode = -1;  // -1 when the child did not exit by itself
    int signal = 0;     // the signal that ended it, if one did
    std::string report; // what the body wrote into its report
};

// Runs body in a forked child and waits for it to end: its report once the
// child has closed it, then its exit status. body's result is the exit code.
ChildResult runInChild(const std::function<int(std::string& report)>& body);

// runInChild in two steps, for children that run at the same time: startChild
// forks the child (running body), finishChild waits for it as runInChild does.
struct StartedChild {
    pid_t pid = -1;
    int report = -1; // the reading end of the child's report
    std::string failure; // why the child could not be started
};
StartedChild startChild(const std::function<int(std::string& report)>& body);
ChildResult finishChild(StartedChild& child);

// runInChild with the body in a mount namespace of its own (enterOwnMountNamespace);
// the exit code kChildCannot and the reason as the report when none can be had.
ChildResult runWithOwnMounts(const std::function<int(std::string& report)>& body);

// [in a child] Gives up root for the unprivileged "nobody" (65534) with no
// supplementary groups; an ordinary user stays as it is. false with the
// reason when root cannot be given up.
bool becomeUnprivileged(std::string& why);
// [in a child] becomeUnprivileged, "nobody" then being in `groups` (numbers: a group
// need not be named in /etc/group); false with the reason when not root.
bool becomeUnprivileged(std::string& why, const std::vector<gid_t>& groups);

// [in a child] As root, moves into a user namespace of its own in which only root (and
// its group) has a number: root keeps every right there, but the system cannot give a
// file back to any other user, whose files show as the overflow user's (65534). false
// with the reason when not root, or where this machine allows none.
bool enterNamespaceOfRootAlone(std::string& why);

// [in a child] Moves into a mount namespace of its own (inside a user
// namespace of its own when not root), whose mounts reach no other process;
// false with the reason when this machine allows none.
bool enterOwnMountNamespace(std::string& why);

} // namespace kxtest
