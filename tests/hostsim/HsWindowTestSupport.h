// What hostsim's window tests share: a private HOME with a two-second 440 Hz input, and the
// window pictures read back for pixel checks (32-bit pixels as cairo stores them).
#pragma once

#include "HsAudioFile.h"
#include "HsPlayCursor.h"
#include "KxSignals.h"
#include "KxTestHome.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hstest {

struct Png {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// Empty (0 × 0) when the file is missing or not a PNG.
inline Png readPng(const std::string& path) {
    Png png;
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        png.width = cairo_image_surface_get_width(s);
        png.height = cairo_image_surface_get_height(s);
        const int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        for (int y = 0; y < png.height; ++y)
            for (int x = 0; x < png.width; ++x)
                png.pixels.push_back(*reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4));
    }
    cairo_surface_destroy(s);
    return png;
}

// Pixels that differ inside a rectangle of points (left, top, right, bottom) at a scale.
inline int differing(const Png& a, const Png& b, int l, int t, int r, int bottom, int scale = 1) {
    int n = 0;
    for (int y = t * scale; y < bottom * scale; ++y)
        for (int x = l * scale; x < r * scale; ++x) n += a.at(x, y) != b.at(x, y) ? 1 : 0;
    return n;
}

// A private HOME holding `input`: two seconds of a 440 Hz sine at half scale, 44.1 kHz stereo.
class SineInputTest : public kxtest::TempHomeTest {
protected:
    void SetUp() override {
        kxtest::TempHomeTest::SetUp();
        input = homeFile("in.wav");
        writeInput(88200);
    }
    // Makes `input` that sine, `frames` long.
    void writeInput(std::size_t frames) {
        hostsim::HsAudio audio;
        audio.sampleRate = 44100.0;
        const auto sine = kxtest::sine(frames, 440.0, 44100.0, 0.5f);
        audio.channels = {sine, sine};
        std::string error;
        ASSERT_TRUE(hostsim::writeAudioFile(input, audio, &error)) << error;
    }
    std::string input;
};

} // namespace hstest
