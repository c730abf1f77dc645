// The breakpoint envelope on its own: the curve in single precision, the
// relative slope, the point rules, the whole-envelope transforms and the chunk
// body with its refusals.
#include "KxFlexEnvelopeTestKit.h"
#include "KxFuzzSeeds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

using kxtest::BodyPoint;
using kxtest::positionsOf;
using kxtest::valuesOf;

class FlexEnvelopeTest : public ::testing::Test {
protected:
    // The context comes first because the envelope is built from its info.
    kxtest::EnvelopeContext context;
    KxFlexEnvelope envelope{context.info};
    // Tests pass the address of this field to the envelope, so a later change to it is seen by the
    // envelope at once. The step is 4 * 100 * 1 = 400.
    float beat = 100.0f; // a grid step of 400 at sync length 1
};

// Many tests below count on these numbers. Slot 4 lies after the last point but still has a value,
// and backward() brings exactly that 0.5 into the envelope.
TEST_F(FlexEnvelopeTest, NewEnvelopeHoldsTheDefaultPointsAndFlags) {
    EXPECT_EQ(envelope.flags, 452u);
    EXPECT_EQ(envelope.beatLength, nullptr);
    EXPECT_EQ(envelope.syncLength, 1.0f);
    EXPECT_EQ(positionsOf(envelope), (std::vector<std::int64_t>{0, 800, 1600, 3000}));
    EXPECT_EQ(valuesOf(envelope), (std::vector<float>{0.0f, 1.0f, 0.8f, 0.0f}));
    EXPECT_EQ(envelope.sustainStart, 1);
    EXPECT_EQ(envelope.sustainEnd, 2);
    EXPECT_EQ(envelope.ready, 1);
    EXPECT_EQ(envelope.getSize(), 3000);
    EXPECT_EQ(envelope.points[4].value, 0.5f); // storage slots
    EXPECT_EQ(envelope.points[4].base, 0.6f);
}

// A segment with base b, at fraction x of its length, has covered (b^x - 1) / (b - 1) of the way
// between its two values. Halfway through the first segment with base 1000 that is 30.62 / 999 =
// 0.03065. Halfway through the last with base 10.2 it is 0.2384, so 0.8 falls to 0.6092.
TEST_F(FlexEnvelopeTest, CurveFollowsEachSegmentsBaseAndIsZeroFromTheLastPointOn) {
    const struct {
        long position;
        float value;
    } cases[] = {{0, 0.0f},       {400, 0.03065f}, {800, 1.0f}, {1200, 0.8974f}, {1600, 0.8f},
                 {2300, 0.6092f}, {3000, 0.0f}, {100000, 0.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(envelope.getValueByPosition(c.position), c.value, 5e-5f) << "at " << c.position;
}

// This is the form for stepping one unit at a time: w starts at 1 and is multiplied by curveFactor
// for each unit, with no power to compute. The data of a segment is kept in the point at its end.
TEST_F(FlexEnvelopeTest, IncrementalCurveGivesTheSameValues) {
    for (long k = 1; k < envelope.numPoints; ++k) {
        const KxFlexBreakPoint& p = envelope.points[k];
        const long from = static_cast<long>(envelope.points[k - 1].position);
        double w = 1.0;
        for (long t = from; t < p.position; t += 1) {
            // Only every 97th unit is compared, though w has to be multiplied at each one.
            // Rounding adds up over as many as 1400 multiplications, hence the tolerance of 2e-3
            // where the direct curve is held to 5e-5.
            if ((t - from) % 97 == 0) {
                EXPECT_NEAR(p.curveOffset + p.curveScale * w, envelope.getValueByPosition(t), 2e-3) << "at " << t;
            }
            w *= p.curveFactor;
        }
    }
}

// The nudge is one millionth. It goes up from 0.5 but down from 1.0, since going up there would
// leave the range 0 to 1.
TEST_F(FlexEnvelopeTest, AValueEqualToItsPredecessorsIsNudged) {
    const struct {
        float previous;
        float value;
        float stored;
    } cases[] = {{1.0f, 1.0f, 0.999999f}, {0.5f, 0.5f, 0.500001f}};
    for (const auto& c : cases) {
        // The predecessor has to be set first, as point 2 is compared with it when its own value
        // is stored.
        envelope.setValueRelativ(1, c.previous);
        envelope.setValueRelativ(2, c.value);
        EXPECT_EQ(envelope.points[2].value, c.stored);
    }
}

// Below one half the base is (2r)^12, so 0.25 gives 0.5^12 = 0.000244140625. Above it the base is
// 1 / (2(1 - r))^2, so 0.75 gives 4 and 0.9 gives 25. Base 1 would make the curve divide by zero
// and r = 1 would give an infinite base, so both are moved to usable numbers.
TEST_F(FlexEnvelopeTest, RelativeSlopeMapsToBasesAndBack) {
    const struct {
        float relative;
        float base;
        float tolerance;
        float back;
    } cases[] = {
        {0.0f, 1e-5f, 0.0f, 0.191560f}, // base 0 clamped to 1e-5
        {0.25f, 0.000244140625f, 0.0f, 0.25f},
        {0.5f, 1.00001f, 0.0f, 0.5f},             // base 1 clamped to 1.00001
        {0.75f, 4.0f, 0.0f, 0.75f},
        {0.9f, 25.0f, 1e-4f, 0.9f},
        {1.0f, 2.25e30f, 0.01e30f, 1.0f},
    };
    for (const auto& c : cases) {
        envelope.setSlopeRelativ(2, c.relative);
        EXPECT_NEAR(envelope.points[2].base, c.base, c.tolerance) << c.relative;
        EXPECT_TRUE(std::isfinite(envelope.points[2].base));
        // The way back is exact except at 0: the base was raised to 1e-5 there, and half the
        // twelfth root of 1e-5 is 0.19156.
        EXPECT_NEAR(envelope.getSlopeRelativ(2), c.back, 1e-5f) << c.relative;
    }
}

// The end value depends on the flags alone: 0 normally, 0.5 with kFlexCentredEnd. The 0.7 passed
// in is dropped.
TEST_F(FlexEnvelopeTest, LastPointKeepsItsEndValueWhateverIsSet) {
    for (const auto& [flags, kept] : {std::pair{0u, 0.0f}, std::pair{static_cast<unsigned>(kFlexCentredEnd), 0.5f}}) {
        envelope.flags = flags;
        envelope.setValueRelativ(3, 0.7f);
        EXPECT_EQ(envelope.points[3].value, kept);
    }
}

// With kFlexSync the position is first snapped down to a multiple of 400 and then checked. 1205
// becomes 1200, which is free, but 805 becomes 800, where a point already stands.
TEST_F(FlexEnvelopeTest, InsertionIsRefusedWhereNoTwoPointsEncloseThePosition) {
    const struct {
        const char* name;
        std::uint32_t flags;
        long position;
        std::int64_t inserted; // -1: refused
    } cases[] = {
        {"between two points", 0, 1200, 1200},
        {"at an existing position", 0, 800, -1},
        {"at the first point", 0, 0, -1},
        {"before the first point", 0, -20, -1},
        {"at the last point", 0, 3000, -1},
        {"after the last point", 0, 5000, -1},
        {"just above a free grid line", kFlexSync, 1205, 1200},
        {"just above an occupied grid line", kFlexSync, 805, -1},
    };
    for (const auto& c : cases) {
        envelope.reset();
        envelope.flags = c.flags;
        envelope.beatLength = &beat;
        envelope.insertpoint(c.position, 0.3f);
        if (c.inserted < 0) {
            // After a refusal point 2 is still the default one at 1600, so the checks below would
            // not fit.
            EXPECT_EQ(envelope.numPoints, 4) << c.name;
            continue;
        }
        ASSERT_EQ(envelope.numPoints, 5) << c.name;
        EXPECT_EQ(envelope.points[2].position, c.inserted) << c.name;
        EXPECT_EQ(envelope.points[2].value, 0.3f) << c.name;
        EXPECT_EQ(envelope.points[2].base, 1000.0f) << c.name; // taken from the point before
    }
}

// Insertion stops one short of the 64 points that a loaded body may hold.
TEST_F(FlexEnvelopeTest, InsertionStopsAtSixtyThreePoints) {
    // The second bound on the loop, 70 points, ends it even if insertion never refused.
    for (long p = 1601; envelope.numPoints < 70 && p < 2999; p += 10) envelope.insertpoint(p, 0.5f);
    EXPECT_EQ(envelope.numPoints, 63);
    envelope.insertpoint(2998, 0.5f);
    EXPECT_EQ(envelope.numPoints, 63);
}

// The markers are indexes, so they have to shift for them to stay on the same points. Here they
// stay on 800 and 1600 through all five steps.
TEST_F(FlexEnvelopeTest, MarkersFollowInsertionsAndRemovals) {
    const struct {
        bool insert;
        // For an insertion this is a position, for a removal the index of a point.
        long where;
        int start, end, count;
    } steps[] = {
        {true, 400, 2, 3, 5},    // before both: both move up
        {true, 1200, 2, 4, 6},   // between them: only the second
        {true, 2000, 2, 4, 7},   // after them: neither
        {false, 1, 1, 3, 6},     // removing the point before both: both move down
        {false, 4, 1, 3, 5},     // after them: neither
    };
    for (const auto& s : steps) {
        if (s.insert)
            envelope.insertpoint(s.where, 0.4f);
        else
            envelope.removepoint(s.where);
        EXPECT_EQ(envelope.sustainStart, s.start) << s.where;
        EXPECT_EQ(envelope.sustainEnd, s.end) << s.where;
        EXPECT_EQ(envelope.numPoints, s.count) << s.where;
    }
}

// With four points the second marker at 2 is already next to the last point and has nowhere to go.
// After the insertion there is room: removing point 2 moves the marker to 3 and all five points
// stay.
TEST_F(FlexEnvelopeTest, RemovingTheSecondMarkerMovesItInsteadOfThePoint) {
    envelope.removepoint(2); // sustainEnd = numPoints - 2: nothing at all
    EXPECT_EQ(envelope.numPoints, 4);
    EXPECT_EQ(envelope.sustainEnd, 2);
    envelope.insertpoint(2000, 0.4f);
    envelope.removepoint(2);
    EXPECT_EQ(envelope.numPoints, 5);
    EXPECT_EQ(envelope.sustainEnd, 3);
    EXPECT_EQ(positionsOf(envelope), (std::vector<std::int64_t>{0, 800, 1600, 2000, 3000}));
}

// The first marker may step back only from 2 or higher, so it never reaches point 0. The last
// point stays while the second marker is right before it, because that marker would otherwise end
// up on the last point.
TEST_F(FlexEnvelopeTest, RemovalRulesOfTheMarkersAndTheLastPoint) {
    const struct {
        const char* name;
        int start, end;
        long index;
        int count;
        std::vector<float> values;
    } cases[] = {
        {"first marker below 2", 1, 3, 1, 5, {0.0f, 1.0f, 0.8f, 0.4f, 0.0f}},
        {"first marker at 2 steps back", 2, 3, 2, 4, {0.0f, 1.0f, 0.4f, 0.0f}},
        {"last point right after the second marker", 1, 3, 4, 5, {0.0f, 1.0f, 0.8f, 0.4f, 0.0f}},
        {"last point: the new last point gets 0", -1, -1, 4, 4, {0.0f, 1.0f, 0.8f, 0.0f}},
        {"an index outside the points", -1, -1, 9, 5, {0.0f, 1.0f, 0.8f, 0.4f, 0.0f}},
    };
    for (const auto& c : cases) {
        envelope.reset();
        envelope.insertpoint(2000, 0.4f);
        // The markers are written after the insertion, which would have shifted them.
        envelope.sustainStart = c.start;
        envelope.sustainEnd = c.end;
        // When the last point goes, its predecessor takes over the fixed end value, so 0.4 becomes
        // 0.
        envelope.removepoint(c.index);
        EXPECT_EQ(envelope.numPoints, c.count) << c.name;
        EXPECT_EQ(valuesOf(envelope), c.values) << c.name;
    }
}

TEST_F(FlexEnvelopeTest, ThreePointsRefuseEveryRemoval) {
    // Without markers the refusals below can come only from the number of points. The first
    // removal, from four to three, is still allowed.
    envelope.sustainStart = envelope.sustainEnd = -1;
    envelope.removepoint(1);
    ASSERT_EQ(envelope.numPoints, 3);
    // The range runs from one below the first index to one past the last, 2, so indexes outside
    // the points are tried as well.
    for (long i = -1; i <= 3; ++i) {
        envelope.removepoint(i);
        EXPECT_EQ(envelope.numPoints, 3) << i;
    }
}

// The remaining points aren't shifted to start at 0. The envelope then begins at 800, and a
// position before that gets the value of that first point.
TEST_F(FlexEnvelopeTest, FirstPointRemovedLeavesTheNextAtItsOwnPosition) {
    envelope.sustainStart = envelope.sustainEnd = -1;
    envelope.insertpoint(2000, 0.4f);
    envelope.removepoint(0);
    EXPECT_EQ(positionsOf(envelope), (std::vector<std::int64_t>{800, 1600, 2000, 3000}));
    EXPECT_EQ(envelope.getValueByPosition(100), 1.0f); // before the first point its level holds
}

// Point 2 lies between 800 and 3000, so 802 to 2998 are allowed. A move outside that is dropped as
// a whole and not brought to the nearest allowed place. The last point has no limit above, and
// point 0 doesn't move at all.
TEST_F(FlexEnvelopeTest, MovesStayMoreThanOneUnitFromTheNeighbours) {
    const struct {
        long index;
        long position;
        std::int64_t result;
    } cases[] = {{2, 801, 1600}, {2, 802, 802}, {2, 2999, 1600}, {2, 2998, 2998},
                 {3, 1601, 3000}, {3, 9000, 9000}, {0, 50, 0}};
    for (const auto& c : cases) {
        envelope.reset();
        envelope.setPosition(c.index, c.position);
        EXPECT_EQ(envelope.points[c.index].position, c.result) << c.index << " to " << c.position;
    }
}

// With the flag set the later points move by the same distance: 800 to 900 takes 1600 to 1700 and
// 3000 to 3100. Only the predecessor limits a move, since the successors go along.
TEST_F(FlexEnvelopeTest, SlideFixMovesEveryLaterPointAndKeepsTheSpacing) {
    envelope.flags |= kFlexSlideFix;
    envelope.setPosition(1, 900);
    EXPECT_EQ(positionsOf(envelope), (std::vector<std::int64_t>{0, 900, 1700, 3100}));
    envelope.setPosition(2, 901); // one unit after its predecessor: nothing
    EXPECT_EQ(positionsOf(envelope), (std::vector<std::int64_t>{0, 900, 1700, 3100}));
    // From 1700 to 1000 is -700, so the last point goes from 3100 to 2400.
    envelope.setPosition(2, 1000); // backwards too
    EXPECT_EQ(positionsOf(envelope), (std::vector<std::int64_t>{0, 900, 1000, 2400}));
}

// Positions are whole numbers and the fraction is cut off: 1001 / 4 = 250.25 becomes 250.
TEST_F(FlexEnvelopeTest, ResyncToAQuarterDividesEveryPositionAfterTheFirst) {
    envelope.insertpoint(1001, 0.5f);
    envelope.resyncTo(0.25f);
    EXPECT_EQ(positionsOf(envelope), (std::vector<std::int64_t>{0, 200, 250, 400, 750}));
    EXPECT_EQ(envelope.syncLength, 0.25f);
    EXPECT_EQ(envelope.ready, 1);
    // Scaling starts from the cut positions, so the inserted point comes to 500, not the 500.5
    // that 1001 / 2 would give.
    envelope.scaleposition(2.0f);
    EXPECT_EQ(positionsOf(envelope), (std::vector<std::int64_t>{0, 400, 500, 800, 1500}));
}

// Snapping goes down, not to the nearest line: 1190 goes to 800 although 1200 is closer, and 3000
// goes to 2800. Several points may end up on the same position, as three do at 800.
TEST_F(FlexEnvelopeTest, QuantizeSnapsDownAndNeverPassesAPredecessor) {
    envelope.insertpoint(850, 0.5f);
    envelope.insertpoint(1190, 0.6f);
    // The grid is given only after the insertions, which need their exact positions.
    envelope.beatLength = &beat;
    envelope.quantize();
    EXPECT_EQ(positionsOf(envelope), (std::vector<std::int64_t>{0, 800, 800, 800, 1600, 2800}));
}

// A missing beat length and one below a single unit are treated alike: the step is 0. Insertion
// and quantize then leave positions alone, and checkposition answers 0 however far away the
// position is.
TEST_F(FlexEnvelopeTest, WithoutAUsableBeatLengthThereIsNoGrid) {
    for (float* length : {static_cast<float*>(nullptr), &beat}) {
        beat = 0.5f; // below one unit
        envelope.reset();
        envelope.flags |= kFlexSync;
        envelope.beatLength = length;
        EXPECT_EQ(envelope.gridStep(), 0.0f);
        envelope.insertpoint(1205, 0.3f);
        EXPECT_EQ(envelope.points[2].position, 1205);
        envelope.quantize();
        EXPECT_EQ(positionsOf(envelope), (std::vector<std::int64_t>{0, 800, 1205, 1600, 3000}));
        EXPECT_EQ(envelope.checkposition(1, 5000.0f), 0.0f);
    }
}

// Point 1 stands at 800 and half a step is 200. Exactly half, at 1000 or 600, isn't enough; one
// unit further gives a whole step. The answer is the distance to move, with its sign, and not a
// new position.
TEST_F(FlexEnvelopeTest, CheckPositionAnswersAGridStepPastHalfAStep) {
    envelope.beatLength = &beat;
    const struct {
        float position;
        float step;
    } cases[] = {{1000.0f, 0.0f}, {1001.0f, 400.0f}, {600.0f, 0.0f}, {599.0f, -400.0f}};
    for (const auto& c : cases) EXPECT_EQ(envelope.checkposition(1, c.position), c.step) << c.position;
}

TEST_F(FlexEnvelopeTest, ScaleValueStepsOnlyForTwoAndOneHalf) {
    const struct {
        float factor;
        std::vector<float> values;
    } cases[] = {
        {2.0f, {0.01f, 1.0f, 0.81f, 0.01f}},
        {0.5f, {0.0f, 0.99f, 0.79f, 0.0f}},
        {1.5f, {0.0f, 1.0f, 0.8f, 0.0f}},
    };
    for (const auto& c : cases) {
        envelope.reset();
        envelope.points[20].value = 7.0f; // storage is clamped too
        envelope.scalevalue(c.factor);
        const std::vector<float> got = valuesOf(envelope);
        ASSERT_EQ(got.size(), c.values.size());
        for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], c.values[k], 1e-6f) << c.factor;
        // This slot is far past the four points. It is clamped for all three factors, even the one
        // that doesn't step.
        EXPECT_EQ(envelope.points[20].value, 1.0f);
    }
}

// The range limits positions only, and within it the nearest value wins without a greatest
// distance. The values 0.75 and 0.25 are both exactly 0.25 away from 0.5, so that case is a true
// tie and goes to point 2. With 800 to 1600 both points lie on the limits and neither counts.
TEST_F(FlexEnvelopeTest, HitBPTakesTheClosestValueStrictlyInsideAndTiesGoToTheLaterPoint) {
    envelope.setValueRelativ(1, 0.75f);
    envelope.setValueRelativ(2, 0.25f);
    const struct {
        long from, to;
        float value;
        long hit;
    } cases[] = {{-1, 2000, 0.5f, 2}, {-1, 2000, 0.6f, 1}, {-1, 2000, 0.2f, 2},
                 {800, 1600, 0.5f, -1}, {799, 801, 0.0f, 1}, {2999, 4000, 0.0f, 3}};
    for (const auto& c : cases) EXPECT_EQ(envelope.hitBP(c.from, c.to, c.value), c.hit) << c.from << ".." << c.to;
}

// The middles are at 400, 1200 and 2300, and the answer is the index of the point that ends the
// segment. The limits count as inside here, unlike in hitBP, so the range 1200 to 1200 still finds
// segment 2.
TEST_F(FlexEnvelopeTest, HitSlopeFindsTheFirstSegmentWhoseMiddleLiesInTheRange) {
    const struct {
        long from, to, hit;
    } cases[] = {{390, 410, 1}, {1200, 1200, 2}, {2290, 2310, 3}, {401, 1199, -1}, {-1, 5000, 1}};
    for (const auto& c : cases) EXPECT_EQ(envelope.hitSlope(c.from, c.to), c.hit) << c.from << ".." << c.to;
}

// Each value v becomes 1 - v. The last would become 1 and break the fixed end value, so it is left
// out.
TEST_F(FlexEnvelopeTest, MirrorTurnsEveryValueButTheLast) {
    envelope.mirror();
    const std::vector<float> got = valuesOf(envelope);
    const std::vector<float> want{1.0f, 0.0f, 0.2f, 0.0f};
    for (size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(got[k], want[k], 1e-6f);
    EXPECT_EQ(envelope.ready, 1);
}

TEST_F(FlexEnvelopeTest, BackwardSwapsFromPointOneAndTheSlotAfterTheLastInwards) {
    envelope.backward();
    EXPECT_EQ(valuesOf(envelope), (std::vector<float>{0.0f, 0.5f, 0.0f, 0.8f}));
    EXPECT_EQ(envelope.points[4].value, 1.0f);
    EXPECT_EQ(envelope.ready, 1);
}

// With 64 points there is no slot after the last, so the first swap has to be between 1 and 63.
// The envelope is loaded from a body because insertion stops at 63 points. The values are
// multiples of 1/64, which a float holds exactly.
TEST_F(FlexEnvelopeTest, BackwardOfAFullArrayStopsAtTheLastSlot) {
    std::vector<BodyPoint> points;
    for (int k = 0; k < 64; ++k) points.push_back({static_cast<float>(k) / 64.0f, 2.0f, k * 10});
    KxChunk chunk;
    kxtest::readWords(chunk, kxtest::bodyOf(64, points));
    ASSERT_TRUE(envelope.loadfromchunk(chunk));
    envelope.backward();
    EXPECT_EQ(envelope.points[1].value, 63.0f / 64.0f);
    EXPECT_EQ(envelope.points[63].value, 1.0f / 64.0f);
    EXPECT_EQ(envelope.points[0].value, 0.0f);
}

TEST_F(FlexEnvelopeTest, RandomTransformsLeaveTheLastPoint) {
    // The fixed seed makes runs repeatable. The numbers themselves depend on the C library, so
    // only their range is checked.
    std::srand(7);
    envelope.randomize();
    envelope.randomizeSlope();
    for (int k = 0; k < 3; ++k) {
        EXPECT_GE(envelope.points[k].value, 0.0f);
        EXPECT_LT(envelope.points[k].value, 1.0f);
    }
    EXPECT_EQ(envelope.points[3].value, 0.0f);
    EXPECT_EQ(envelope.points[3].base, 10.2f);
    EXPECT_NE(envelope.points[1].base, 1000.0f);
}

// Everything that is stored is set to something other than its default, so a field that was not
// restored would show.
TEST_F(FlexEnvelopeTest, ChunkRoundTripRestoresPointsFlagsSyncLengthAndMarkers) {
    envelope.flags = 0x5A7;
    envelope.insertpoint(2000, 0.25f);
    envelope.setSlopeRelativ(3, 0.8f);
    envelope.resyncTo(0.5f);
    envelope.sustainStart = 2;
    envelope.sustainEnd = 3;
    // The beat length is set after the edits, so no grid affects them; it is there to show that
    // loading doesn't bring it back.
    envelope.beatLength = &beat;
    KxChunk chunk;
    // Six words come before the points and each point takes three. With countOnly off the words
    // are really written, and pos ends at their number.
    chunk.allocateWords(6 + 3 * 5);
    chunk.countOnly = false;
    envelope.savetochunk(chunk);
    EXPECT_EQ(chunk.pos, 6u + 3u * 5u);

    KxFlexEnvelope back(context.info);
    // Reading starts at pos, which stands at the end after the save.
    chunk.pos = 0;
    ASSERT_TRUE(back.loadfromchunk(chunk));
    EXPECT_TRUE(kxtest::sameEnvelope(back, envelope));
    EXPECT_EQ(back.beatLength, nullptr); // the stored beat length is not taken
}

// A NaN gets past simple range checks because every comparison with it is false, so it needs a
// check of its own.
TEST_F(FlexEnvelopeTest, BrokenBodiesAreRefusedAndLeaveTheEnvelopeAsItWas) {
    const std::vector<BodyPoint> two{{0.0f, 1.0f, 0}, {1.0f, 2.0f, 100}};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        std::vector<std::uint32_t> words;
    } cases[] = {
        {"count -1", kxtest::bodyOf(-1, {})},
        {"count 65", kxtest::bodyOf(65, two)},
        {"count 2^31", kxtest::bodyOf(static_cast<std::int32_t>(0x80000000u), two)},
        {"a body shorter than its count", kxtest::bodyOf(3, two)},
        {"no count at all", {452u, 0u, kxtest::bitsOf(1.0f)}},
        {"decreasing positions", kxtest::bodyOf(2, {{0.0f, 1.0f, 100}, {1.0f, 2.0f, 50}})},
        {"a value that is no number", kxtest::bodyOf(2, {{0.0f, 1.0f, 0}, {nan, 2.0f, 50}})},
        {"an infinite base", kxtest::bodyOf(2, {{0.0f, 1.0f, 0}, {1.0f, 1.0f / 0.0f, 50}})},
        {"a sync length of 0", kxtest::bodyOf(2, two, 452u, 0.0f)},
    };
    KxFlexEnvelope before(context.info);
    for (const auto& c : cases) {
        // The extra point makes the envelope differ from a new one, so a load that reset it before
        // refusing would be noticed. From the second case on the position is taken and the call
        // does nothing.
        envelope.insertpoint(2000, 0.25f);
        before.flags = envelope.flags;
        KxChunk load;
        kxtest::readWords(load, c.words);
        KxChunk copy;
        copy.allocateWords(40);
        copy.countOnly = false;
        // The comparison envelope is filled through a save and a load of the present state. Five
        // points need 21 of the 40 words.
        envelope.savetochunk(copy);
        copy.pos = 0;
        ASSERT_TRUE(before.loadfromchunk(copy));
        EXPECT_FALSE(envelope.loadfromchunk(load)) << c.name;
        EXPECT_TRUE(kxtest::sameEnvelope(envelope, before)) << c.name;
    }
}

TEST_F(FlexEnvelopeTest, MarkersPastThePointsAreDroppedWhenRead) {
    std::vector<std::uint32_t> words = kxtest::bodyOf(4, {{0.0f, 1.0f, 0}, {1.0f, 2.0f, 10}, {0.5f, 2.0f, 20}, {0.0f, 2.0f, 30}});
    // Words 3 and 4 are the markers. The largest signed number would overflow when an insertion
    // moves the marker up by one, so it is turned into -1, no marker. 3 is the last of four points
    // and stays.
    words[3] = 0x7FFFFFFFu;
    words[4] = 3u;
    KxChunk chunk;
    kxtest::readWords(chunk, words);
    ASSERT_TRUE(envelope.loadfromchunk(chunk));
    EXPECT_EQ(envelope.sustainStart, -1);
    EXPECT_EQ(envelope.sustainEnd, 3);
    // The new point lands at index 1. The marker at 3 moves to 4, while -1 must stay -1 and not
    // become 0.
    envelope.insertpoint(5, 0.5f);
    EXPECT_EQ(envelope.sustainStart, -1);
    EXPECT_EQ(envelope.sustainEnd, 4);
}

// 0 and 64 are the smallest and largest counts a body may have, and 1 is a single point without a
// segment.
TEST_F(FlexEnvelopeTest, EmptyAndFullBodiesAreTaken) {
    for (int count : {0, 1, 64}) {
        std::vector<BodyPoint> points;
        for (int k = 0; k < count; ++k) points.push_back({0.5f, 2.0f, k * 7});
        KxChunk chunk;
        kxtest::readWords(chunk, kxtest::bodyOf(count, points));
        ASSERT_TRUE(envelope.loadfromchunk(chunk)) << count;
        EXPECT_EQ(envelope.numPoints, count);
        // Editing what a file gave never reaches past the storage.
        envelope.insertpoint(3, 0.5f);
        // For an empty envelope this passes index -1, which has to be ignored.
        envelope.removepoint(count - 1);
        envelope.backward();
        envelope.mirror();
        EXPECT_EQ(envelope.getValueByPosition(1000), 0.0f);
        // The first segment runs from 0 to 7, so its middle lies well inside the range. Below two
        // points there is no segment to find.
        EXPECT_EQ(envelope.hitSlope(-1, 10000), count >= 2 ? 1 : -1);
    }
}

TEST_F(FlexEnvelopeTest, FuzzSeedsAreBodiesTheEnvelopeWritesAndTakes) {
    const std::vector<kxtest::SeedFile> seeds = kxtest::readSeeds("envelope");
    ASSERT_GE(seeds.size(), 4u);
    KxChunk written;
    written.allocateWords(6 + 3 * 4);
    written.countOnly = false;
    envelope.savetochunk(written);
    bool defaultFound = false;
    for (const kxtest::SeedFile& seed : seeds) {
        if (seed.name == "default") {
            defaultFound = true;
            // The seed must equal the default envelope's body byte for byte, so a change to the
            // body's layout or to the default points needs a new seed file.
            EXPECT_EQ(seed.bytes, std::string(reinterpret_cast<const char*>(written.words), written.pos * 4));
        }
        KxChunk chunk;
        chunk.setBytes(seed.bytes.data(), seed.bytes.size());
        // Each seed gets an envelope of its own, so none depends on what the one before left
        // behind.
        KxFlexEnvelope read(context.info);
        EXPECT_TRUE(read.loadfromchunk(chunk)) << seed.name;
    }
    EXPECT_TRUE(defaultFound);
}

} // namespace
