// How the readers of both property list forms (PlistReading.h) write down the values they
// read, one after another: a value's kind and what it is, never how the file spelt it, so
// that two files holding the same values write the same stream, whatever their form, order
// of objects, widths or encodings.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace macos {

class PlistValueStream {
public:
    // A stream that writes nothing where the caller did not ask for the values.
    explicit PlistValueStream(bool wanted) : mOn(wanted) {}

    // [any thread] A dictionary ('D'), an array ('A') or a set ('E') begins, or ends.
    void open(char kind) { put(&kind, 1); }
    void close() { put(")", 1); }
    // [any thread] A dictionary's key ('K') or a text ('S'), in UTF-8. A key holding a NUL is
    // none the library can keep: it cuts the key there, or stops the program asked for it.
    void text(char tag, std::string_view utf8) {
        if (tag == 'K' && utf8.find('\0') != std::string_view::npos) fail();
        put(&tag, 1);
        counted(utf8);
    }
    void data(std::string_view bytes) {
        put("X", 1);
        counted(bytes);
    }
    // [any thread] An integer by its value: `negative` and the magnitude's high and low words.
    void integer(bool negative, std::uint64_t high, std::uint64_t low) {
        // Zero has one sign.
        put(negative && (high | low) != 0 ? "-" : "+", 1);
        word(high);
        word(low);
    }
    // [any thread] A real or a date (seconds since 2001), by the bits of their double.
    void real(char tag, double value) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        put(&tag, 1);
        word(bits);
    }
    void boolean(bool value) { put(value ? "T" : "F", 1); }
    void uid(std::uint64_t value) {
        put("U", 1);
        word(value);
    }
    // [any thread] A value that is not one the format defines exactly: the file has no
    // values to hold anything to.
    void fail() { mFailed = true; }

    std::optional<std::string> result() const {
        if (!mOn || mFailed) return std::nullopt;
        return mOut;
    }

private:
    void put(const char* bytes, std::size_t n) {
        if (mOn && !mFailed) mOut.append(bytes, n);
    }
    void word(std::uint64_t value) {
        char bytes[8];
        for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>(value >> (56 - 8 * i));
        put(bytes, 8);
    }
    void counted(std::string_view bytes) {
        word(bytes.size());
        put(bytes.data(), bytes.size());
    }

    bool mOn;
    bool mFailed = false;
    std::string mOut;
};

} // namespace macos
