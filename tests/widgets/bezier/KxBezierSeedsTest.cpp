// The bezier path fuzz target's seeds: paths as saveToChunk writes them, the
// older layouts, and hostile copies (cut short, counts past the end, points
// outside the square), which the seed replay runs as an ordinary test.
#include "KxBezierTestKit.h"
#include "KxFuzzSeeds.h"

#include <gtest/gtest.h>

#include <string>

using namespace kxtest::bezier;

namespace {

std::string bytesOf(const std::vector<uint32_t>& w) {
    return std::string(reinterpret_cast<const char*>(w.data()), w.size() * 4);
}

std::vector<uint32_t> withWord(std::vector<uint32_t> w, size_t word, uint32_t value) {
    w[word] = value;
    return w;
}

// The words of a path read in an older layout: (x, y) pairs, three words, an offset for version 2.
std::vector<uint32_t> olderLayout(int version, const KxBezierPath& path) {
    std::vector<uint32_t> w{static_cast<uint32_t>(version), static_cast<uint32_t>(path.numPoints())};
    for (const KxBezierPoint* p = path.points; p != nullptr; p = p->next) {
        pushDouble(w, p->x);
        pushDouble(w, p->y);
    }
    w.insert(w.end(), {0, 0, 0});
    if (version == 2) w.push_back(static_cast<uint32_t>(path.tableOffset));
    return w;
}

} // namespace

TEST(KxBezierSeeds, TheSeedsAreWhatThePathWrites) {
    KxBezierPath defaultPath(128);
    const auto plain = wordsOf(defaultPath);

    KxBezierPath edited(128);
    edited.addPoint(0.1, 0.3);
    edited.addPoint(0.8, 0.9);
    edited.flip(kBezierFlipHorizontal);
    edited.shift(kBezierShiftOffsetDown);
    edited.shift(kBezierShiftOffsetDown);
    const auto shifted = wordsOf(edited);

    KxBezierPath many(128);
    for (int k = 1; k < 32; ++k) many.addPoint(k / 32.0, (k % 5) / 4.0);
    many.shift(kBezierRotateRight);
    many.calculate(nullptr);
    const auto rotated = wordsOf(many);

    // A middle anchor whose relative y is infinite.
    const auto vanishing = olderLayout(1, *pathOf({0, 0, 0.25, 0.5, 0.5, 0.5, 0.75, 0.5, 1, 5e-324}));
    // A highest y too small to scale up to 1.
    const auto tiny = wordsOf(*pathOf({0, 0, 0.5, 2e-310, 1, 0}));

    auto outside = plain;
    const double beyond = 1.5; // the x of the second anchor
    __builtin_memcpy(&outside[2 + 8 * 2], &beyond, 8);

    kxtest::expectSeedsAre("bezier_path", {{"default.bzp", bytesOf(plain)},
                                           {"edited-with-offset.bzp", bytesOf(shifted)},
                                           {"rotated-many-points.bzp", bytesOf(rotated)},
                                           {"version-2.bzp", bytesOf(olderLayout(2, edited))},
                                           {"version-1.bzp", bytesOf(olderLayout(1, many))},
                                           {"later-version.bzp", bytesOf(withWord(plain, 0, 4))},
                                           {"hostile-cut-short.bzp", bytesOf(plain).substr(0, 70)},
                                           {"hostile-count-past-the-end.bzp", bytesOf(withWord(plain, 1, 0x7FFFFFF1))},
                                           {"hostile-x-outside.bzp", bytesOf(outside)},
                                           {"hostile-tiny-values.bzp", bytesOf(tiny)},
                                           {"version-1-vanishing-span.bzp", bytesOf(vanishing)}});
    // Each of them reads without harm; the good ones give their paths back.
    for (const auto& seed : kxtest::readSeeds("bezier_path")) {
        SCOPED_TRACE(seed.name);
        KxBezierPath path(128);
        KxChunk chunk;
        chunk.setBytes(seed.bytes.data(), seed.bytes.size());
        path.loadFromChunk(chunk);
        EXPECT_TRUE(wellLinked(path));
        EXPECT_LE(chunk.pos, chunk.capacityWords());
    }
    KxBezierPath back(128);
    KxChunk chunk;
    chunk.setBytes(rotated.data(), rotated.size() * 4);
    back.loadFromChunk(chunk);
    EXPECT_EQ(recordsOf(back), recordsOf(many));
}
