// A thin stdio file handle: the file behind a file-backed chunk and the
// whole-file helpers. One thread uses one object at a time. A file opened for
// writing is written beside the path and replaces the file there only when it
// is closed whole, so a write that fails midway, or is never closed, leaves the
// old file as it was.
#pragma once

#include "KxReplaceFile.h"

#include <cstddef>
#include <cstdio>
#include <memory>

class KxStreamableFile {
public:
    KxStreamableFile() = default;
    // Closes a file being read; drops a file being written (never closed).
    virtual ~KxStreamableFile();
    KxStreamableFile(const KxStreamableFile&) = delete;
    KxStreamableFile& operator=(const KxStreamableFile&) = delete;

    // [any thread] Close any open file (dropping one being written), then open
    // "rb" / "w+b". False for a null path, one shorter than 2 characters, or when
    // opening fails (for writing also a path that is not a regular file or that
    // the user may not write).
    bool openForRead(const char* path);
    bool openForWrite(const char* path);

    // [any thread] True when all n bytes were read / written.
    bool read(void* buffer, size_t n);
    bool write(const void* buffer, size_t n);

    // [any thread] Back to the start of the file.
    void rewind();
    // [any thread] The current position in bytes (0 without a file).
    long getSize();
    // [any thread] Bytes between the current position and the end of the file.
    size_t remaining();
    // [any thread] Closes the file and forgets the handle; false when the close
    // reported an error (buffered data may not have reached the file). A file
    // being written is flushed to the disk and put in place at its path: false
    // when any write failed or it could not be, and the old file stays then.
    bool close();
    // [any thread] Closes a file being written without putting it in place: the
    // old file stays and the new one is removed. Nothing for a file being read.
    void discard();

    bool isOpen() const { return file != nullptr; }

private:
    bool open(const char* path, const char* mode);
    FILE* file = nullptr;
    // Writing only: the new file beside the path, which owns `file`.
    std::unique_ptr<KxReplacement> replacement;
    bool writable = false;
    // Reading only: the size at opening and the bytes read since.
    unsigned long long readSize = 0;
    unsigned long long readPos = 0;
    // Reading only: readers take a word at a time, so the file is read in pieces
    // of up to kPiece bytes and handed out from here.
    static constexpr size_t kPiece = 64 * 1024;
    std::unique_ptr<unsigned char[]> piece;
    size_t pieceCapacity = 0;
    size_t pieceAt = 0;
    size_t pieceEnd = 0;
};
