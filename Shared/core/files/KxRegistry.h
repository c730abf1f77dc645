// The settings store: text, integer (kept as decimal text) and byte-block values
// in one preference domain of the user, "<maker prefix>.<name>". No cache: every
// read synchronises with the stored domain first and every write right after,
// so several plug-in instances see each other's changes at once. Never used on
// the audio thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class KxRegistry {
public:
    // Room a text value may take, terminator included.
    static constexpr size_t kTextCapacity = 512;
    static constexpr const char* kMakerPrefix = "com.quintavelle";

    // [main thread] The second argument is not used.
    explicit KxRegistry(const char* name, const char* other = nullptr);
    ~KxRegistry();

    // [main thread] 1 and the text copied into dst (which holds 512 bytes) when
    // the key has a value that fits; 0 with dst untouched otherwise.
    int getkeyvalue(const char* key, char* dst);
    // The same into a destination of the given capacity.
    int getkeyvalue(const char* key, char* dst, size_t capacity);
    // The setters answer 1 when the value reached the domain's file, and 0 when it
    // did not (a settings file that cannot be read whole is never rewritten, nor is
    // one that would not read back as written); a refused value stays visible to
    // this process until a later write of the domain succeeds.
    int setkeyvalue(const char* key, const char* value);
    // 1 and *value written when the key holds a whole decimal integer.
    int getkeyvalue(const char* key, int* value);
    int setkeyvalue(const char* key, int value);
    // 1 when found: *len the byte count and, when not 0, *data a new array
    // (release with delete[]).
    int getkeyvalue(const char* key, unsigned char** data, unsigned* len);
    int setkeyvalue(const char* key, const unsigned char* data, unsigned len);

    const std::string& getDomain() const { return domain; }

private:
    std::string domain;
};

// [main thread] The same on the application's own domain (KxLIB's application name).
int getkeyvalue(const char* key, char* dst);
int setkeyvalue(const char* key, const char* value);
int getkeyvalue(const char* key, int* value);
// The integer value, 0 when missing.
int getkeyvalue(const char* key);
int setkeyvalue(const char* key, int value);
int setkeyvalue(const char* key, const unsigned char* data, unsigned len);

// [main thread] Recent-entry lists kept as keys prefix0 (most recent) .. prefixN.
// Appends the values of prefix0 .. prefix(count - 1) that exist; returns true.
bool getKxRecentList(const char* prefix, std::vector<std::string>& out, int count);
// Puts value first: a value already listed moves to the front, a new one pushes
// the others back and the entry at place count drops out.
void setRecentEntry(const char* prefix, const char* value, int count);
