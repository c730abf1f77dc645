// The host's side of an editor window on this platform: the parent view record a host hands
// to the plug-in's view, at a display (backing) scale, with the pixels the plug-in draws into,
// also as a cairo surface to compare or write. Header-only: the benchmarks use it too.
//
//   kxtest::HostViewPixels view(2.0f);
//   editor->open(&view.record, nullptr);
//   kxmac::mainLoopTurn([&] { editor->idle(); });   // the view draws into view.pixels
#pragma once

#include "HostParentView.h"

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace kxtest {

struct HostViewPixels {
    HostViewPixels(float scale, int width, int height) {
        record.version = KX_HOST_VIEW_VERSION;
        record.backingScale = scale;
        record.windowWidth = width;
        record.windowHeight = height;
        record.pixelWidth = static_cast<std::int32_t>(std::lround(width * scale));
        record.pixelHeight = static_cast<std::int32_t>(std::lround(height * scale));
        record.stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, record.pixelWidth);
        pixels.assign(static_cast<std::size_t>(record.stride) * static_cast<std::size_t>(record.pixelHeight), 0);
        record.pixels = pixels.data();
        surface = cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_ARGB32, record.pixelWidth,
                                                      record.pixelHeight, record.stride);
    }
    ~HostViewPixels() { cairo_surface_destroy(surface); }
    HostViewPixels(const HostViewPixels&) = delete;
    HostViewPixels& operator=(const HostViewPixels&) = delete;

    KxHostParentView record{};
    std::vector<std::uint8_t> pixels;
    cairo_surface_t* surface = nullptr; // over pixels
};

} // namespace kxtest
