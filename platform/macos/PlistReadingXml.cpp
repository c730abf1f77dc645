// The XML form, taken apart step by step as the plist library's reader takes it apart: the
// same marks end a tag, a comment, a CDATA section, a processing instruction and a DOCTYPE,
// quotes are skipped where it skips them, and an empty root array or dictionary takes what
// follows it as the library lets it. A nesting the library would build is therefore never
// missed here; where this reading finds no property list, neither does the library.
#include "PlistReading.h"

#include "PlistValueStream.h"
#include "Utf8.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace macos {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

// A place in the text and the library's ways of moving it on.
struct Cursor {
    const char* pos;
    const char* end;

    bool atEnd() const { return pos >= end; }
    std::size_t left() const { return pos < end ? static_cast<std::size_t>(end - pos) : 0; }
    bool at(std::string_view text) const {
        return left() >= text.size() && std::memcmp(pos, text.data(), text.size()) == 0;
    }

    void skipSpace() {
        while (pos < end && isSpace(*pos)) ++pos;
    }
    // Past a quote to its closing quote (at it), or to the end.
    void skipQuoted() {
        ++pos;
        findChar('"', false);
    }
    void findChar(char c, bool skipQuotes) {
        while (pos < end && *pos != c) {
            if (skipQuotes && c != '"' && *pos == '"') {
                skipQuoted();
                if (pos >= end) return;
            }
            ++pos;
        }
    }
    // To the start of `text`; where it is missing, to within its length of the end.
    void findText(std::string_view text, bool skipQuotes) {
        while (left() > text.size()) {
            if (at(text)) break;
            if (skipQuotes && *pos == '"') {
                skipQuoted();
                if (pos >= end) return;
            }
            ++pos;
        }
    }
    // To the first of `chars`, or the end.
    void findNext(std::string_view chars, bool skipQuotes) {
        while (pos < end) {
            if (skipQuotes && *pos == '"') {
                skipQuoted();
                if (pos >= end) return;
            }
            if (chars.find(*pos) != std::string_view::npos) return;
            ++pos;
        }
    }
    // Past `text`, where it stands here after findText.
    bool passFound(std::string_view text) {
        if (left() < text.size() || !at(text)) return false;
        pos += text.size();
        return true;
    }
};

// A piece of an element's text: character data, or a CDATA section's.
struct TextPart {
    std::string_view text;
    bool cdata;
};

// The text of the element `tag` up to its end tag, past which it leaves the cursor, as the
// library gathers it: comments dropped, CDATA sections kept apart; false where the library
// would fail (another tag inside, or no end tag).
bool readText(Cursor& at, std::string_view tag, bool skipSpace, std::vector<TextPart>& parts) {
    if (skipSpace) at.skipSpace();
    const char* p = nullptr;
    const char* q = nullptr;
    for (;;) {
        p = at.pos;
        at.findChar('<', false);
        if (at.atEnd()) return false;
        q = at.pos;
        ++at.pos;
        if (at.atEnd()) return false;
        if (*at.pos == '/') break;
        if (*at.pos != '!') return false;
        ++at.pos;
        if (at.left() <= 1) return false;
        if (at.at("--")) {
            parts.push_back({{p, static_cast<std::size_t>(q - p)}, false});
            at.pos += 2;
            at.findText("-->", false);
            if (!at.passFound("-->")) return false;
        } else if (*at.pos == '[') {
            ++at.pos;
            if (at.left() <= 8 || !at.at("CDATA[")) return false;
            if (q > p) parts.push_back({{p, static_cast<std::size_t>(q - p)}, false});
            at.pos += 6;
            p = at.pos;
            at.findText("]]>", false);
            if (at.left() < 3 || !at.at("]]>")) return false;
            parts.push_back({{p, static_cast<std::size_t>(at.pos - p)}, true});
            at.pos += 3;
        } else {
            return false;
        }
    }
    ++at.pos;
    if (at.left() <= tag.size() || !at.at(tag)) return false;
    at.pos += tag.size();
    at.skipSpace();
    if (at.atEnd() || *at.pos != '>') return false;
    ++at.pos;
    if (q > p) parts.push_back({{p, static_cast<std::size_t>(q - p)}, false});
    return true;
}

std::string joined(const std::vector<TextPart>& parts) {
    std::string text;
    for (const TextPart& part : parts) text.append(part.text);
    return text;
}

// The character an entity's name (between '&' and ';') stands for, as XML defines it: one of
// the five named ones or a character reference to a character; false otherwise.
bool entity(std::string_view name, std::string& out) {
    static constexpr std::pair<std::string_view, char> kNamed[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& [text, c] : kNamed) {
        if (name == text) {
            out += c;
            return true;
        }
    }
    if (name.size() < 2 || name[0] != '#') return false;
    const bool hex = name[1] == 'x';
    std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > 8) return false;
    std::uint32_t c = 0;
    for (char d : digits) {
        int v = d >= '0' && d <= '9' ? d - '0' : -1;
        if (hex && d >= 'a' && d <= 'f') v = d - 'a' + 10;
        if (hex && d >= 'A' && d <= 'F') v = d - 'A' + 10;
        if (v < 0) return false;
        c = c * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
    }
    if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    appendUtf8(out, c);
    return true;
}

// A key's or a text's characters: character data with its entities replaced, CDATA as it is.
bool decodedText(const std::vector<TextPart>& parts, std::string& out) {
    for (const TextPart& part : parts) {
        if (part.cdata) {
            out.append(part.text);
            continue;
        }
        const std::string_view text = part.text;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '&') {
                out += text[i];
                continue;
            }
            const std::size_t semicolon = text.find(';', i + 1);
            if (semicolon == std::string_view::npos || !entity(text.substr(i + 1, semicolon - i - 1), out))
                return false;
            i = semicolon;
        }
    }
    return true;
}

// A decimal integer, with its sign, of up to 128 bits.
bool decodedInteger(std::string_view text, PlistValueStream& values) {
    text = trimmed(text);
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
    if (text.empty()) return false;
    unsigned __int128 n = 0;
    constexpr unsigned __int128 kMost = ~static_cast<unsigned __int128>(0);
    for (char d : text) {
        if (d < '0' || d > '9') return false;
        const unsigned digit = static_cast<unsigned>(d - '0');
        if (n > (kMost - digit) / 10) return false;
        n = n * 10 + digit;
    }
    values.integer(negative, static_cast<std::uint64_t>(n >> 64), static_cast<std::uint64_t>(n));
    return true;
}

// A real written as a whole number text (which also spells infinities and NaN).
bool decodedReal(std::string_view text, PlistValueStream& values) {
    const std::string number(trimmed(text));
    if (number.empty()) return false;
    char* stop = nullptr;
    const double value = std::strtod(number.c_str(), &stop);
    if (stop != number.c_str() + number.size()) return false;
    values.real('R', value);
    return true;
}

// A date as the form writes it, "2001-01-01T00:00:00Z", a day that exists.
bool decodedDate(std::string_view text, PlistValueStream& values) {
    text = trimmed(text);
    static constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:ddZ";
    if (text.size() != kShape.size()) return false;
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        if (kShape[i] == 'd' ? text[i] < '0' || text[i] > '9' : text[i] != kShape[i]) return false;
    }
    const auto field = [&](std::size_t at, std::size_t n) {
        long v = 0;
        for (std::size_t i = at; i < at + n; ++i) v = v * 10 + (text[i] - '0');
        return v;
    };
    const long year = field(0, 4), month = field(5, 2), day = field(8, 2);
    const long hour = field(11, 2), minute = field(14, 2), second = field(17, 2);
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1] + (month == 2 && leap ? 1 : 0) || hour > 23 ||
        minute > 59 || second > 59) {
        return false;
    }
    // Days since 1970-01-01 of the proleptic Gregorian calendar.
    const long y = year - (month <= 2 ? 1 : 0);
    const long era = y / 400;
    const long yearOfEra = y - era * 400;
    const long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const long days = era * 146097 + dayOfEra - 719468;
    constexpr long kSecondsTo2001 = 978307200;
    values.real('W', static_cast<double>(days * 86400 + hour * 3600 + minute * 60 + second - kSecondsTo2001));
    return true;
}

// Bytes in base64, its groups whole, the last one padded where it is short; spaces and line
// ends anywhere.
bool decodedData(std::string_view text, PlistValueStream& values) {
    std::string bytes;
    std::uint32_t group = 0;
    int inGroup = 0, padding = 0;
    bool ended = false;
    for (char c : text) {
        if (isSpace(c)) continue;
        int v = -1;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        if (c >= '0' && c <= '9') v = c - '0' + 52;
        if (c == '+') v = 62;
        if (c == '/') v = 63;
        if (ended) return false;
        if (c == '=') {
            // Padding fills the last one or two places of a group.
            if (inGroup < 2) return false;
            ++padding;
            v = 0;
        } else if (v < 0 || padding > 0) {
            return false;
        }
        group = group << 6 | static_cast<std::uint32_t>(v);
        if (++inGroup < 4) continue;
        for (int k = 0; k < 3 - padding; ++k) bytes += static_cast<char>(group >> (16 - 8 * k));
        ended = padding > 0;
        group = 0;
        inGroup = 0;
    }
    if (inGroup != 0) return false;
    values.data(bytes);
    return true;
}

// A leaf value's text, read into the stream as the format defines it.
void leafValue(std::string_view tag, const std::vector<TextPart>& parts, PlistValueStream& values) {
    bool exact = true;
    if (tag == "string" || tag == "key") {
        std::string text;
        exact = decodedText(parts, text);
        values.text(tag == "key" ? 'K' : 'S', text);
    } else if (tag == "true" || tag == "false") {
        exact = trimmed(joined(parts)).empty();
        values.boolean(tag == "true");
    } else if (tag == "integer") {
        exact = decodedInteger(joined(parts), values);
    } else if (tag == "real") {
        exact = decodedReal(joined(parts), values);
    } else if (tag == "date") {
        exact = decodedDate(joined(parts), values);
    } else {
        exact = decodedData(joined(parts), values);
    }
    if (!exact) values.fail();
}

bool isLeaf(std::string_view tag) {
    for (std::string_view leaf : {"integer", "real", "true", "false", "string", "key", "data", "date"}) {
        if (tag == leaf) return true;
    }
    return false;
}

// What may follow the root value in a file whose values are wanted: its closing and
// comments, nothing the library would pass over unread.
bool onlyClosingFollows(Cursor at) {
    for (;;) {
        at.skipSpace();
        if (at.atEnd()) return true;
        if (at.at("<!--")) {
            at.pos += 4;
            at.findText("-->", false);
            if (!at.passFound("-->")) return false;
        } else if (at.at("</plist")) {
            at.pos += 7;
            at.skipSpace();
            if (at.atEnd() || *at.pos != '>') return false;
            ++at.pos;
        } else {
            return false;
        }
    }
}

} // namespace

PlistReading readXmlPlist(const char* bytes, std::size_t size, bool wanted) {
    PlistReading reading;
    PlistValueStream values(wanted);
    Cursor at{bytes, bytes + size};
    // The library's path of open elements: 'p' a plist element, 'd' a dictionary, 'a' an array.
    std::vector<char> path;
    bool haveRoot = false;
    bool hasContent = false;
    // How deep the value that takes the next value lies, its root at 1; 0 before the root.
    std::size_t parentDepth = 0;
    const auto malformed = [&] { return reading; };
    const auto done = [&](PlistReading::Outcome outcome) {
        reading.outcome = outcome;
        if (outcome == PlistReading::Read && wanted) {
            if (!onlyClosingFollows(at)) values.fail();
            reading.values = values.result();
        }
        return reading;
    };
    while (!at.atEnd()) {
        at.skipSpace();
        if (at.atEnd()) break;
        if (*at.pos != '<') return malformed();
        ++at.pos;
        if (at.atEnd()) return malformed();
        if (*at.pos == '?') {
            at.findText("?>", true);
            if (!at.passFound("?>")) return malformed();
            continue;
        }
        if (*at.pos == '!') {
            if (at.left() > 3 && at.at("!--")) {
                at.pos += 3;
                at.findText("-->", false);
                if (!at.passFound("-->")) return malformed();
            } else if (at.left() > 8 && at.at("!DOCTYPE")) {
                at.pos += 8;
                bool embedded = false;
                while (!at.atEnd()) {
                    at.findNext(" \t\r\n[>", true);
                    if (at.atEnd()) return malformed();
                    if (*at.pos == '[') {
                        embedded = true;
                        break;
                    }
                    if (*at.pos == '>') {
                        ++at.pos;
                        break;
                    }
                    at.skipSpace();
                }
                if (embedded) {
                    at.findText("]>", true);
                    if (!at.passFound("]>")) return malformed();
                }
            } else {
                return malformed();
            }
            continue;
        }
        const char* name = at.pos;
        at.findNext(" \r\n\t<>", false);
        if (at.atEnd()) return malformed();
        std::string_view tag(name, static_cast<std::size_t>(at.pos - name));
        if (*at.pos != '>') at.findNext("<>", true);
        if (at.atEnd() || *at.pos != '>') return malformed();
        const bool empty = at.pos[-1] == '/';
        if (empty && static_cast<std::size_t>(at.pos - name - 1) < tag.size()) {
            tag = tag.substr(0, static_cast<std::size_t>(at.pos - name - 1));
        }
        ++at.pos;
        if (tag == "plist") {
            hasContent = false;
            if (path.empty() && haveRoot) return done(PlistReading::Read);
            if (empty) return malformed();
            path.push_back('p');
            continue;
        }
        if (tag == "/plist") {
            if (!hasContent || path.empty() || path.back() != 'p') return malformed();
            path.pop_back();
            continue;
        }
        // Every other element counts as content for the plist element, as the library has it.
        hasContent = true;
        if (!tag.empty() && tag[0] == '/') {
            const char kind = tag == "/dict" ? 'd' : tag == "/array" ? 'a' : 0;
            if (path.empty() || path.back() != kind) return malformed();
            path.pop_back();
            values.close();
            if (--parentDepth == 0) return done(PlistReading::Read);
            continue;
        }
        const bool container = tag == "dict" || tag == "array";
        if (!container && !isLeaf(tag)) return malformed();
        if (container) {
            const std::size_t depth = parentDepth + 1;
            if (depth > kPlistMaxNesting) return done(PlistReading::TooDeep);
            values.open(tag == "dict" ? 'D' : 'A');
            if (empty) {
                values.close();
            } else {
                path.push_back(tag == "dict" ? 'd' : 'a');
            }
            // The root takes what follows it even when empty: the library makes it the parent.
            if (!empty || !haveRoot) parentDepth = depth;
        } else {
            std::vector<TextPart> parts;
            if (!empty && !readText(at, tag, tag != "string" && tag != "key", parts)) return malformed();
            leafValue(tag, parts, values);
        }
        if (!haveRoot) {
            haveRoot = true;
            if (!container) return done(PlistReading::Read);
        }
    }
    if (!path.empty() || !haveRoot) return malformed();
    return done(PlistReading::Read);
}

} // namespace macos
