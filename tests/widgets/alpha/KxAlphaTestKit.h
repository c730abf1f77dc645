// Pieces for the alpha renderer's tests: a renderer on a bare frame, reading
// and writing its R, G, B, A pixels, and its picture as an image for goldens.
#pragma once

#include "KxAlphaPixel.h"
#include "KxControlTestKit.h"
#include "KxBufferAlpha.h"

#include <cairo.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kxtest {

using Rgba = std::array<int, 4>;

struct AlphaRig {
    std::unique_ptr<KxFrame> frame;
    std::unique_ptr<KxBufferAlpha> buffer;
    AlphaRig(int width, int height)
        : frame(frameOf()), buffer(std::make_unique<KxBufferAlpha>(width, height, frame.get())) {}
    KxBufferAlpha& operator*() { return *buffer; }
    KxBufferAlpha* operator->() { return buffer.get(); }
};

inline Rgba pixelOf(const KxBufferAlpha& b, int x, int y) {
    const unsigned char* p = b.pixels + (y * b.width + x) * 4;
    return Rgba{p[0], p[1], p[2], p[3]};
}

inline void setPixel(KxBufferAlpha& b, int x, int y, Rgba v) {
    unsigned char* p = b.pixels + (y * b.width + x) * 4;
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v[i]);
}

inline void fillPicture(KxBufferAlpha& b, Rgba v) {
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) setPixel(b, x, y, v);
}

// The alpha bytes of column x, row 0 first.
inline std::vector<int> alphasOf(const KxBufferAlpha& b, int x) {
    std::vector<int> out;
    for (int y = 0; y < b.height; ++y) out.push_back(pixelOf(b, x, y)[3]);
    return out;
}

// The whole picture's bytes.
inline std::vector<unsigned char> bytesOf(const KxBufferAlpha& b) {
    return std::vector<unsigned char>(b.pixels, b.pixels + static_cast<size_t>(b.width) * b.height * 4);
}

// The picture as an opaque image twice its width: the colour bytes on the
// left, the alpha bytes as grey on the right, row 0 at the bottom as the graph
// views show it. Every byte survives the PNG round trip, so goldens compare
// all four at tolerance 0. The caller destroys the surface.
inline cairo_surface_t* pictureImage(const KxBufferAlpha& b) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2 * b.width, b.height);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < b.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + (b.height - 1 - y) * stride);
        for (int x = 0; x < b.width; ++x) {
            const Rgba p = pixelOf(b, x, y);
            row[x] = 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[2]);
            row[b.width + x] = 0xFF000000u | uint32_t(p[3]) * 0x010101u;
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

// The ways of the renderer's vector routines, each named for a trace.
inline constexpr kxalpha::BlendLanes kEveryLanes[] = {kxalpha::BlendLanes::one, kxalpha::BlendLanes::four,
                                                     kxalpha::BlendLanes::eight, kxalpha::BlendLanes::sixteen};

inline std::string nameOf(kxalpha::BlendLanes lanes) {
    constexpr const char* kNames[] = {"one lane", "four lanes", "eight lanes", "sixteen lanes"};
    return kNames[static_cast<size_t>(lanes)];
}

// What the alpha tests take in unqualified.
namespace alpha {
using kxtest::AlphaRig;
using kxtest::pixelOf;
using kxtest::Rgba;
using kxtest::setPixel;
constexpr Rgba kTransparent{0, 0, 0, 0};
} // namespace alpha

} // namespace kxtest
