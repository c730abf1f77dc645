// Hostile files for the older audio-file class: headers that claim more than the
// bytes hold, sizes whose products overflow int, identifiers never found, and the
// code, frame count and whole-file read result the class must answer with.
#pragma once

#include <string>
#include <vector>

namespace kxtest {

struct HostileOlderFile {
    std::string name;
    std::string bytes;
    int code;    // openafread
    int frames;  // getnumsamples() after it
    int read;    // readfloat of the whole file (0 when the open failed)
};
std::vector<HostileOlderFile> hostileOlderFiles();

} // namespace kxtest
