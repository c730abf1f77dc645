// Preset files for bank and loader tests, written by the library's own chunk
// writers: a body that starts as the product's preset body does (position word,
// body version, format revision, product code) followed by payload words, in a
// plain chunk or after a description block.
#pragma once

#include <array>
#include <string>

namespace kxtest {

struct PresetFileSpec {
    int bodyVersion = 1;
    int revision = 9;
    int productCode = 110108;
    int payloadWords = 8; // words after the four body words
    bool withDescription = false; // type 26101978 with a description block
    // The description block's fields (only with withDescription).
    std::string author = "fixture";
    std::array<std::string, 4> tags = {"bass", "", "", ""};
    int rating = 0;
    std::string folder = "Fixture Folder";
};

// [main thread] Writes the preset file (creating its folders); true on success.
bool writePresetFile(const std::string& path, const PresetFileSpec& spec = {});

// Words the file of writePresetFile holds for a spec without description.
constexpr int presetFileWords(int payloadWords) { return 5 + 4 + payloadWords; }

} // namespace kxtest
