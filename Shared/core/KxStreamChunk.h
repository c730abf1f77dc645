// The file-backed chunk: the same word operations as KxChunk, but each add
// writes its bytes straight to an open file and each get reads them from it.
// The cursor does not move; reads are bounded by the bytes left in the file.
#pragma once

#include "KxChunk.h"
#include "KxStreamableFile.h"

class KxStreamChunk : public KxChunk {
public:
    KxStreamChunk();
    // Patches word 0 with the word count written while `writing` is set, then
    // closes the file.
    ~KxStreamChunk() override;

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
    void writePadded(const void* src, size_t n) override;
    bool readPadded(uint32_t L, std::string& out) override;
};
