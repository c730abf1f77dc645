// The text type of the AAX SDK library stand-in: parameter names and
// identifiers, display texts. Used inside the library and by the effect; the
// host never receives one (texts cross to the host as C strings).
#pragma once

#include <cstring>
#include <string>

class AAX_CString {
public:
    AAX_CString() = default;
    AAX_CString(const char* text) : mText(text != nullptr ? text : "") {}
    AAX_CString(std::string text) : mText(std::move(text)) {}

    const char* Get() const { return mText.c_str(); }
    void Set(const char* text) { mText = text != nullptr ? text : ""; }
    std::size_t Length() const { return mText.size(); }
    void Append(const char* text) { mText += text != nullptr ? text : ""; }
    const std::string& StdString() const { return mText; }
    std::string& StdString() { return mText; }

    bool operator==(const AAX_CString& other) const { return mText == other.mText; }
    bool operator==(const char* text) const { return text != nullptr && mText == text; }

    // Copies into a caller's buffer of `capacity` bytes, cut to fit, always
    // terminated (nothing is written when capacity is 0).
    void CopyTo(char* buffer, std::size_t capacity) const {
        if (buffer == nullptr || capacity == 0) {
            return;
        }
        const std::size_t n = mText.size() < capacity - 1 ? mText.size() : capacity - 1;
        std::memcpy(buffer, mText.data(), n);
        buffer[n] = '\0';
    }

private:
    std::string mText;
};
