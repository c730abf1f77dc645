// A read-only handle on a regular file, for every reader of files found on disk.
// Opening never waits: a named pipe, a device or a socket that sits where a
// preset is expected is refused, also when it replaced the file between a check
// and the open, because the verdict is taken on the open descriptor itself.
// Entries found by a folder scan are opened through openIn, which also refuses a
// link that leads out of the scanned folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class KxRegularFile {
public:
    KxRegularFile() = default;
    ~KxRegularFile();
    KxRegularFile(const KxRegularFile&) = delete;
    KxRegularFile& operator=(const KxRegularFile&) = delete;

    // [any thread] Opens path (links followed: the user named it) when it is a
    // regular file; false otherwise. Closes what was open before.
    bool open(const char* path);
    // [any thread] Opens the entry name of folder when it is a regular file, or a
    // link whose target is a regular file inside folder; false otherwise.
    bool openIn(const std::string& folder, const std::string& name);
    // [any thread]
    void close();
    bool isOpen() const { return fd >= 0; }
    // [any thread] The file's size in bytes when it was opened.
    std::uint64_t size() const { return bytes; }
    // [any thread] Exactly n bytes from offset into dst; false when fewer exist.
    bool readAt(std::uint64_t offset, void* dst, std::size_t n) const;
    // [any thread] Hands the descriptor over (the caller closes it); -1 when closed.
    int release();

private:
    bool openResolved(const char* path, bool followLinks);

    int fd = -1;
    std::uint64_t bytes = 0;
};

// [any thread] Whether openIn(folder, name) would accept the entry, without opening it.
bool Kx_isRegularFileIn(const std::string& folder, const std::string& name);
