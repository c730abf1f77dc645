/*
 * Checks the conversions between knob positions, note-length types and sample counts, and the
 * distance from a song position to the next musical boundary. One table of note lengths supplies
 * the expected names and values and is used again at several sample rates and tempos. The tests
 * that need a KxSystemInfo build their own, so a changed tempo or position cannot reach another
 * test. The boundary tests either pass the position as an argument or write songPositionD just
 * before the call.
 */
#include "KxSyncTypes.h"

#include "KxSystemInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace {

struct TypeRow {
    KxSyncTypes type;
    const char* name;
    double wholeNotes;
    // These are decimal products, so they are compared with EXPECT_DOUBLE_EQ, which tolerates a
    // difference of a few units in the last place.
    double samplesAt120And44100; // (22050 x 4) x whole notes
};

// OFF carries the length of a quarter note, so converting it gives 22050 samples and not 0. The
// triplet fractions are cut at different digits, and the table test compares them exactly.
const TypeRow kTypes[] = {
    {kSyncOFF, "OFF", 0.25, 22050},
    {kSync1_1, "1/1", 1.0, 88200},
    {kSync1_2, "1/2", 0.5, 44100},
    {kSync1_4, "1/4", 0.25, 22050},
    {kSync1_8, "1/8", 0.125, 11025},
    {kSync1_16, "1/16", 0.0625, 5512.5},
    {kSync1_32, "1/32", 0.03125, 2756.25},
    {kSync1_64, "1/64", 0.015625, 1378.125},
    {kSync1_128, "1/128", 0.0078125, 689.0625},
    {kSync1_1T, "1/1T", 0.666666, 58799.9412},
    {kSync1_2T, "1/2T", 0.33333333, 29399.999706},
    {kSync1_4T, "1/4T", 0.16666666, 14699.999412},
    {kSync1_8T, "1/8T", 0.08333333333, 7349.99999970600},
    {kSync1_16T, "1/16T", 0.04166666666, 3674.99999941200},
    {kSync1_32T, "1/32T", 0.020833333, 1837.4999706},
    {kSync1_64T, "1/64T", 0.01041666, 918.749412},
    {kSync1_128T, "1/128T", 0.00520833333, 459.374999706},
    {kSync1_1P, "1/1P", 1.5, 132300},
    {kSync1_2P, "1/2P", 0.75, 66150},
    {kSync1_4P, "1/4P", 0.375, 33075},
    {kSync1_8P, "1/8P", 0.1875, 16537.5},
    {kSync1_16P, "1/16P", 0.09375, 8268.75},
    {kSync1_32P, "1/32P", 0.046875, 4134.375},
    {kSync1_64P, "1/64P", 0.0234375, 2067.1875},
    {kSync1_128P, "1/128P", 0.01171875, 1033.59375},
};

TEST(KxSyncTypes, TableHoldsTheTwentyFiveLengthsAndNamesAsStored)
{
    // Stops the build when the number of types changes, a reminder to extend the rows above, since
    // a loop over them would not notice a type without a row.
    static_assert(kNumSyncTypes == 25);
    for (const TypeRow& r : kTypes) {
        EXPECT_EQ(getSyncValue(r.type), r.wholeNotes) << r.name;
        EXPECT_EQ(getSyncValues()[r.type], r.wholeNotes) << r.name;
        EXPECT_STREQ(getSyncName(r.type), r.name);
        EXPECT_STREQ(getSyncName(SyncModi::SyncStraight4to32, r.type), r.name); // layout ignored
        // 8-byte names, zero-padded.
        for (std::size_t i = std::strlen(r.name); i < 8; ++i)
            EXPECT_EQ(KxSyncStrings[r.type][i], '\0');
    }
    // The value table has one more element after the last type, and it holds 0.
    EXPECT_EQ(KxSyncValues[25], 0.0);
}

TEST(KxSyncTypes, SampleCountsAt44100HzAnd120Bpm)
{
    KxSystemInfo info(1, nullptr, nullptr, nullptr);
    // The expected counts hold only for the starting state of 44100 Hz and 120 BPM: 44100 x 60 /
    // 120 = 22050. If that state differs, the test ends here instead of reporting every row.
    ASSERT_EQ(info.samplesPerBeat, 22050.0f);
    for (const TypeRow& r : kTypes)
        EXPECT_DOUBLE_EQ(getSamplesForSync(r.type, info), r.samplesAt120And44100) << r.name;
}

struct RateTempo {
    float rate;
    double tempo;
    // Rate x 60 / tempo, for example 48000 x 60 / 90 = 32000.
    double samplesPerBeat;
};

class KxSyncSamplesAtRateAndTempo : public ::testing::TestWithParam<RateTempo> {};

TEST_P(KxSyncSamplesAtRateAndTempo, LengthsFollowSamplesPerBeat)
{
    const RateTempo c = GetParam();
    KxSystemInfo info(1, nullptr, nullptr, nullptr);
    ASSERT_TRUE(info.setSampleRate(c.rate));
    // A new KxSystemInfo already runs at 120 BPM, so that case goes without a setTempo call.
    if (c.tempo != 120.0) {
        ASSERT_TRUE(info.setTempo(c.tempo));
    }
    ASSERT_DOUBLE_EQ(info.samplesPerBeatD, c.samplesPerBeat);
    const float spb = info.samplesPerBeat;
    // Multiplying a float by 4 is exact, so this step adds no rounding and the products below can
    // be compared with EXPECT_EQ.
    const float whole = spb * 4.0f;
    for (const TypeRow& r : kTypes)
        EXPECT_EQ(getSamplesForSync(r.type, info), whole * r.wholeNotes) << r.name;
    // Layout 0: one beat x the whole-note value of the next type.
    EXPECT_EQ(getSamplesForSync(kStraight1_4, info), spb * 1.0);
    EXPECT_EQ(getSamplesForSync(kStraight1_32, info), spb * 0.125);
    // Layout 1: straight steps as layout 0, triplets from the whole note.
    EXPECT_EQ(getSamplesForSync(kTriplets1_8, info), spb * 0.5);
    EXPECT_EQ(getSamplesForSync(kTriplets1_4T, info), whole * 0.16666666);
    EXPECT_EQ(getSamplesForSync(kTriplets1_32T, info), whole * 0.020833333);
}

// Each pair gives a whole number of samples per beat, such as 22050 x 60 / 175 = 7560, so the
// float and double copies hold the same value.
INSTANTIATE_TEST_SUITE_P(RatesAndTempos, KxSyncSamplesAtRateAndTempo,
                         ::testing::Values(RateTempo{44100.0f, 120.0, 22050.0}, RateTempo{48000.0f, 90.0, 32000.0},
                                           RateTempo{96000.0f, 150.0, 38400.0},
                                           RateTempo{44100.0f, 60.0, 44100.0},
                                           RateTempo{22050.0f, 175.0, 7560.0},
                                           RateTempo{192000.0f, 128.0, 90000.0}));

// The cases 0.25 and 0.26 straddle an edge: the first still belongs to the quarter note, the
// second to the eighth. A full knob must give the last index, 3, and not run on to 4.
TEST(KxSyncTypes, LayoutZeroMapsKnobToFourStraightValues)
{
    KxSystemInfo info(1, nullptr, nullptr, nullptr);
    const struct {
        float v;
        SyncStraight4to32 index;
        double samples;
        KxSyncTypes global;
    } cases[] = {{0.0f, kStraight1_4, 22050, kSync1_4},   {0.25f, kStraight1_4, 22050, kSync1_4},
                 {0.26f, kStraight1_8, 11025, kSync1_8},  {0.6f, kStraight1_16, 5512.5, kSync1_16},
                 {1.0f, kStraight1_32, 2756.25, kSync1_32}};
    for (const auto& c : cases) {
        EXPECT_EQ(getSyncStraight4to32(c.v), c.index) << c.v;
        EXPECT_EQ(getSamplesForSync(c.index, info), c.samples) << c.v;
        EXPECT_EQ(getGlobalSync(c.index), c.global) << c.v;
        EXPECT_EQ(getGenericSamplesForSync(info, SyncModi::SyncStraight4to32, c.index), c.samples);
    }
    // The way back from index to knob divides by the number of steps: 2 / 4 = 0.5 and 3 / 4 =
    // 0.75.
    EXPECT_EQ(getGenericSyncStraight4to32(kStraight1_16), 0.5f);
    EXPECT_EQ(getGenericSyncValue(SyncModi::SyncStraight4to32, 3), 0.75f);
}

TEST(KxSyncTypes, LayoutOneMapsKnobToStraightAndTripletValues)
{
    KxSystemInfo info(1, nullptr, nullptr, nullptr);
    const struct {
        int index;
        double samples;
        KxSyncTypes global;
    } cases[] = {{0, 22050, kSync1_4},          {1, 88200 * 0.16666666, kSync1_4T},
                 {2, 11025, kSync1_8},          {3, 88200 * 0.08333333333, kSync1_8T},
                 {4, 5512.5, kSync1_16},        {5, 88200 * 0.04166666666, kSync1_16T},
                 {6, 2756.25, kSync1_32},       {7, 88200 * 0.020833333, kSync1_32T},
                 {8, 0, kSyncOFF},              {-1, 0, kSyncOFF}};
    for (const auto& c : cases) {
        // The index starts as an int so that values outside the eight steps can be tried as well:
        // 8 and -1 must give 0 samples and kSyncOFF instead of reading beyond a table.
        const auto s = static_cast<Sync4to32withTriplets>(c.index);
        EXPECT_DOUBLE_EQ(getSamplesForSync(s, info), c.samples) << c.index;
        EXPECT_EQ(getGlobalSync(s), c.global) << c.index;
        EXPECT_EQ(getGenericSamplesForSync(info, SyncModi::Sync4to32withTriplets, c.index),
                  getSamplesForSync(s, info));
    }
    EXPECT_EQ(getSync4to32withTriplets(0.0f), kTriplets1_4);
    EXPECT_EQ(getSync4to32withTriplets(0.5f), kTriplets1_8T); // trunc(3.96)
    // The knob is scaled by 7.92, slightly less than the eight steps, so that 1.0 truncates to
    // index 7 and not to 8.
    EXPECT_EQ(getSync4to32withTriplets(1.0f), kTriplets1_32T);
    EXPECT_EQ(getGenericSync4to32withTriplets(kTriplets1_8T), 0.375f);
    EXPECT_EQ(getGenericSyncValue(SyncModi::Sync4to32withTriplets, 5), 0.625f);
}

TEST(KxSyncTypes, CompleteLayoutCoversAllTypes)
{
    KxSystemInfo info(1, nullptr, nullptr, nullptr);
    EXPECT_EQ(getCompleteWithOff(0.0f), kSyncOFF);
    EXPECT_EQ(getCompleteWithOff(0.5f), kSync1_8T); // trunc(12.375)
    EXPECT_EQ(getCompleteWithOff(1.0f), kSync1_128P);
    // The expected product is formed in float and only then widened. 3.0 x 0.04 in double has
    // other low digits and would not compare equal.
    EXPECT_EQ(getGenericCompleteWithOff(kSync1_4), static_cast<double>(3.0f * 0.04f));
    EXPECT_EQ(getGenericSyncValue(SyncModi::CompleteWithOff, 24), 24.0f * 0.04f);
    EXPECT_EQ(getGenericSamplesForSync(info, SyncModi::CompleteWithOff, 3), 0.0);
}

TEST(KxSyncTypes, KnobValuesOutsideTheRangeStayInsideTheTables)
{
    // NaN fails every ordered comparison, so an ordinary range check can let it through, and
    // converting NaN or 1e30 to an integer is undefined in C++. Knobs below the range and NaN must
    // give the first entry, knobs above it the last.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(getCompleteWithOff(-1.0f), kSyncOFF);
    EXPECT_EQ(getCompleteWithOff(7.0f), kSync1_128P);
    EXPECT_EQ(getCompleteWithOff(nan), kSyncOFF);
    EXPECT_EQ(getSyncStraight4to32(1e30f), kStraight1_32);
    EXPECT_EQ(getSyncStraight4to32(nan), kStraight1_4);
    EXPECT_EQ(getSync4to32withTriplets(-3.0f), kTriplets1_4);
}

// Positions count beats from 0. The result is the distance to the next multiple of the note
// length, times samples per beat, with the fraction dropped: from 3.25 it is 0.75 x 22050 =
// 16537.5, giving 16537. A position already on the boundary gives 0.
TEST(KxSyncTypes, SamplesToNextBoundaryFromAGivenPosition)
{
    KxSystemInfo info(1, nullptr, nullptr, nullptr); // 22050 samples per beat
    EXPECT_EQ(getSamplesToNext4(info, 3.0), 0);
    EXPECT_EQ(getSamplesToNext4(info, 3.25), 16537);
    const struct {
        // The functions share one signature, so a pointer lets a single loop cover the different
        // note lengths.
        std::int64_t (*fn)(const KxSystemInfo&, double);
        double pos;
        std::int64_t want;
    } cases[] = {
        {getSamplesToNext32, 1.0625, 1378},  // half of an eighth of a beat
        {getSamplesToNext32, 0.125, 0},
        {getSamplesToNext16, 0.125, 2756},   // (0.25 - 0.125) x 22050 = 2756.25
        {getSamplesToNext8, 0.75, 5512},     // 0.25 beat: 5512.5
        {getSamplesToNext2, 3.0, 22050},     // one beat to beat 4
        {getSamplesToNext2, 4.0, 0},
        {getSamplesToNext1, 5.0, 66150},     // three beats to the next bar
        {getSamplesToNext1, 0.0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.fn(info, c.pos), c.want) << c.pos;
}

// On a boundary this function returns the full length where the getSamplesToNext functions return
// 0: at beat 2.0 a quarter note gives 22050. Between boundaries it gives the remaining distance,
// so a whole note at beat 5.0 waits three beats for beat 8, which is 66150 samples.
TEST(KxSyncTypes, GetSyncToNextGivesAWholeValueOnABoundary)
{
    KxSystemInfo info(1, nullptr, nullptr, nullptr);
    const struct {
        KxSyncTypes t;
        double pos;
        std::uint32_t want;
    } cases[] = {
        {kSync1_4, 2.0, 22050},   {kSync1_4, 2.5, 11025},  {kSync1_1, 0.0, 88200},
        {kSync1_1, 5.0, 66150},   {kSync1_8, 0.25, 5512},  {kSync1_2, 1.5, 11025},
    };
    for (const auto& c : cases) {
        info.songPositionD = c.pos;
        EXPECT_EQ(getSyncToNext(c.t, info), c.want) << c.t << " at " << c.pos;
    }
}

TEST(KxSyncTypes, SyncToNextAimsAtBeatEighthHalfNoteOrBar)
{
    KxSystemInfo info(1, nullptr, nullptr, nullptr);
    const double spb = 22050.0;
    const struct {
        KxSyncTypes t;
        double pos;
        double want;
    } cases[] = {
        {kSync1_1, 5.5, 0.5 * spb + 2 * spb}, // second beat of the second bar
        {kSync1_1, 4.0, spb + 3 * spb},
        {kSync1_1, 7.25, 0.75 * spb},
        {kSync1_2, 2.25, 0.75 * spb + spb},   // even beat: one more beat
        {kSync1_2, 3.25, 0.75 * spb},
        {kSync1_8, 1.25, 0.25 * spb},         // to the next eighth
        {kSync1_8, 1.75, 0.25 * spb},
        {kSync1_8, 1.0, 0.5 * spb},           // on a beat the next eighth is half a beat away
        {kSync1_4, 6.6, 0.4 * spb},
        {kSync1_16, 6.6, 0.4 * spb},
    };
    for (const auto& c : cases) {
        info.songPositionD = c.pos;
        // The cast drops the fraction of the expected value, as in 0.25 x 22050 = 5512.5, which is
        // compared as 5512.
        EXPECT_EQ(syncToNext(c.t, info), static_cast<std::uint32_t>(c.want)) << c.t << " at " << c.pos;
    }
}

TEST(KxSyncTypes, HostileSongPositionsGiveBoundedCounts)
{
    KxSystemInfo info(1, nullptr, nullptr, nullptr);
    // The results are discarded, so only a clean return is asked for. An out-of-range or NaN
    // double has no defined conversion to an integer, which means the value has to be bounded
    // before the cast.
    for (double pos : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -1e300,
                       1e300}) {
        info.songPositionD = pos;
        (void)getSyncToNext(kSync1_4, info);
        (void)syncToNext(kSync1_1, info);
        (void)getSamplesToNext4(info, pos);
    }
    info.songPositionD = -0.25; // pre-roll before the song start
    // From -0.25 the target is beat 1, not beat 0, so the wait is 1.25 beats: 27562.5 samples,
    // truncated to 27562.
    EXPECT_EQ(getSyncToNext(kSync1_4, info), static_cast<std::uint32_t>(22050 * 1.25));
}

} // namespace
