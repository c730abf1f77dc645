// A small reader of Standard MIDI Files for the tests: header fields and, per
// track, every event with its absolute tick and bytes (meta events as FF, type,
// data). Written apart from the product's writer so that each checks the other.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kxtest {

struct SmfEvent {
    std::uint32_t tick = 0;
    std::vector<std::uint8_t> bytes; // status and data; meta: FF, type, data
};

struct SmfFile {
    int format = -1;
    int division = 0;
    std::vector<std::vector<SmfEvent>> tracks;
};

// False, with the reason, when the bytes are no well-formed file.
bool readSmf(const std::string& bytes, SmfFile& out, std::string* error);

} // namespace kxtest
