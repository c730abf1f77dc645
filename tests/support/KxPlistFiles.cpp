/*
 * Writes binary property lists byte by byte, without checking that the result makes sense, so that
 * tests can produce malformed or unusual files. The adding methods turn a value into a marker and
 * its bytes, or into a marker and a list of object indexes, and append it to one shared list.
 * Nothing is laid out until bytes() runs, because the width of a reference depends on how many
 * objects there are in the end. nestedSettings() uses this for its binary form and plain text for
 * the XML one.
 */
#include "KxPlistFiles.h"

#include <cstring>

namespace kxtest {
namespace {

std::string bigEndian(std::uint64_t value, std::size_t width) {
    std::string bytes(width, '\0');
    // Fills from the last byte backwards, so 0x0102 in two bytes becomes 01 02. Higher bytes that
    // do not fit are dropped, and width must not exceed 8, since a longer shift is undefined.
    for (std::size_t i = 0; i < width; ++i) bytes[width - 1 - i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

// Gives any width from 1 to 8, not just powers of two: 255 needs 1 byte, 256 needs 2 and 70000
// needs 3. Zero still takes one byte.
std::size_t widthFor(std::uint64_t largest) {
    std::size_t width = 1;
    while (width < 8 && (largest >> (8 * width)) != 0) ++width;
    return width;
}

} // namespace

std::size_t BinaryPlist::add(Object object) {
    mObjects.push_back(std::move(object));
    return mObjects.size() - 1;
}

std::string BinaryPlist::marked(int type, std::size_t count) {
    // The low four bits hold the count, and 15 there means that the count follows. An ASCII text
    // of 14 characters starts with 5E, one of 20 with 5F 10 14.
    if (count < 15) return std::string(1, static_cast<char>(type << 4 | static_cast<int>(count)));
    // The count follows as an integer object.
    const std::size_t width = count <= 0xFF ? 1 : count <= 0xFFFF ? 2 : count <= 0xFFFFFFFFu ? 4 : 8;
    const int log = width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3;
    return std::string(1, static_cast<char>(type << 4 | 0xF)) + static_cast<char>(0x10 | log) + bigEndian(count, width);
}

std::size_t BinaryPlist::ascii(std::string_view text) {
    return add({marked(0x5, text.size()) + std::string(text), {}});
}

std::size_t BinaryPlist::utf16(std::u16string_view text) {
    // The count is in 16-bit units, not bytes, so a surrogate pair counts as two.
    std::string head = marked(0x6, text.size());
    for (char16_t unit : text) head += bigEndian(unit, 2);
    return add({head, {}});
}

std::size_t BinaryPlist::integer(std::int64_t value) {
    const std::uint64_t bits = static_cast<std::uint64_t>(value);
    // Shorter forms are read as unsigned: -1 in one byte would come back as 255, so negative
    // values take all eight.
    const std::size_t width = value < 0 ? 8 : bits <= 0xFF ? 1 : bits <= 0xFFFF ? 2 : bits <= 0xFFFFFFFFu ? 4 : 8;
    return integerBytes(bigEndian(bits, width));
}

std::size_t BinaryPlist::integerBytes(std::string_view bytes) {
    // The marker holds the power of two of the length. Any length other than 1, 2, 4 or 8 is
    // marked as 16 bytes, so the caller must pass exactly 16 then.
    const int log = bytes.size() == 1 ? 0 : bytes.size() == 2 ? 1 : bytes.size() == 4 ? 2 : bytes.size() == 8 ? 3 : 4;
    return add({std::string(1, static_cast<char>(0x10 | log)) + std::string(bytes), {}});
}

std::size_t BinaryPlist::real(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return add({"\x23" + bigEndian(bits, 8), {}});
}

std::size_t BinaryPlist::singleReal(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return add({"\x22" + bigEndian(bits, 4), {}});
}

std::size_t BinaryPlist::date(double secondsSince2001) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &secondsSince2001, sizeof bits);
    return add({"\x33" + bigEndian(bits, 8), {}});
}

std::size_t BinaryPlist::data(std::string_view bytes) {
    return add({marked(0x4, bytes.size()) + std::string(bytes), {}});
}

std::size_t BinaryPlist::boolean(bool value) { return add({std::string(1, value ? '\x09' : '\x08'), {}}); }

std::size_t BinaryPlist::array(const std::vector<std::size_t>& items) {
    return add({marked(0xA, items.size()), items});
}

std::size_t BinaryPlist::set(const std::vector<std::size_t>& items) { return add({marked(0xC, items.size()), items}); }

std::size_t BinaryPlist::dictionary(const std::vector<std::pair<std::size_t, std::size_t>>& entries) {
    Object object{marked(0xD, entries.size()), {}};
    // All keys come before all values: two entries are stored as key, key, value, value. The
    // marker counts pairs, so there are twice as many references.
    for (const auto& entry : entries) object.refs.push_back(entry.first);
    for (const auto& entry : entries) object.refs.push_back(entry.second);
    return add(std::move(object));
}

std::string BinaryPlist::bytes(std::size_t top, std::size_t refSize) const {
    // Sized by the number of objects, not the last index, so 256 objects already take two bytes.
    if (refSize == 0) refSize = widthFor(mObjects.size());
    std::string file = "bplist00";
    std::vector<std::uint64_t> offsets;
    for (const Object& object : mObjects) {
        offsets.push_back(file.size());
        file += object.head;
        for (std::size_t ref : object.refs) file += bigEndian(ref, refSize);
    }
    const std::uint64_t table = file.size();
    // Every object starts before the table, so a width that holds the table's position holds each
    // offset.
    const std::size_t offsetSize = widthFor(table);
    for (std::uint64_t offset : offsets) file += bigEndian(offset, offsetSize);
    // The trailer must be exactly 32 bytes at the very end, as readers find the table from there:
    // 6 + 1 + 1 + 3 * 8.
    file += std::string(6, '\0');
    file += static_cast<char>(offsetSize);
    file += static_cast<char>(refSize);
    file += bigEndian(mObjects.size(), 8) + bigEndian(top, 8) + bigEndian(table, 8);
    return file;
}

std::string nestedSettings(std::size_t arrays, bool binary) {
    if (!binary) {
        std::string file = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                           "\t<key>presetpath0</key>\n\t<string>/Users/x/Presets/</string>\n\t<key>NoSilentOpt</key>\n"
                           "\t<string>1</string>\n\t<key>deep</key>\n\t";
        for (std::size_t i = 0; i < arrays; ++i) file += "<array>";
        file += "<string>innermost</string>";
        for (std::size_t i = 0; i < arrays; ++i) file += "</array>";
        return file + "\n</dict>\n</plist>\n";
    }
    BinaryPlist file;
    std::size_t inner = file.ascii("innermost");
    // Each new array holds only the one before it, so the last index is the outermost. With zero
    // arrays, "deep" refers straight to the text.
    for (std::size_t i = 0; i < arrays; ++i) inner = file.array({inner});
    return file.bytes(file.dictionary({{file.ascii("presetpath0"), file.ascii("/Users/x/Presets/")},
                                       {file.ascii("NoSilentOpt"), file.ascii("1")},
                                       {file.ascii("deep"), inner}}));
}

} // namespace kxtest
