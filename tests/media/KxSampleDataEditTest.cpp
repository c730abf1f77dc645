// The sample record's edits by their numbers: normalising and scaling, the loop
// markers at zero crossings, cuts and the loop cross-fade.
#include "KxNoticeRecorder.h"
#include "KxSampleData.h"
#include "KxSampleTestData.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

using kxtest::leftOf;
using kxtest::rightOf;
using Samples = std::vector<short>;

// The cast drops the fraction toward zero, so -16219.66 becomes -16219. The value has to lie in
// the range of a short already, since the cast doesn't saturate.
short trunc16(float v) { return static_cast<short>(v); }

// The larger magnitude of both channels sets one factor, about 1.97994, for both, so the balance
// between left and right is kept.
TEST(SampleDataEdit, NormalizeToOneTurnsAPeakOf16384Into32439) {
    KxSampleData s;
    kxtest::makeSample(s, {16384, -8192, 100, 0}, {-16384, 3, 0, 1});
    s.normalize(1.0f);
    const float factor = 32439.33f / 16384.0f;
    EXPECT_EQ(leftOf(s), (Samples{32439, trunc16(-8192 * factor), trunc16(100 * factor), 0}));
    EXPECT_EQ(rightOf(s), (Samples{-32439, trunc16(3 * factor), 0, trunc16(factor)}));
    // 100 x 1.97994 is 197.99: 197 shows that the result is truncated, where rounding would give
    // 198.
    EXPECT_EQ(leftOf(s)[2], 197);
}

// A silent record has a peak of 0, from which no finite factor can be derived, so its samples must
// stay 0.
TEST(SampleDataEdit, NormalizeLeavesSilenceAndNonFiniteLevelsAlone) {
    KxSampleData silent;
    kxtest::makeSample(silent, {0, 0, 0});
    silent.normalize(1.0f);
    EXPECT_EQ(leftOf(silent), (Samples{0, 0, 0}));
    KxSampleData s;
    kxtest::makeSample(s, {5, -5});
    // NaN goes to normalize and infinity to mult on the same record, so the one check after them
    // covers both refusals.
    s.normalize(std::numeric_limits<float>::quiet_NaN());
    s.mult(std::numeric_limits<float>::infinity());
    EXPECT_EQ(leftOf(s), (Samples{5, -5}));
}

// The magnitude of -32768 doesn't fit a short, whose largest value is 32767, so the peak has to be
// taken in a wider type. A record without data answers 0.
TEST(SampleDataEdit, TheLargestSampleCountsAFullNegativeSampleAs32768) {
    KxSampleData s;
    EXPECT_EQ(s.getMax(), 0.0f);
    kxtest::makeSample(s, {100, -200}, {300, -32768});
    EXPECT_EQ(s.getMax(), 32768.0f);
}

// Doubling 20000 gives 40000, which is held to 32767 instead of wrapping round to a negative
// sample.
TEST(SampleDataEdit, MultiplyingSaturatesAndScalesTheFirstGuardSample) {
    KxSampleData s;
    kxtest::makeSample(s, {20000, -20000, 3}, {1, 2, 3});
    s.mult(2.0f);
    EXPECT_EQ(leftOf(s), (Samples{32767, -32768, 6}));
    EXPECT_EQ(s.left[3], 32767);  // the guard: sample 0 doubled and saturated
    EXPECT_EQ(rightOf(s), (Samples{2, 4, 6}));
}

// Rising crossings (negative before positive) at indices 3 and 7.
const Samples kCrossings{5, 4, -3, 6, 2, 1, -8, 9, 4, -1, -2};

// The first argument picks the marker: true moves loopStart, false loopEnd. Between -3 at index 2
// and 6 at index 3, nextZero answers 3, the first positive sample, and prevZero answers 2, the
// negative one before it.
TEST(SampleDataEdit, PrevZeroLandsOneSampleBeforeNextZero) {
    KxSampleData s;
    kxtest::makeSample(s, kCrossings);
    s.loopStart = 0;
    s.loopEnd = 10;
    EXPECT_EQ(s.nextZero(true, 0), 3);
    EXPECT_EQ(s.loopStart, 3);
    EXPECT_EQ(s.prevZero(true, 3), 2);
    EXPECT_EQ(s.loopStart, 2);
    EXPECT_EQ(s.nextZero(false, 4), 7);
    EXPECT_EQ(s.prevZero(false, 7), 6);
    EXPECT_EQ(s.loopEnd, 6);
    // None before index 2: 1 is answered and the marker stays.
    EXPECT_EQ(s.prevZero(true, 2), 1);
    EXPECT_EQ(s.loopStart, 2);
    // From below 1 the position itself.
    EXPECT_EQ(s.prevZero(true, 0), 0);
}

// With -1 the search begins at the marker itself: from loopStart 4 it reaches 7, where a search
// from index 0 would stop at 3.
TEST(SampleDataEdit, NextZeroNeverMovesTheStartToOrPastTheLoopEnd) {
    KxSampleData s;
    kxtest::makeSample(s, kCrossings);
    s.loopStart = 4;
    s.loopEnd = 7;
    s.nextZero(true, -1);  // the next crossing is 7, the loop end itself
    EXPECT_EQ(s.loopStart, 4);
    // With the end at 8 the same crossing at 7 lies below it, so the start may now move there.
    s.loopEnd = 8;
    s.nextZero(true, -1);
    EXPECT_EQ(s.loopStart, 7);
    // The end marker only moves above the start.
    s.loopStart = 7;
    s.nextZero(false, 0);  // finds 3, not above 7
    EXPECT_EQ(s.loopEnd, 8);
}

TEST(SampleDataEdit, SetLoopMovesStartThenEndToTheirCrossingsAndFirstZeroIsFound) {
    KxSampleData s;
    kxtest::makeSample(s, kCrossings);
    EXPECT_EQ(s.firstZero, 3);
    s.loopStart = 0;
    s.loopEnd = 11;
    // The start searches from 0 and finds 3, the end searches from 4 and finds 7. Each move is
    // checked against the other marker, so loopEnd is put at 11 first to leave the start room.
    s.setLoop(0, 4);
    EXPECT_EQ(s.loopStart, 3);
    EXPECT_EQ(s.loopEnd, 7);
    KxSampleData empty;
    empty.setLoop(0, 0);
    EXPECT_EQ(empty.nextZero(true, 0), 0);
}

// A cut must lie strictly between 0 and frames, since 6 would leave nothing of six samples.
// INT_MIN and INT_MAX are there for the arithmetic: 6 - INT_MIN, for one, overflows an int.
TEST(SampleDataEdit, CutsOutsideZeroToFramesChangeNothing) {
    for (int n : {0, -1, 6, 7, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(n);
        KxSampleData s;
        kxtest::makeSample(s, {1, 2, 3, 4, 5, 6});
        s.loopEnd = 6;
        const short* before = s.left;
        s.cutEnd(n);
        s.cutStart(n);
        EXPECT_EQ(s.frames, 6);
        EXPECT_EQ(s.left, before);
        EXPECT_EQ(leftOf(s), (Samples{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(s.loopEnd, 6);
    }
}

// The two cuts follow each other on one record: six frames become four, then three. Both channels
// must lose the same frames.
TEST(SampleDataEdit, CutEndPullsTheLoopEndBackAndCutStartDropsTheFirstSamples) {
    KxSampleData s;
    kxtest::makeSample(s, {1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1}, 32000.0f, "cut");
    s.loopStart = 1;
    s.loopEnd = 6;
    s.cutEnd(2);
    EXPECT_EQ(s.frames, 4);
    EXPECT_EQ(s.framesF, 4.0f);
    EXPECT_EQ(s.loopEnd, 4);
    s.cutStart(1);
    EXPECT_EQ(leftOf(s), (Samples{2, 3, 4}));
    EXPECT_EQ(rightOf(s), (Samples{5, 4, 3}));
    // The guard after the last frame repeats the new first sample, 2, and not the 1 that was cut
    // off.
    EXPECT_EQ(s.left[3], 2);
    EXPECT_EQ(s.sampleRate, 32000.0f);
    EXPECT_EQ(s.name, "cut");
}

// The fade reads the samples just before the loop start. At 50 with a size of 100 it would begin
// at index -50, so it is refused with a notice.
TEST(SampleDataEdit, XfadeWithTheLoopStartBelowTheSizeShowsTheProblemAndChangesNothing) {
    kxtest::NoticeRecorder notices;
    KxSampleData s;
    Samples data(400);
    // The ramp from -1000 to 1793 gives every sample a value of its own, so that mixing any two
    // would show.
    for (int i = 0; i < 400; ++i) data[i] = static_cast<short>(i * 7 - 1000);
    kxtest::makeSample(s, data, {}, 44100.0f, "pad");
    s.loopStart = 50;
    s.loopEnd = 300;
    s.xfade(100);
    EXPECT_EQ(notices.texts(), std::vector<std::string>{
                                   "xfade problem: loops: 50, loope :300 xfadesize 100 samplesize:400 name:pad"});
    EXPECT_EQ(leftOf(s), data);
}

// A loop start equal to the size is just allowed: the fade reads samples 0 to 3 and rewrites 6 to
// 9. Sample 7 becomes 1000 x 3/4 + 200 x 1/4 = 800.
TEST(SampleDataEdit, XfadeMixesTheLoopEndWithTheSamplesBeforeTheLoopStart) {
    kxtest::NoticeRecorder notices;
    KxSampleData s;
    kxtest::makeSample(s, {100, 200, 300, 400, 0, 0, 1000, 1000, 1000, 1000}, {1, 1, 1, 1, 1, 1, 9, 9, 9, 9});
    s.loopStart = 4;
    s.loopEnd = 10;
    s.xfade(4);
    // Sample 6 + k becomes itself x (1 - k/4) + sample k x k/4.
    EXPECT_EQ(leftOf(s), (Samples{100, 200, 300, 400, 0, 0, 1000, 800, 650, 550}));
    // The right channel takes the same weights: 9 x 3/4 + 1 x 1/4 = 7, then 5 and 3.
    EXPECT_EQ(rightOf(s), (Samples{1, 1, 1, 1, 1, 1, 9, 7, 5, 3}));
    EXPECT_TRUE(notices.texts().empty());
}

} // namespace
