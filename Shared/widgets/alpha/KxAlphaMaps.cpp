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

constexpr int kPhases = 10;
// Samples per cell side: the coverage is the share of 16 x 16 sample points
// inside the disc, so a cell is 0 .. 256 samples, scaled to 0 .. 255.
constexpr int kSamples = 16;

// A sub-pixel sheet of 10 x 10 maps of size 7: the map of phases (fx, fy)
// holds the area of a disc of the radius whose centre lies base + fx x step
// cells from the map's left edge and base + fy x step from its top edge.
using Sheet = std::array<unsigned char, 4900>;

Sheet makeDiscSheet(double radius, double base, double step) {
    constexpr int kSize = 7, kStride = kSize * kPhases;
    static_assert(sizeof(Sheet) == kStride * kStride);
    Sheet sheet{};
    for (int fy = 0; fy < kPhases; ++fy)
        for (int fx = 0; fx < kPhases; ++fx) {
            const double cx = base + fx * step, cy = base + fy * step;
            for (int i = 0; i < kSize; ++i)
                for (int j = 0; j < kSize; ++j) {
                    int inside = 0;
                    for (int sy = 0; sy < kSamples; ++sy)
                        for (int sx = 0; sx < kSamples; ++sx) {
                            const double px = j + (sx + 0.5) / kSamples - cx, py = i + (sy + 0.5) / kSamples - cy;
                            if (px * px + py * py <= radius * radius) ++inside;
                        }
                    sheet[(fy * kSize + i) * kStride + fx * kSize + j] =
                        static_cast<unsigned char>(inside * 255 / (kSamples * kSamples));
                }
        }
    return sheet;
}

// The cable dots move by a ninth of a pixel per phase, so that the ten phases
// span one whole pixel.
constexpr double kCablePhaseStep = 1.0 / 9.0;

} // namespace

const std::array<unsigned char, 4900> s_AlphaMap3 = makeDiscSheet(3.0, 3.0, kCablePhaseStep);
const std::array<unsigned char, 4900> s_AlphaMap2 = makeDiscSheet(2.0, 3.0, kCablePhaseStep);

const unsigned char* kxAlphaDotSheet7x7() {
    static const std::array<unsigned char, 4900> sheet = makeDiscSheet(3.0, 3.5, 0.1);
    return sheet.data();
}
