// Golden-image check for drawing tests: an image drawn by the test is compared
// with a PNG golden kept beside the tests (tests/<area>/goldens/<name>.png),
// with a tolerance stated per test:
// - maxChannelDifference: no channel of any pixel may differ by more (0 = the
//   same bytes);
// - or, with meanAbsoluteBelow set, the mean absolute channel difference over
//   `area` (the whole image when empty) must stay below it (text, whose
//   antialiasing may move by a level between library versions);
// - or, with differingPixelsAtMost set, at most that fraction of the pixels of
//   `area` may have a channel that differs by more than maxChannelDifference.
// On a failure the actual image and a difference image (each channel's
// difference times 8, opaque) are written to the failure folder,
// ./golden-failures/ unless the caller names another. Goldens are
// written or replaced only when the environment variable KX_UPDATE_GOLDENS is
// 1; a missing golden fails otherwise.
//
//   EXPECT_TRUE(kxtest::matchesGolden(ctx.getSurface(), "platform", "shapes", kxtest::exactWithin(0)));
#pragma once

#include "CGeometry.h"

#include <gtest/gtest.h>

#include <string>

typedef struct _cairo_surface cairo_surface_t;

namespace kxtest {

struct GoldenTolerance {
    int maxChannelDifference = 0;
    double meanAbsoluteBelow = -1.0; // < 0: not used
    CRect area;                      // empty: the whole image
    // With differingPixelsAtMost >= 0: a pixel differs when one of its channels differs by
    // more than maxChannelDifference, and at most this fraction of the area's pixels may.
    double differingPixelsAtMost = -1.0;
};

// No channel differs by more than maxDifference.
inline GoldenTolerance exactWithin(int maxDifference = 0) { return GoldenTolerance{maxDifference, -1.0, CRect()}; }
// The mean absolute channel difference over area (empty: everything) stays below mean.
inline GoldenTolerance meanBelow(double mean, CRect area = CRect()) { return GoldenTolerance{0, mean, area}; }
// At most fraction of the pixels of area (empty: everything) have a channel that differs by
// more than channelDifference (whole windows, whose text antialiasing may move).
inline GoldenTolerance fewPixelsDiffer(int channelDifference, double fraction, CRect area = CRect()) {
    return GoldenTolerance{channelDifference, -1.0, area, fraction};
}

// The golden's path: <tests folder>/<area>/goldens/<name>.png.
std::string goldenPath(const std::string& testArea, const std::string& name);

// Where a failed comparison leaves its pictures when the caller names no folder.
inline const char* const kGoldenFailureFolder = "golden-failures";

::testing::AssertionResult matchesGolden(cairo_surface_t* actual, const std::string& testArea,
                                         const std::string& name, const GoldenTolerance& tolerance,
                                         const std::string& failureFolder = kGoldenFailureFolder);

} // namespace kxtest
