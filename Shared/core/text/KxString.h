// A minimal C string that owns its text or borrows it.
#pragma once

#include <cstddef>

class KxString {
public:
    KxString() = default;
    explicit KxString(size_t size) : text(new char[size]()), ownsText(true) {}
    explicit KxString(char* p) : text(p), ownsText(true) {}
    KxString(char* p, bool owns) : text(p), ownsText(owns) {}
    virtual ~KxString() {
        if (text != nullptr && ownsText) delete[] text;
    }
    KxString(const KxString&) = delete;
    KxString& operator=(const KxString&) = delete;

    // [any thread] Replaces pointer and flag; the old text is not freed.
    void assign(char* p, bool owns) {
        text = p;
        ownsText = owns;
    }

    char* text = nullptr;
    bool ownsText = true;
};
