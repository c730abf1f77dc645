/*
 * Compares a drawn cairo surface with a stored PNG, or replaces that PNG when the environment asks
 * for it. A comparison needs equal sizes first. One pass over the pixels then gathers the largest
 * channel difference, the sum for the mean and the count of differing pixels, while it paints a
 * difference image. The tolerance picks which of the three figures decides, and pictures are
 * written to the failure folder only when that figure is out of bounds.
 */
#include "KxGoldenImage.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

namespace kxtest {

namespace {

// Only the exact value "1" turns writing on; "0", "true" or an unset variable leave the goldens
// alone.
bool updating() {
    const char* v = std::getenv("KX_UPDATE_GOLDENS");
    return v != nullptr && std::string(v) == "1";
}

// Channel 0 is the lowest byte, so for the pixel 0x80FF4020 channels 0 to 3 are 0x20, 0x40, 0xFF
// and 0x80. In cairo's ARGB32 these are blue, green, red and alpha.
uint8_t channel(uint32_t p, int c) { return static_cast<uint8_t>((p >> (8 * c)) & 0xFF); }

// The stride is in bytes and may exceed four times the width, so the offset is added to the byte
// pointer before the cast. The caller keeps x and y inside the surface.
uint32_t pixelAt(cairo_surface_t* s, int x, int y) {
    const unsigned char* data = cairo_image_surface_get_data(s);
    return *reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(s) + x * 4);
}

} // namespace

std::string goldenPath(const std::string& testArea, const std::string& name) {
    return std::string(KX_TESTS_SOURCE_DIR) + "/" + testArea + "/goldens/" + name + ".png";
}

::testing::AssertionResult matchesGolden(cairo_surface_t* actual, const std::string& testArea,
                                         const std::string& name, const GoldenTolerance& tolerance,
                                         const std::string& failureFolder) {
    if (actual == nullptr) return ::testing::AssertionFailure() << "no image to compare";
    // Pending drawing must reach the pixel memory before pixelAt reads it directly.
    cairo_surface_flush(actual);
    const std::string path = goldenPath(testArea, name);
    // Writing mode returns before any comparison, so a run with it on passes whatever was drawn,
    // as long as the PNG can be written.
    if (updating()) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        if (cairo_surface_write_to_png(actual, path.c_str()) != CAIRO_STATUS_SUCCESS)
            return ::testing::AssertionFailure() << "cannot write golden " << path;
        return ::testing::AssertionSuccess() << "golden written: " << path;
    }
    cairo_surface_t* golden = cairo_image_surface_create_from_png(path.c_str());
    // Cairo reports an unreadable file through the surface's status and not by a null pointer, so
    // the surface is destroyed on this path too.
    if (cairo_surface_status(golden) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(golden);
        return ::testing::AssertionFailure() << "missing golden " << path << " (KX_UPDATE_GOLDENS=1 writes it)";
    }
    const int w = cairo_image_surface_get_width(actual), h = cairo_image_surface_get_height(actual);
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    // Different sizes end the comparison here without pictures; the pixel loop relies on both
    // surfaces having the same w and h.
    if (w != cairo_image_surface_get_width(golden) || h != cairo_image_surface_get_height(golden)) {
        result = ::testing::AssertionFailure() << "size " << w << " x " << h << " differs from the golden's "
                                               << cairo_image_surface_get_width(golden) << " x "
                                               << cairo_image_surface_get_height(golden);
    } else {
        CRect area = tolerance.area.isEmpty() ? CRect(0, 0, w, h) : tolerance.area;
        // The area is limited to the image, so that the figures count only pixels that exist.
        area.bound(CRect(0, 0, w, h));
        cairo_surface_t* diff = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        unsigned char* diffData = cairo_image_surface_get_data(diff);
        const int diffStride = cairo_image_surface_get_stride(diff);
        int worst = 0;
        int worstX = 0, worstY = 0;
        double sum = 0;
        long counted = 0;
        long pixels = 0, differing = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const uint32_t a = pixelAt(actual, x, y), g = pixelAt(golden, x, y);
                uint32_t d = 0xFF000000u;
                const bool inArea = area.pointInside(CPoint(x, y));
                bool pixelDiffers = false;
                for (int c = 0; c < 4; ++c) {
                    const int delta = std::abs(int(channel(a, c)) - int(channel(g, c)));
                    // The largest difference is taken over the whole image, even when an area is
                    // set, so the reported point may lie outside the area. Among equal differences
                    // the first in row order is kept.
                    if (delta > worst) {
                        worst = delta;
                        worstX = x;
                        worstY = y;
                    }
                    // Differences are enlarged to be visible and capped at a byte: 3 becomes 24,
                    // while 32 would be 256 and becomes 255. Alpha is left out of the picture,
                    // which stays opaque, but still counts in the figures.
                    if (c < 3) d |= static_cast<uint32_t>(std::min(255, delta * 8)) << (8 * c);
                    if (inArea) {
                        sum += delta;
                        ++counted;
                        pixelDiffers = pixelDiffers || delta > tolerance.maxChannelDifference;
                    }
                }
                if (inArea) {
                    ++pixels;
                    differing += pixelDiffers ? 1 : 0;
                }
                *reinterpret_cast<uint32_t*>(diffData + y * diffStride + x * 4) = d;
            }
        }
        cairo_surface_mark_dirty(diff);
        // The divisor counts channels, four to a pixel: in an area of 10 x 10 pixels, a single
        // channel off by 8 gives 8 / 400 = 0.02.
        const double mean = counted > 0 ? sum / counted : 0.0;
        const double differingFraction = pixels > 0 ? static_cast<double>(differing) / pixels : 0.0;
        // The first limit that is not negative decides, the fraction before the mean. A fraction
        // equal to its limit passes (100 of 10000 pixels at 0.01), while the mean must be strictly
        // below its own.
        const bool ok = tolerance.differingPixelsAtMost >= 0 ? differingFraction <= tolerance.differingPixelsAtMost
                        : tolerance.meanAbsoluteBelow >= 0   ? mean < tolerance.meanAbsoluteBelow
                                                             : worst <= tolerance.maxChannelDifference;
        if (!ok) {
            std::filesystem::create_directories(failureFolder);
            const std::string base = failureFolder + "/" + testArea + "-" + name;
            cairo_surface_write_to_png(actual, (base + ".actual.png").c_str());
            cairo_surface_write_to_png(diff, (base + ".diff.png").c_str());
            result = ::testing::AssertionFailure()
                     << name << ": largest channel difference " << worst << " at (" << worstX << ", " << worstY
                     << "), mean " << mean << ", " << differing << " of " << pixels << " pixels differ (tolerance: max "
                     << tolerance.maxChannelDifference << ", mean below " << tolerance.meanAbsoluteBelow
                     << ", differing fraction at most " << tolerance.differingPixelsAtMost << "); wrote " << base
                     << ".actual.png and .diff.png";
        }
        cairo_surface_destroy(diff);
    }
    cairo_surface_destroy(golden);
    return result;
}

} // namespace kxtest
