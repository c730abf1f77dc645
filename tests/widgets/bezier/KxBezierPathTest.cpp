/*
 * Checks the bezier path itself: building it from points, sampling it into its table, reading
 * values back, and editing it by adding, deleting, shifting, flipping and normalizing. The path is
 * a doubly linked list that alternates anchor, control, anchor, and getY reads mostly from the
 * table sampled from that list. Tests therefore look at both the records and the table, since some
 * edits recalculate the table, while a shift leaves it as it was. Calls that are refused must
 * leave the list and the offset untouched.
 */
#include "KxBezierTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace kxtest::bezier;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// FNV-1a over the table's bytes.
uint64_t tableHash(const KxBezierPath& path) {
    uint64_t h = 1469598103934665603ull;
    const auto* b = reinterpret_cast<const unsigned char*>(path.table);
    const size_t n = static_cast<size_t>(path.resolution) * sizeof(double);
    // The hash runs over the raw bytes of the doubles, so a difference in the last bit of one
    // entry shows up as well.
    for (size_t k = 0; k < n; ++k) h = (h ^ b[k]) * 1099511628211ull;
    return h;
}

// A wave of anchors with controls off their straight lines.
std::unique_ptr<KxBezierPath> wave(int anchors, int resolution) {
    std::vector<double> xy;
    // A control sits between two neighbouring anchors, so 64 anchors make 127 points. The count is
    // always odd, as a build requires.
    const int points = 2 * anchors - 1;
    for (int k = 0; k < points; ++k) {
        const double x = static_cast<double>(k) / (points - 1);
        // Dividing by points - 1 puts the last x at exactly 1. The wave keeps y between 0.05 and
        // 0.95, and the factor 0.6 on odd points pulls the controls off the line between their
        // anchors.
        xy.insert(xy.end(), {x, 0.5 + 0.45 * std::sin(x * 23.0) * (k % 2 == 0 ? 1.0 : 0.6)});
    }
    return pathOf(xy, resolution);
}

} // namespace

TEST(KxBezierPath, TheDefaultTriangleIsSampledIntoItsTable) {
    KxBezierPath path(128);
    EXPECT_EQ(path.numPoints(), 5);
    EXPECT_TRUE(wellLinked(path));
    // An x belongs to the entry x * 127 cut to an integer: the peak at 0.5 gives 63.5 and so entry
    // 63.
    EXPECT_EQ(path.table[63], 1.0);
    EXPECT_EQ(path.table[127], 0.0);
    // The sample at t = 1/128 lands in entry 0 after the one at t = 0.
    EXPECT_NEAR(path.table[0], 0.011628, 1e-6);
    EXPECT_NEAR(path.table[1], 0.023075, 1e-6);
    // The end points come from the points, not the table.
    path.table[0] = 0.7;
    // Both end entries are overwritten with a value the points don't have, so the zeros read below
    // can't have come from the table.
    path.table[127] = 0.7;
    EXPECT_EQ(path.getY(0.0), 0.0);
    EXPECT_EQ(path.getY(1.0), 0.0);
    for (const double x : {-0.001, 1.0001, kNaN, -std::numeric_limits<double>::infinity()})
        EXPECT_EQ(path.getY(x), 0.0) << x;
    // An int argument selects the overload that takes a table index, where a double is an x
    // between 0 and 1.
    for (const int i : {-1, 128, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()})
        EXPECT_EQ(path.getY(i), 0.0) << i;
    // Between entries the value is interpolated.
    EXPECT_DOUBLE_EQ(path.getY(63.5 / 127.0), (path.table[63] + path.table[64]) / 2.0);
}

// Pins the sampling to the bit: a change in step count, order of arithmetic or which sample wins
// an entry alters the hash. In the steep case the first segment spans only 0.002 * 4095, about 8
// entries, so many samples share an entry.
TEST(KxBezierPath, TablesKeepTheirExactSamples) {
    const struct {
        const char* name;
        std::unique_ptr<KxBezierPath> path;
        uint64_t hash;
    } cases[] = {{"default", std::make_unique<KxBezierPath>(128), 14735404345462384760ull},
                 {"wave of 64 at 1024", wave(64, 1024), 2872799348765250998ull},
                 {"wave of 5 at 1000", wave(5, 1000), 8750864907993025561ull},
                 {"steep", pathOf({0, 0, 0.001, 1, 0.002, 0.3, 0.9, 0.9, 1, 0}, 4096), 4334560009773198229ull}};
    for (const auto& c : cases) EXPECT_EQ(tableHash(*c.path), c.hash) << c.name;
}

TEST(KxBezierPath, TheOffsetRotatesTheReadoutWithItsOwnWrapOnEachSide) {
    KxBezierPath path(128);
    // With every entry holding its own index, a value read tells which entry it came from.
    for (int i = 0; i < 128; ++i) path.table[i] = i;
    path.shift(kBezierShiftOffsetUp);
    EXPECT_EQ(path.tableOffset, 8);
    EXPECT_EQ(path.getY(8), 0.0);
    // A positive offset is subtracted and wraps by the full 128: 0 - 8 + 128 = 120.
    EXPECT_EQ(path.getY(0), 120.0);
    // Fifteen more steps of 8 take the offset from 8 to 120 and then to 128, which is replaced by
    // 0.
    for (int k = 1; k < 16; ++k) path.shift(kBezierShiftOffsetUp);
    EXPECT_EQ(path.tableOffset, 0); // 128 is not inside the table
    // A negative offset wraps by 127, not 128: index 120 with -16 gives 136 - 127 = 9, and index
    // 111 gives 127 - 127 = 0. Entry 127 is thus skipped on that side. With offset 127, index 0
    // gives 0 - 127 + 128 = 1.
    const struct {
        int offset;
        int index;
        double entry;
    } cases[] = {{-16, 120, 9.0}, {-16, 0, 16.0}, {-16, 110, 126.0}, {-16, 111, 0.0}, {-1, 126, 0.0}, {127, 0, 1.0}};
    for (const auto& c : cases) {
        path.tableOffset = c.offset;
        EXPECT_EQ(path.getY(c.index), c.entry) << c.offset << " " << c.index;
    }
    path.tableOffset = -8;
    path.shift(kBezierShiftOffsetDown);
    EXPECT_EQ(path.tableOffset, -16);
    // One step further down is -128, which is outside the table just as 128 is and also becomes 0.
    path.tableOffset = -120;
    path.shift(kBezierShiftOffsetDown);
    EXPECT_EQ(path.tableOffset, 0);
    // Nothing is recomputed by a shift.
    EXPECT_EQ(path.table[5], 5.0);
}

// Rotating left takes the first segment off the front, moves the rest left by its width and puts
// it at the end; rotating right does the reverse. With the first anchor at 0.25, 0.6 becomes 0.35,
// the old end 0.75 and the control 0.1 becomes 0.85. Where the old ends meet, equal heights merge
// into one anchor. Unequal ones, 0.4 and 0.2, both stay at x 0.75 with a control at y 0.3 between
// them, which makes 7 points of 5.
TEST(KxBezierPath, RotatingBySegmentsMovesAWholeSegmentToTheOtherEnd) {
    const struct {
        const char* name;
        std::vector<double> xy;
        int kind;
        std::vector<PointRecord> expected; // positions and kinds only
    } cases[] = {
        {"left, equal ends", {0, 0.2, 0.1, 0.5, 0.25, 0.8, 0.6, 0.5, 1, 0.2}, kBezierRotateLeft,
         {{0, 0.8, 0, 0, false}, {0.35, 0.5, 0, 0, true}, {0.75, 0.2, 0, 0, false}, {0.85, 0.5, 0, 0, true},
          {1, 0.8, 0, 0, false}}},
        {"left, unequal ends", {0, 0.2, 0.1, 0.5, 0.25, 0.8, 0.6, 0.5, 1, 0.4}, kBezierRotateLeft,
         {{0, 0.8, 0, 0, false}, {0.35, 0.5, 0, 0, true}, {0.75, 0.4, 0, 0, false}, {0.75, 0.3, 0.5, 0.5, true},
          {0.75, 0.2, 0, 0, false}, {0.85, 0.5, 0, 0, true}, {1, 0.8, 0, 0, false}}},
        {"right, equal ends", {0, 0.2, 0.5, 0.5, 0.75, 0.8, 0.9, 0.5, 1, 0.2}, kBezierRotateRight,
         {{0, 0.8, 0, 0, false}, {0.15, 0.5, 0, 0, true}, {0.25, 0.2, 0, 0, false}, {0.75, 0.5, 0, 0, true},
          {1, 0.8, 0, 0, false}}},
        {"right, unequal ends", {0, 0.2, 0.5, 0.5, 0.75, 0.8, 0.9, 0.5, 1, 0.4}, kBezierRotateRight,
         {{0, 0.8, 0, 0, false}, {0.15, 0.5, 0, 0, true}, {0.25, 0.4, 0, 0, false}, {0.25, 0.3, 0.5, 0.5, true},
          {0.25, 0.2, 0, 0, false}, {0.75, 0.5, 0, 0, true}, {1, 0.8, 0, 0, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto path = pathOf(c.xy);
        const std::vector<double> tableBefore(path->table, path->table + 128);
        path->shift(c.kind);
        ASSERT_TRUE(wellLinked(*path));
        const auto got = recordsOf(*path);
        // The sizes have to agree before the loop, which indexes the expected records by the
        // position in the list.
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t k = 0; k < got.size(); ++k) {
            EXPECT_NEAR(got[k].x, c.expected[k].x, 1e-12) << k;
            EXPECT_NEAR(got[k].y, c.expected[k].y, 1e-12) << k;
            EXPECT_EQ(got[k].isControl, c.expected[k].isControl) << k;
        }
        // New controls sit at the middle of their segment; the table waits for the caller.
        if (got.size() == 7) {
            EXPECT_EQ(got[3].relX, 0.5);
        }
        EXPECT_EQ(std::vector<double>(path->table, path->table + 128), tableBefore);
    }
    // Too short a path does not rotate.
    KxBezierPath single(16);
    // A single anchor has no segment to move, and 7 is not one of the shift kinds used here. None
    // of the three calls changes the point count.
    const double one[] = {0.5, 0.5};
    ASSERT_TRUE(single.initWithPoints(one, 1));
    single.shift(kBezierRotateLeft);
    single.shift(kBezierRotateRight);
    single.shift(7);
    EXPECT_EQ(single.numPoints(), 1);
}

TEST(KxBezierPath, RefusedBuildsKeepThePath) {
    KxBezierPath path(128);
    const auto before = recordsOf(path);
    // A nonzero offset tells a refused build, which keeps it, from an accepted one, which resets
    // it to 0 further down.
    path.tableOffset = 8;
    // Four points would end the list on a control. Read as quads the same numbers make two points,
    // which is even again.
    const double four[] = {0, 0, 0.2, 0.2, 0.5, 0.5, 1, 1};
    const double outside[] = {0, 0, 0.5, 1.5, 1.2, 0};
    const double backwards[] = {0, 0, 0.6, 0.5, 0.4, 0};
    const double nan[] = {0, 0, kNaN, 0.5, 1, 0};
    // The positions are valid here; only the relX of the second point is not a number, and that
    // alone has to refuse the build.
    const double hugeRel[] = {0, 0, 0, 0, 0.5, 0.5, kNaN, 0, 1, 0, 0, 0};
    EXPECT_FALSE(path.initWithPoints(four, 4));
    EXPECT_FALSE(path.initWithPoints(nullptr, 3));
    EXPECT_FALSE(path.initWithPoints(outside, 3));
    EXPECT_FALSE(path.initWithPoints(backwards, 3));
    EXPECT_FALSE(path.initWithPoints(nan, 3));
    EXPECT_FALSE(path.initWithPoints(four, 0));
    EXPECT_FALSE(path.initWithPoints(four, -3));
    EXPECT_FALSE(path.initWithPointsV3(hugeRel, 3));
    EXPECT_FALSE(path.initWithPointsV3(four, 2));
    EXPECT_EQ(recordsOf(path), before);
    EXPECT_EQ(path.tableOffset, 8);
    // One point makes one anchor and a table of zeros.
    const double one[] = {0.5, 0.7};
    ASSERT_TRUE(path.initWithPoints(one, 1));
    EXPECT_EQ(path.numPoints(), 1);
    EXPECT_EQ(path.tableOffset, 0);
    EXPECT_FALSE(path.points->isControl);
    for (int i = 0; i < 128; ++i) ASSERT_EQ(path.table[i], 0.0) << i;
    // At x 0 the answer is the head's own y, although the table holds only zeros.
    EXPECT_EQ(path.getY(0.0), 0.7);
    EXPECT_EQ(path.lastPoint(), path.points);
}

TEST(KxBezierPath, AddingAnAnchorSplitsTheSegmentItFallsInto) {
    KxBezierPath path(128);
    // The new anchor has to fall before the last point, and a y above 1 or an x that is not a
    // number is refused. Null means that nothing was inserted.
    EXPECT_EQ(path.addPoint(1.0, 0.3), nullptr); // at the last point: only recalculates
    EXPECT_EQ(path.addPoint(0.3, 1.2), nullptr);
    EXPECT_EQ(path.addPoint(kNaN, 0.2), nullptr);
    EXPECT_EQ(path.numPoints(), 5);
    // Into the first segment beyond its control: the order becomes A, P, N, M, Q.
    KxBezierPoint* n = path.addPoint(0.3, 0.6);
    ASSERT_NE(n, nullptr);
    ASSERT_TRUE(wellLinked(path));
    EXPECT_EQ(path.numPoints(), 7);
    EXPECT_TRUE(n->prev->isControl);
    EXPECT_EQ(n->prev->x, 0.25); // 0.5 lies between 0 and 0.6: the control stays
    // The control kept its place but its segment now ends at 0.3 and 0.6, so its relative position
    // has to be recomputed against the new anchor.
    EXPECT_NEAR(n->prev->relX, 0.25 / 0.3, 1e-15);
    EXPECT_NEAR(n->prev->relY, 0.5 / 0.6, 1e-15);
    // The added control goes to the middle of the new anchor and the next one: (0.3 + 0.5) / 2 and
    // (0.6 + 1) / 2.
    EXPECT_DOUBLE_EQ(n->next->x, 0.4);
    EXPECT_DOUBLE_EQ(n->next->y, 0.8);
    EXPECT_DOUBLE_EQ(n->relX, 0.6); // between 0 and 0.5
    // Before a control: P, M, N, Q, B, with Q moved to the middle of N and B.
    KxBezierPoint* m = path.addPoint(0.55, 0.9);
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(wellLinked(path));
    // The new anchor falls before the old control at 0.75, so the added control goes in front:
    // (0.5 + 0.55) / 2. The old one moves to (0.55 + 1) / 2 = 0.775.
    EXPECT_DOUBLE_EQ(m->prev->x, 0.525);
    EXPECT_DOUBLE_EQ(m->next->x, 0.775);
    EXPECT_DOUBLE_EQ(m->next->y, 0.45);
    EXPECT_NEAR(path.getY(0.55), 0.9, 0.02);
}

TEST(KxBezierPath, DeletingKeepsTheEndsAndNeedsAnInteriorAnchor) {
    KxBezierPath path(128);
    // The head is kept as a pointer on purpose: deleting an interior anchor must leave the head
    // node in place, because it is read again afterwards.
    KxBezierPoint* head = path.points;
    EXPECT_FALSE(path.deletePoint(nullptr));
    EXPECT_FALSE(path.deletePoint(head));
    EXPECT_FALSE(path.deletePoint(path.lastPoint()));
    EXPECT_FALSE(path.deletePoint(head->next));
    // Removing an anchor also removes one of its controls, so the list goes from 5 points to 3 and
    // still alternates.
    EXPECT_TRUE(path.deletePoint(head->next->next));
    ASSERT_TRUE(wellLinked(path));
    ASSERT_EQ(path.numPoints(), 3);
    EXPECT_EQ(head->next->x, 0.5); // the remaining control at its anchors' middle
    // Both anchors are at y 0, where a build would give a relative y of 0. The deletion sets the
    // middle outright, so it is 0.5.
    EXPECT_EQ(head->next->relY, 0.5);
    EXPECT_EQ(path.table[63], 0.0);
    // Three points are the smallest path.
    const double flat[] = {0, 0, 0.5, 0.5, 1, 1};
    ASSERT_TRUE(path.initWithPoints(flat, 3));
    KxBezierPoint* mid = path.addPoint(0.5, 0.2);
    ASSERT_NE(mid, nullptr);
    EXPECT_TRUE(path.deletePoint(mid));
    EXPECT_FALSE(path.deletePoint(path.points->next));
}

TEST(KxBezierPath, HitTestsPreferAnchorsAndTheCurveScanStaysInsideTheTable) {
    KxBezierPath path(128);
    EXPECT_EQ(path.getPoint(0.25, 0.5, 0.0125), path.points->next);
    // The press is 0.005 below the anchor at y 1, inside the tolerance of 0.0125.
    EXPECT_EQ(path.getPoint(0.5, 0.995, 0.0125), path.points->next->next);
    EXPECT_EQ(path.getPoint(0.4, 0.5, 0.0125), nullptr);
    EXPECT_EQ(path.getPoint(0.5), path.points->next->next);
    EXPECT_EQ(path.getPoint(0.25), nullptr); // a control is no anchor
    EXPECT_TRUE(path.onCurve(0.25, 0.5, 0.0125));
    EXPECT_FALSE(path.onCurve(0.25, 0.8, 0.0125));
    // Entry n is never examined, and nothing outside the table.
    for (int i = 0; i < 128; ++i) path.table[i] = 0.0;
    path.table[127] = 0.9;
    EXPECT_FALSE(path.onCurve(1.0, 0.9, 0.0125));
    // Even with a tolerance of 0.5 the scan would begin at x 1.5, past the last entry.
    EXPECT_FALSE(path.onCurve(2.0, 0.9, 0.5));
    // Scaled to table indexes, 1e300 does not fit an int and a NaN has no index, while -0.2 plus
    // the tolerance is still below 0.
    for (const double x : {-1e300, 1e300, kNaN, -0.2})
        EXPECT_FALSE(path.onCurve(x, 0.9, 0.0125)) << x;
    // The range from -0.0165 to 0.0085 starts before the table but reaches into it.
    EXPECT_TRUE(path.onCurve(-0.004, 0.0, 0.0125)); // the scan starts at entry 0
}

TEST(KxBezierPath, FlippingTwiceRestoresThePath) {
    auto path = pathOf({0, 0.1, 0.1, 0.3, 0.3, 0.9, 0.8, 0.2, 1, 0.4});
    path->addPoint(0.6, 0.5);
    const auto before = recordsOf(*path);
    const std::vector<double> table(path->table, path->table + 128);
    path->flip(kBezierFlipHorizontal);
    ASSERT_TRUE(wellLinked(*path));
    EXPECT_EQ(path->points->x, 0.0);
    // The old last anchor, at y 0.4, is the new head.
    EXPECT_EQ(path->points->y, 0.4);
    EXPECT_NE(recordsOf(*path), before);
    path->flip(kBezierFlipHorizontal);
    ASSERT_TRUE(wellLinked(*path));
    const auto after = recordsOf(*path);
    ASSERT_EQ(after.size(), before.size());
    for (size_t k = 0; k < after.size(); ++k) {
        // Taking 1 - x twice can round, so x and the relative positions get a tolerance; y is not
        // computed on and must match exactly.
        EXPECT_NEAR(after[k].x, before[k].x, 1e-15);
        EXPECT_NEAR(after[k].relX, before[k].relX, 1e-15);
        EXPECT_NEAR(after[k].relY, before[k].relY, 1e-15);
        EXPECT_EQ(after[k].y, before[k].y);
    }
    path->flip(kBezierFlipVertical);
    EXPECT_DOUBLE_EQ(path->points->y, 0.9);
    // The path is back in its first shape by now, so the saved table can be mirrored. Entry 76
    // stands for x 0.6 without interpolation, hence the tolerance.
    EXPECT_NEAR(path->getY(0.6), 1.0 - table[static_cast<int>(0.6 * 127)], 0.02);
}

// The factor is 1 over the highest y. A path already at 1, one that is flat at 0 and one whose
// factor isn't finite, as 1 / 2e-310 is too large for a double, stay unchanged.
TEST(KxBezierPath, NormalizeScalesTheHighestPointToOne) {
    const struct {
        std::vector<double> xy;
        double factor; // 1: unchanged
    } cases[] = {{{0, 0, 0.5, 0.25, 1, 0.5}, 2.0},
                 {{0, 0, 0.5, 1, 1, 0.5}, 1.0},
                 {{0, 0, 0.5, 0, 1, 0}, 1.0},
                 {{0, 0, 0.5, 2e-310, 1, 0}, 1.0}}; // its inverse overflows
    for (const auto& c : cases) {
        auto path = pathOf(c.xy);
        const auto before = recordsOf(*path);
        path->normalize();
        const auto after = recordsOf(*path);
        for (size_t k = 0; k < after.size(); ++k) EXPECT_EQ(after[k].y, before[k].y * c.factor) << k;
    }
    auto path = pathOf({0, 0, 0.5, 0.25, 1, 0.5});
    path->normalize();
    // Scaling all heights alike keeps a control's place between its anchors, and the table is
    // recalculated at once.
    EXPECT_EQ(path->points->next->relY, 0.5);
    EXPECT_EQ(path->table[127], 1.0);
}
