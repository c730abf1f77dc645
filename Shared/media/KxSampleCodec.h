// Sample encodings shared by the audio-file classes: integer samples of 2 and 3
// bytes in either byte order read as float (full scale at 2^15 and 2^23), and
// float written as 16-bit with full scale 32767 in both directions.
#pragma once

#include <cstdint>

namespace kxsample {

// Unsigned value of Bytes bytes, most significant first when big is set.
template <unsigned Bytes>
inline std::uint64_t load(const unsigned char* p, bool big) {
    std::uint64_t u = 0;
    if (big) {
        for (unsigned i = 0; i < Bytes; ++i) u = (u << 8) | p[i];
    } else {
        for (unsigned i = Bytes; i-- > 0;) u = (u << 8) | p[i];
    }
    return u;
}

inline constexpr float k16BitScale = 3.0517578125e-05f;        // 2^-15
inline constexpr float k24BitScale = 1.1920928955078125e-07f;  // 2^-23

template <bool Big>
struct Int16 {
    static constexpr unsigned kBytes = 2;
    float operator()(const unsigned char* p) const {
        return static_cast<float>(static_cast<std::int16_t>(load<2>(p, Big))) * k16BitScale;
    }
};

template <bool Big>
struct Int24 {
    static constexpr unsigned kBytes = 3;
    float operator()(const unsigned char* p) const {
        // Sign-extends the 24-bit value: u - 0x1000000 for u >= 0x800000.
        const auto u = static_cast<std::uint32_t>(load<3>(p, Big));
        return static_cast<float>(static_cast<std::int32_t>(u << 8) >> 8) * k24BitScale;
    }
};

// Full scale is 32767 both ways, so a negative overload never reaches -32768 and
// nothing wraps; NaN counts as an overload upwards.
inline short toSample16(float v) {
    if (!(v <= 1.0f)) return 32767;
    if (v < -1.0f) return -32767;
    return static_cast<short>(v * 32767.0f);
}

} // namespace kxsample
