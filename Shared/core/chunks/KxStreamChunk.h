// The file-backed chunk: the same word operations as KxChunk, but each add
// writes its bytes straight to an open file and each get reads them from it.
// The cursor does not move; reads are bounded by the bytes left in the file.
#pragma once

#include "KxChunk.h"
#include "KxStreamableFile.h"

class KxStreamChunk : public KxChunk {
public:
    KxStreamChunk();
    // Closes the file. A file still being written is dropped: a writer that
    // never got to finish() puts nothing in place of the previous file.
    ~KxStreamChunk() override;

    // [main thread] Starts a file with the five header words (word 0 a
    // placeholder; type 26101978 with withDescription, else 26101977). The words
    // go to a fresh file beside path that replaces it only at finish(), when
    // every write succeeded, so a failed or unfinished save never destroys the
    // previous file. False for a null or short path, or when the file cannot be
    // created (also when the file at path is read-only or not a regular file).
    bool WriteToFile(const char* path, bool withDescription);
    // [main thread] Opens the file and reads its header; true only for type
    // 26101977 (other types are read, and unknown ones noticed).
    bool LoadFromFile(const char* path);
    // [main thread] Ends the file being written: word 0 gets the word count, the
    // file goes to the disk and is put in place, keeping the previous file's
    // mode. True only when the written file now stands at its path; after a
    // failed write the previous file stays there and no temporary file is left.
    // A file being read is closed (false).
    bool finish();

    void addFloat(float v) override;
    float getFloat() override;
    void getFloat(float& v) override;
    KxBitfield128 get128Bit() override;
    void get128Bit(KxBitfield128& field) override;
    void addInt(int v) override;
    int getInt() override;
    void getInt(int& v) override;
    void writeBytes(const void* src, unsigned n) override;
    void readNextBytes(char* dst, unsigned n) override;
    int addString(const char* src, int n) override;
    int getString(char* dst, int n) override;
    using KxChunk::addString;
    using KxChunk::getString;
    uint32_t wordsRemaining() override;

    // [any thread] The next word of the file; 0 (and the error raised) at its end.
    int readNext4Bytes();

    KxStreamableFile file;
    bool writing = false;

protected:
    // Closes the file, dropping one being written.
    void closeFile();

    void writePadded(const void* src, size_t n) override;
    bool readPadded(uint32_t L, std::string& out) override;
};
