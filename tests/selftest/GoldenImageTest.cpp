#include "KxGoldenImage.h"
#include "KxTestHome.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

namespace {

// A 20 x 10 picture (200 pixels): a grey ramp, then `changed` pixels raised by `by` in red.
cairo_surface_t* picture(int changed, int by) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, 10);
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            const auto g = static_cast<std::uint32_t>(40 + 5 * x + y);
            std::uint32_t r = g;
            if (y * 20 + x < changed) r += static_cast<std::uint32_t>(by);
            *reinterpret_cast<std::uint32_t*>(data + y * stride + x * 4) = 0xFF000000u | (r << 16) | (g << 8) | g;
        }
    cairo_surface_mark_dirty(s);
    return s;
}

// The failing cases leave their pictures in a folder of the test's own, which goes with
// it: a passing run leaves nothing in the working folder.
TEST(GoldenImageTest, AtMostTheStatedShareOfPixelsMayDifferByMoreThanTheChannelLimit) {
    const kxtest::TempHome scratch;
    const std::string failures = scratch.file("golden-failures");
    const bool workingFolderHadThem = std::filesystem::exists("golden-failures/selftest-grey_ramp.actual.png");
    struct Case {
        int changed, by;
        bool passes;
    };
    // One pixel is 0.5 % of the picture; a channel 8 away does not count as different.
    // The unchanged picture comes last: renewing the goldens leaves it as the golden.
    for (const Case c : {Case{1, 9, true}, Case{2, 9, false}, Case{200, 8, true}, Case{2, 200, false},
                         Case{0, 0, true}}) {
        cairo_surface_t* s = picture(c.changed, c.by);
        EXPECT_EQ(static_cast<bool>(kxtest::matchesGolden(s, "selftest", "grey_ramp",
                                                          kxtest::fewPixelsDiffer(8, 0.005), failures)),
                  c.passes)
            << c.changed << " pixels raised by " << c.by;
        cairo_surface_destroy(s);
    }
    for (const char* kind : {".actual.png", ".diff.png"}) {
        EXPECT_TRUE(std::filesystem::exists(failures + "/selftest-grey_ramp" + kind)) << kind;
    }
    if (!workingFolderHadThem) {
        EXPECT_FALSE(std::filesystem::exists("golden-failures/selftest-grey_ramp.actual.png"));
    }
}

} // namespace
