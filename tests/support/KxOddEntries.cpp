/*
 * Puts special files where loaders look and keeps a loader that opens a pipe from hanging the
 * tests. FifoWatch polls its pipe on its own thread until readersSeen() joins it, while
 * expectNoWait() lets a blocked load wait ten seconds before it opens the pipes to release it.
 */
#include "KxOddEntries.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace kxtest {

FifoWatch::FifoWatch(std::string p) : path(std::move(p)) {
    made = mkfifo(path.c_str(), 0600) == 0;
    if (!made) return;
    watcher = std::thread([this] {
        while (!stop.load()) {
            // Opening the writing end without waiting succeeds only while a reader has it open.
            const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                // Counts polls, not opens: a reader that holds the pipe through three polls adds
                // three.
                seen.fetch_add(1);
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
}

FifoWatch::~FifoWatch() { readersSeen(); }

int FifoWatch::readersSeen() {
    stop.store(true);
    // Not joinable when mkfifo failed or on a second call, so the destructor can call this again.
    if (watcher.joinable()) watcher.join();
    return seen.load();
}

void expectNoWait(const std::function<void()>& loads, const std::vector<std::string>& pipes) {
    // The async policy matters: a deferred task would never become ready, and the loop below would
    // not end.
    auto done = std::async(std::launch::async, loads);
    if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready) {
        done.get();
        return;
    }
    ADD_FAILURE() << "a load waited on a named pipe";
    while (done.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        for (const std::string& p : pipes) {
            const int fd = ::open(p.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
        }
    }
    done.get();
}

bool makeSocketEntry(const std::string& path) {
    sockaddr_un address{};
    // The terminating NUL must fit too: with a sun_path of 108 bytes, 107 characters are the most.
    if (path.size() >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd); // the entry stays in the folder
    return bound;
}

bool makeDeviceEntry(const std::string& path) { return mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; }

} // namespace kxtest
