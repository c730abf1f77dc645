// Entries a careless user or a hostile preset pack can leave where files are read: a
// named pipe that tells whether anyone opened it, a socket and a device node. A reader
// that opens the pipe would wait for a writer for good; the watch comes as that writer,
// releases the reader (which then reads an empty pipe) and counts it, so that a faulty
// reader fails its test instead of hanging it.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace kxtest {

class FifoWatch {
public:
    // Creates the pipe at path (its folder must exist) and starts watching it.
    explicit FifoWatch(std::string path);
    ~FifoWatch();
    FifoWatch(const FifoWatch&) = delete;
    FifoWatch& operator=(const FifoWatch&) = delete;

    bool created() const { return made; }
    // How many times a reader had the pipe open; stops watching first.
    int readersSeen();

private:
    std::string path;
    bool made = false;
    std::atomic<bool> stop{false};
    std::atomic<int> seen{0};
    std::thread watcher;
};

// Runs `loads` on a thread, given 10 s: past that, a load waits on one of `pipes`
// and fails the running test (by its name) with "a load waited on a named pipe";
// the pipes are then opened for writing (and closed) until the loads come back, so
// that the test ends in seconds instead of hanging. Unlike FifoWatch, which frees a
// reader at once, this lets a reader that waits be seen to wait.
void expectNoWait(const std::function<void()>& loads, const std::vector<std::string>& pipes);

// A listening socket's entry at path; false when it cannot be made.
bool makeSocketEntry(const std::string& path);
// A character device node at path (the null device's numbers); false when this
// process may not make one.
bool makeDeviceEntry(const std::string& path);

} // namespace kxtest
