/*
 * Turns a dictionary of preference values into property-list XML and back. Writing goes entry by
 * entry, with keys and texts passing through escape and data bytes through encodeBase64. Reading
 * moves a Reader cursor forward over the text: fixed tokens are matched, the raw text between tags
 * is cut out, then unescape or decodeBase64 turns it back. Both decoders append to their output
 * and may leave part of a result there when they return false, so parsePlist stores a value after
 * its decoder has succeeded.
 */
#include "PlistText.h"

#include <cstdlib>
#include <cstring>

namespace macos {
namespace {

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string encodeBase64(const std::string& in) {
    std::string out;
    size_t i = 0;
    // Written as an addition because size() - 2 would wrap round for inputs under two bytes.
    while (i + 2 < in.size()) {
        unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8) |
                     static_cast<unsigned char>(in[i + 2]);
        out += kBase64[(v >> 18) & 63];
        out += kBase64[(v >> 12) & 63];
        out += kBase64[(v >> 6) & 63];
        out += kBase64[v & 63];
        i += 3;
    }
    size_t rest = in.size() - i;
    // One or two bytes left over are padded to four characters: "M" (0x4D) gives 19 and 16, so
    // "TQ==", and "Ma" gives "TWE=".
    if (rest > 0) {
        unsigned v = static_cast<unsigned char>(in[i]) << 16;
        if (rest == 2) v |= static_cast<unsigned char>(in[i + 1]) << 8;
        out += kBase64[(v >> 18) & 63];
        out += kBase64[(v >> 12) & 63];
        out += rest == 2 ? kBase64[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Each character adds six bits, and a byte is taken off the top once eight are there. For "TQ==",
// 19 and 16 make 1232 in 12 bits; shifted right by 4 that is 77, "M", and the last four bits are
// dropped.
bool decodeBase64(const std::string& in, std::string& out) {
    unsigned acc = 0;
    int bits = 0;
    for (char c : in) {
        if (c == '=' || c == ' ' || c == '\n' || c == '\t' || c == '\r') continue;
        const char* p = std::strchr(kBase64, c);
        // strchr also finds the terminating NUL, so a NUL in the input must be refused separately.
        if (p == nullptr || c == 0) return false;
        acc = (acc << 6) | static_cast<unsigned>(p - kBase64);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    return true;
}

std::string escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        // Unsigned, so that UTF-8 bytes from 0x80 up don't count as control characters where char
        // is signed.
        unsigned char u = static_cast<unsigned char>(c);
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default:
            // A carriage return becomes "&#13;", since XML readers turn a bare one into a newline.
            if (u < 0x20 && c != '\t' && c != '\n') {
                out += "&#" + std::to_string(u) + ";";
            } else {
                out += c;
            }
        }
    }
    return out;
}

// One pass, with output never rescanned: "&amp;lt;" yields "&lt;", not "<".
bool unescape(const std::string& s, std::string& out) {
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        size_t end = s.find(';', i);
        if (end == std::string::npos) return false;
        std::string entity = s.substr(i + 1, end - i - 1);
        if (entity == "amp") {
            out += '&';
        } else if (entity == "lt") {
            out += '<';
        } else if (entity == "gt") {
            out += '>';
        } else if (entity == "quot") {
            out += '"';
        } else if (entity == "apos") {
            out += '\'';
        } else if (entity.size() > 1 && entity[0] == '#') {
            char* stop = nullptr;
            long v = std::strtol(entity.c_str() + 1, &stop, 10);
            // Trailing non-digits fail, so hexadecimal references such as "&#x41;" are refused.
            if (*stop != 0 || v < 0 || v > 255) return false;
            out += static_cast<char>(v);
        } else {
            return false;
        }
        i = end;
    }
    return true;
}

class Reader {
public:
    // Keeps a reference, so the text must outlive the reader.
    explicit Reader(const std::string& t) : text(t) {}

    void skipSpace() {
        while (at < text.size() && std::strchr(" \t\r\n", text[at]) != nullptr) ++at;
    }
    // Leading whitespace stays consumed even on a mismatch, which lets parsePlist try one token
    // after another.
    bool take(const char* token) {
        skipSpace();
        size_t n = std::strlen(token);
        if (text.compare(at, n, token) != 0) return false;
        at += n;
        return true;
    }
    // The raw text up to the closing tag, which is consumed.
    bool until(const char* closing, std::string& raw) {
        // Starts right at the cursor, so whitespace inside a value is kept.
        size_t end = text.find(closing, at);
        if (end == std::string::npos) return false;
        raw = text.substr(at, end - at);
        at = end + std::strlen(closing);
        return true;
    }
    bool seek(const char* token) {
        size_t p = text.find(token, at);
        if (p == std::string::npos) return false;
        at = p + std::strlen(token);
        return true;
    }

private:
    const std::string& text;
    size_t at = 0;
};

} // namespace

std::string formatPlist(const PlistDict& dict) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    // The map iterates in key order, so equal dictionaries give identical text.
    for (const auto& [key, value] : dict) {
        out += "\t<key>" + escape(key) + "</key>\n";
        if (value.kind == PrefValue::Data) {
            out += "\t<data>" + encodeBase64(value.bytes) + "</data>\n";
        } else {
            out += "\t<string>" + escape(value.bytes) + "</string>\n";
        }
    }
    out += "</dict>\n</plist>\n";
    return out;
}

// Entries are added to what dict already holds, and a repeated key takes its last value. Whatever
// follows the closing dict tag is not looked at.
bool parsePlist(const std::string& text, PlistDict& dict) {
    Reader r(text);
    if (!r.seek("<dict>")) return false;
    for (;;) {
        if (r.take("</dict>")) return true;
        std::string rawKey, key, raw, value;
        if (!r.take("<key>") || !r.until("</key>", rawKey) || !unescape(rawKey, key)) return false;
        if (r.take("<string/>")) {
            dict[key] = PrefValue::text("");
        } else if (r.take("<string>")) {
            if (!r.until("</string>", raw) || !unescape(raw, value)) return false;
            dict[key] = PrefValue::text(value);
        } else if (r.take("<integer>")) {
            if (!r.until("</integer>", raw) || !unescape(raw, value)) return false;
            // The digits are kept as text unchecked, so formatPlist writes such an entry back as a
            // string.
            dict[key] = PrefValue::text(value);
        } else if (r.take("<data/>")) {
            dict[key] = PrefValue::data("");
        } else if (r.take("<data>")) {
            if (!r.until("</data>", raw) || !decodeBase64(raw, value)) return false;
            dict[key] = PrefValue::data(value);
        } else {
            return false;
        }
    }
}

} // namespace macos
