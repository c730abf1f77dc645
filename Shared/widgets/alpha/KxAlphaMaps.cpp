#include "KxAlphaMaps.h"

#include <array>

// clang-format off
const unsigned char s_AlphaMap[14 * 14] = {
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    0,   0,   0,  29, 112, 183, 234, 234, 183, 112,  29,   0,   0,   0,
    0,   0,  57, 176, 255, 255, 255, 255, 255, 255, 176,  57,   0,   0,
    0,  29, 176, 255, 255, 255, 255, 255, 255, 255, 255, 176,  29,   0,
    0, 112, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 112,   0,
    0, 183, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 183,   0,
    0, 234, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 234,   0,
    0, 234, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 234,   0,
    0, 183, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 183,   0,
    0, 112, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 112,   0,
    0,  29, 176, 255, 255, 255, 255, 255, 255, 255, 255, 176,  29,   0,
    0,   0,  57, 176, 255, 255, 255, 255, 255, 255, 176,  57,   0,   0,
    0,   0,   0,  29, 112, 183, 234, 234, 183, 112,  29,   0,   0,   0,
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
};
// clang-format on

namespace {

constexpr int kSize = 7, kPhases = 10, kStride = kSize * kPhases;
// Samples per cell side: the coverage is the share of 16 x 16 sample points
// inside the disc, so a cell is 0 .. 256 samples, scaled to 0 .. 255.
constexpr int kSamples = 16;
constexpr double kRadius = 3.0;

std::array<unsigned char, kStride * kStride> makeSheet() {
    std::array<unsigned char, kStride * kStride> sheet{};
    for (int fy = 0; fy < kPhases; ++fy)
        for (int fx = 0; fx < kPhases; ++fx) {
            const double cx = 3.5 + fx / 10.0, cy = 3.5 + fy / 10.0;
            for (int i = 0; i < kSize; ++i)
                for (int j = 0; j < kSize; ++j) {
                    int inside = 0;
                    for (int sy = 0; sy < kSamples; ++sy)
                        for (int sx = 0; sx < kSamples; ++sx) {
                            const double px = j + (sx + 0.5) / kSamples - cx, py = i + (sy + 0.5) / kSamples - cy;
                            if (px * px + py * py <= kRadius * kRadius) ++inside;
                        }
                    sheet[(fy * kSize + i) * kStride + fx * kSize + j] =
                        static_cast<unsigned char>(inside * 255 / (kSamples * kSamples));
                }
        }
    return sheet;
}

} // namespace

const unsigned char* kxAlphaDotSheet7x7() {
    static const std::array<unsigned char, kStride * kStride> sheet = makeSheet();
    return sheet.data();
}
