#include "KxStreamableFile.h"

#include "KxRegularFile.h"

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

KxStreamableFile::~KxStreamableFile() { close(); }

bool KxStreamableFile::open(const char* path, const char* mode) {
    close();
    if (path == nullptr || std::strlen(path) < 2) return false;
    writable = mode[0] == 'w';
    if (writable) {
        file = std::fopen(path, mode);
        return file != nullptr;
    }
    // Reading takes a regular file only: a named pipe must not hold the reader.
    KxRegularFile regular;
    if (!regular.open(path)) return false;
    readSize = regular.size();
    readPos = 0;
    const int fd = regular.release();
    file = fdopen(fd, mode);
    if (file == nullptr) ::close(fd);
    return file != nullptr;
}

bool KxStreamableFile::openForRead(const char* path) { return open(path, "rb"); }
bool KxStreamableFile::openForWrite(const char* path) { return open(path, "w+b"); }

bool KxStreamableFile::read(void* buffer, size_t n) {
    if (file == nullptr) return false;
    if (n == 0) return true;
    const bool ok = std::fread(buffer, 1, n, file) == n;
    // After a short read the position is unknown: nothing more counts as left.
    readPos = ok ? readPos + n : readSize;
    return ok;
}

bool KxStreamableFile::write(const void* buffer, size_t n) {
    if (file == nullptr) return false;
    if (n == 0) return true;
    return std::fwrite(buffer, 1, n, file) == n;
}

void KxStreamableFile::rewind() {
    if (file != nullptr) std::rewind(file);
    readPos = 0;
}

long KxStreamableFile::getSize() {
    if (file == nullptr) return 0;
    long p = std::ftell(file);
    return p < 0 ? 0 : p;
}

size_t KxStreamableFile::remaining() {
    if (file == nullptr) return 0;
    // A file opened for reading counts its own position against the size it had
    // when opened: readers ask before every word, and asking the system is slow.
    if (!writable) return readPos < readSize ? static_cast<size_t>(readSize - readPos) : 0;
    // Pending writes must reach the descriptor before its size is asked.
    std::fflush(file);
    struct stat st {};
    if (fstat(fileno(file), &st) != 0) return 0;
    long p = std::ftell(file);
    if (p < 0 || static_cast<long long>(p) >= static_cast<long long>(st.st_size)) return 0;
    return static_cast<size_t>(st.st_size - p);
}

bool KxStreamableFile::close() {
    if (file == nullptr) return true;
    bool ok = std::fclose(file) == 0;
    file = nullptr;
    return ok;
}
