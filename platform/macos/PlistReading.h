// Our own reading of a property list file, in the XML or the binary form, beside the plist
// library's: bounded, and without recursion, so that the library's recursive code (its
// binary reader, and the freeing, copying and writing of every tree) never meets a file that
// nests deeper than a settings file ever does, or a binary one that, referring to its objects
// again and again, stands for more values than it holds; and, where asked, every value as the
// format defines it, so that what the library read can be held to what the file says.
//
// The XML form is taken apart as the library takes it apart (its comments, CDATA sections,
// processing instructions, DOCTYPE and quoted attributes, a self-closing `<array/>`), so that
// no nesting the library would find hides from this reading; the binary form is walked from
// its top object with a stack of our own, each offset and reference checked against the file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace macos {

// Arrays and dictionaries one inside another, the root's counted, up to which a file is read.
// A settings file nests a few levels; the library's writer takes about 400 bytes of stack a
// level, so a file at the bound is written in about 50 KiB, on any thread a host gives.
inline constexpr std::size_t kPlistMaxNesting = 128;
// Values (a dictionary's keys among them) and bytes of texts and data up to which a binary
// file is read, each counted as often as the file refers to it: the library makes a value of
// its own for each reference, so a small file could otherwise stand for more than any memory.
inline constexpr std::size_t kPlistMaxValues = std::size_t{1} << 20;
inline constexpr std::size_t kPlistMaxValueBytes = std::size_t{64} << 20;

struct PlistReading {
    enum Outcome {
        Read,      // read through its root value, within the bounds
        TooDeep,   // arrays and dictionaries nested past kPlistMaxNesting
        TooLarge,  // a binary file standing for more than kPlistMaxValues or kPlistMaxValueBytes
        Malformed, // not a property list as the library reads one
    };
    Outcome outcome = Malformed;
    // Where asked for and the file was read: its values in order, each as the format defines
    // it, in a form that two files holding the same values share whatever their layout (an
    // integer by its value, whatever its width or text; a text by its characters, whatever
    // its encoding; a real and a date by their bits). Nothing where a value is not one the
    // format defines exactly (an integer "0x10" or past 128 bits, a real with text after its
    // number, a text in invalid UTF-16, a misspelt entity, …), or where anything but the
    // closing of the file follows the root value of an XML file.
    std::optional<std::string> values;
};

// [any thread] The file `bytes` of `size` bytes read in its form (binary where it begins with
// the binary form's magic "bplist00", as the library tells them apart); with `values`, its
// values as well.
PlistReading readPlist(const char* bytes, std::size_t size, bool values);

// [any thread] The two forms on their own.
PlistReading readXmlPlist(const char* bytes, std::size_t size, bool values);
PlistReading readBinaryPlist(const char* bytes, std::size_t size, bool values);

} // namespace macos
