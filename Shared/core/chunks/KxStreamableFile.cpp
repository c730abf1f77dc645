#include "KxStreamableFile.h"

#include "KxRegularFile.h"
#include "KxReplaceFile.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

KxStreamableFile::~KxStreamableFile() {
    discard();
    close();
}

void KxStreamableFile::discard() {
    if (replacement == nullptr) return;
    replacement.reset(); // closes the stream it made
    file = nullptr;
}

bool KxStreamableFile::open(const char* path, const char* mode) {
    discard();
    close();
    if (path == nullptr || std::strlen(path) < 2) return false;
    writable = mode[0] == 'w';
    if (writable) {
        replacement = std::make_unique<KxReplacement>(path);
        file = replacement->stream();
        if (file == nullptr) replacement.reset();
        return file != nullptr;
    }
    // Reading takes a regular file only: a named pipe must not hold the reader.
    KxRegularFile regular;
    if (!regular.open(path)) return false;
    readSize = regular.size();
    readPos = 0;
    pieceAt = pieceEnd = 0;
    const int fd = regular.release();
    file = fdopen(fd, mode);
    if (file == nullptr) {
        ::close(fd);
        return false;
    }
    // The pieces are the buffer: stdio's own would only copy them once more.
    std::setvbuf(file, nullptr, _IONBF, 0);
    return true;
}

bool KxStreamableFile::openForRead(const char* path) { return open(path, "rb"); }
bool KxStreamableFile::openForWrite(const char* path) { return open(path, "w+b"); }

bool KxStreamableFile::read(void* buffer, size_t n) {
    if (file == nullptr) return false;
    if (n == 0) return true;
    bool ok = true;
    if (writable) {
        ok = std::fread(buffer, 1, n, file) == n;
    } else {
        auto* out = static_cast<unsigned char*>(buffer);
        const size_t held = std::min(pieceEnd - pieceAt, n);
        if (held > 0) std::memcpy(out, piece.get() + pieceAt, held);
        pieceAt += held;
        const size_t left = n - held;
        if (left >= kPiece) {
            ok = std::fread(out + held, 1, left, file) == left;
        } else if (left > 0) {
            // A piece never reaches past the size the file had when it was opened,
            // so a small file costs no more than its own bytes.
            const unsigned long long ahead = readSize > readPos + n ? readSize - readPos - held : left;
            const size_t want = static_cast<size_t>(std::clamp<unsigned long long>(ahead, left, kPiece));
            if (want > pieceCapacity) {
                piece = std::make_unique_for_overwrite<unsigned char[]>(want);
                pieceCapacity = want;
            }
            pieceAt = 0;
            pieceEnd = std::fread(piece.get(), 1, want, file);
            ok = pieceEnd >= left;
            if (ok) {
                std::memcpy(out + held, piece.get(), left);
                pieceAt = left;
            }
        }
        if (!ok) pieceAt = pieceEnd = 0;
    }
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
    pieceAt = pieceEnd = 0;
}

long KxStreamableFile::getSize() {
    if (file == nullptr) return 0;
    // The file itself stands at the end of the piece read ahead.
    if (!writable) return static_cast<long>(readPos);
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
    bool ok = false;
    if (replacement != nullptr) {
        ok = replacement->commit();
        replacement.reset();
    } else {
        ok = std::fclose(file) == 0;
    }
    file = nullptr;
    pieceAt = pieceEnd = 0;
    return ok;
}
