// Property list files as programs other than the plist library write them. Binary ones
// ("bplist00") written object by object: the tests' way to the files that library never writes itself (a
// text holding a NUL byte, UTF-16 texts, 16-byte integers, sets, one object referred to from
// many places or from inside itself, nesting of any depth, references out of range).
//
//   kxtest::BinaryPlist file;
//   const size_t note = file.ascii(std::string("keep\0tail", 9));
//   const std::string bytes = file.bytes(file.dictionary({{file.ascii("note"), note}}));
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kxtest {

class BinaryPlist {
public:
    // Each adds an object and gives its index, to which later objects refer (an array may
    // refer to itself, or to an index that is still to come).
    std::size_t ascii(std::string_view text);
    std::size_t utf16(std::u16string_view text);
    // An integer in as few bytes as the form allows: 1, 2 or 4 unsigned, else 8.
    std::size_t integer(std::int64_t value);
    // An integer of the given big-endian bytes (1, 2, 4, 8 or 16 of them).
    std::size_t integerBytes(std::string_view bigEndian);
    std::size_t real(double value);
    // A real in four bytes.
    std::size_t singleReal(float value);
    std::size_t date(double secondsSince2001);
    std::size_t data(std::string_view bytes);
    std::size_t boolean(bool value);
    std::size_t array(const std::vector<std::size_t>& items);
    std::size_t set(const std::vector<std::size_t>& items);
    std::size_t dictionary(const std::vector<std::pair<std::size_t, std::size_t>>& entries);

    std::size_t size() const { return mObjects.size(); }

    // The file with `top` as its top object; references `refSize` bytes wide (0: as narrow as
    // the number of objects allows).
    std::string bytes(std::size_t top, std::size_t refSize = 0) const;

private:
    struct Object {
        std::string head;              // the marker, a count, and a leaf's bytes
        std::vector<std::size_t> refs; // a container's references
    };
    std::size_t add(Object object);
    static std::string marked(int type, std::size_t count);

    std::vector<Object> mObjects;
};

// A settings file in either form holding "presetpath0" = "/Users/x/Presets/", "NoSilentOpt" =
// "1" and "deep":
// `arrays` arrays one inside another with a text innermost, so that arrays and dictionaries
// nest `arrays` + 1 levels deep.
std::string nestedSettings(std::size_t arrays, bool binary);

} // namespace kxtest
