// What the decoder fuzz target and its seed writer share: the layout of one input.
//   byte 0      the file's name ending (kEndings[byte % kEndingCount]) and the rate
//               asked for ((byte / kEndingCount) % 3: the file's own, 44100 Hz, or
//               twice the file's own)
//   the rest    the file's bytes
// Every ending's last letter sends the file to the decoder, never to the library's own
// WAV or AIFF reader; libsndfile knows most formats by their bytes, and a few (raw
// MPEG) by the ending.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kxdecoder {

// None ends in f or v (".caf" and ".paf" would reach the AIFF reader): CAF and PAF
// files come as ".snd", which libsndfile tells by their bytes.
inline constexpr const char* kEndings[] = {".flac", ".ogg", ".opus", ".mp3", ".snd", ".aifc", ".au", ".w64",
                                           ".rf64", ".voc", ".m4a", ".nist", ".sds", ".mat", ".wave", ".xi"};
inline constexpr std::size_t kEndingCount = sizeof kEndings / sizeof kEndings[0];

enum class Rate { Own, Fixed44100, TwiceOwn };

inline const char* ending(std::uint8_t selector) { return kEndings[selector % kEndingCount]; }
inline Rate rate(std::uint8_t selector) { return static_cast<Rate>((selector / kEndingCount) % 3); }

// The selector byte for an ending (an index into kEndings) and a rate.
inline std::uint8_t selector(std::size_t endingIndex, Rate rate)
{
    return static_cast<std::uint8_t>(endingIndex + kEndingCount * static_cast<std::size_t>(rate));
}

inline std::string input(std::uint8_t selector, const std::string& fileBytes)
{
    return std::string(1, static_cast<char>(selector)) + fileBytes;
}

} // namespace kxdecoder
