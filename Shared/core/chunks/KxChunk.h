// chunks/: the chunk format, chunk files and banks, compression, clipboards.
//
// The maker's chunk: a flat array of little-endian 32-bit words with a word
// cursor, behind a five-word header (length, preset version, tempo, sample rate,
// type). Writers run twice over the same code: a counting pass that only moves
// the cursor, then a real pass into a buffer of exactly the counted size.
// Every read is bounded by the buffer (and by the header's length once a header
// reader has limited it): a read past the end yields 0 or "" and raises a sticky
// error, which readers report as 3. A chunk is used by one thread at a time.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

static_assert(std::endian::native == std::endian::little,
              "chunk words are stored in native order, which must be little-endian");

// 128 flag bits in four words; a chunk stores the four words in order.
struct KxBitfield128 {
    uint32_t bits[4] = {0, 0, 0, 0};
};

class KxChunk {
public:
    static constexpr uint32_t kTypePlain = 26101977u;
    static constexpr uint32_t kTypeWithDescription = 26101978u;
    static constexpr uint32_t kTypeCompressed = 26453980u;
    static constexpr uint32_t kTypeCompressedWithDescription = 26453981u;
    static constexpr uint32_t kTypeFresh = 26453978u;
    static constexpr uint32_t kHeaderWords = 5;
    // The types a stored chunk may carry; anything else is no chunk of ours.
    static constexpr bool isKnownType(uint32_t type) {
        return type == kTypePlain || type == kTypeWithDescription || type == kTypeCompressed ||
               type == kTypeCompressedWithDescription;
    }

    KxChunk() = default;
    virtual ~KxChunk();
    KxChunk(const KxChunk&) = delete;
    KxChunk& operator=(const KxChunk&) = delete;

    // --- word operations [any thread, one at a time] ---
    virtual void addFloat(float v);
    virtual float getFloat();
    virtual void getFloat(float& v);
    virtual void stepBack();
    virtual void add128Bit(KxBitfield128 field);
    virtual KxBitfield128 get128Bit();
    virtual void get128Bit(KxBitfield128& field);
    virtual void addInt(int v);
    virtual int getInt();
    virtual void getInt(int& v);
    void addVal(int v) { addInt(v); }
    void addVal(unsigned int v) { addInt(static_cast<int>(v)); }
    void addVal(float v) { addFloat(v); }
    void getVal(int& v) { getInt(v); }
    void getVal(unsigned int& v) { v = static_cast<unsigned int>(getInt()); }
    void getVal(float& v) { getFloat(v); }

    // Fixed-size fields: n bytes, the cursor advances n / 4 rounded down.
    virtual void writeBytes(const void* src, unsigned n);
    virtual void readNextBytes(char* dst, unsigned n);
    virtual int addString(const char* src, int n);
    virtual int getString(char* dst, int n);
    // n bytes; the cursor advances n / 4 rounded up; returns n mod 4.
    virtual int getBytes(unsigned char* dst, unsigned n);

    // Length-prefixed: a length word, then the bytes zero-padded to whole words.
    // A null pointer and the empty string both store one word 0.
    void addString(const char* s);
    void addBytes(const unsigned char* src, unsigned long n);
    // Reads a length-prefixed string into dst, which holds capacity bytes; a
    // longer text is cut (the cursor still steps over all of it). Returns the
    // words of text consumed, or the stored length when it is 0 or less.
    int getLimitedString(char* dst, size_t capacity);
    template <size_t N>
    int getString(char (&dst)[N]) { return getLimitedString(dst, N); }
    // A new array (release with delete[]), or null for an empty text.
    char* getString();
    void getString(std::string& s);

    // --- bounds and errors ---
    // Words that can still be read from the cursor.
    virtual uint32_t wordsRemaining();
    bool hasError() const { return error; }
    void clearError() { error = false; }
    void setError() { error = true; }

    // --- buffers [main thread] ---
    // Installs a buffer of nWords words (freeing the old one unless borrowed);
    // the cursor goes to 0 and the error is cleared.
    void setBuffer(uint32_t* buffer, uint32_t nWords, bool borrow);
    // A zeroed owned buffer of nWords words.
    void allocateWords(uint32_t nWords);
    // A copy of nBytes bytes, zero-padded to whole words.
    void setBytes(const void* data, size_t nBytes);
    // Reads end at word nWords (never beyond the buffer); header readers pass
    // the header's length word.
    void limitTo(uint32_t nWords);
    uint32_t capacityWords() const { return capacity; }

    // --- headers and files (KxChunkFile.cpp) [any thread, one at a time] ---
    // Reads the five header words from word 0 into length, presetVersion, tempo,
    // sampleRate and type, leaves the cursor at word 5 and bounds later reads by
    // the length word. True for the four accepted types; otherwise false, after
    // the notice "\t This is no valid %s format!" unless quiet. False at once,
    // without a notice, for a memory chunk without words.
    bool readHeader(bool quiet);
    // Reads the whole file (zero-padded to whole words) and its header. False
    // without a notice for a missing or empty file, a path shorter than 2
    // characters, a file shorter than the header or than its length word.
    bool LoadFromFile(const char* path, bool quiet);

    // --- fields, in the format's order ---
    bool borrowed = false;
    // File references: when collectFileReferences is set, readers of objects that
    // refer to files list every file they loaded in userList1 and every one they
    // could not find in userList2.
    bool collectFileReferences = false;
    std::vector<std::string> userList1;
    std::vector<std::string> userList2;
    std::string userText;
    std::string path;
    uint32_t type = kTypeFresh;
    int32_t presetVersion = 0;
    float tempo = 120.0f;
    float sampleRate = 44100.0f;
    uint32_t* words = nullptr;
    int32_t isStream = 0;
    uint32_t pos = 0;
    uint32_t length = 0;
    std::vector<std::string> userList3;
    bool countOnly = true;

protected:
    // Stores n bytes and zero pads to the word boundary.
    virtual void writePadded(const void* src, size_t n);
    // Reads a padded block of L bytes into out; false (and the error raised)
    // when the data holds fewer.
    virtual bool readPadded(uint32_t L, std::string& out);
    // True when the bytes can be stored at the cursor. False in the counting
    // pass (nothing is stored) and, with the error raised, past the buffer.
    bool canStore(uint64_t bytes);
    bool canRead(uint64_t bytes);
    void releaseBuffer();

    uint32_t capacity = 0;
    uint32_t readEnd = 0;
    bool error = false;
};
