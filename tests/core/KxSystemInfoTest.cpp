/*
 * Checks the record of sample rate, tempo, tick length and voice data, along with its pitch
 * tables. The expected rate constants are worked out independently by derive, collected from the
 * object by read and compared field by field without tolerance. Sample rate and tempo go in
 * through setters that either adopt a value and recompute what depends on it, or return false and
 * leave everything as it was. The tick length is written directly, so deriveRateConstants has to
 * be called after it. Parameterised suites run the same checks over accepted and refused values,
 * the limits included.
 */
#include "KxSystemInfo.h"

#include "KxBPMChangeManager.h"
#include "KxMemoryManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>

namespace {

// Every derived field, as the rate derivation defines it: float steps in float,
// double steps in double.
struct Derived {
    // The order of these fields matters, because read fills them by position.
    int sampleRateInt;
    float invSampleRate, twoInvSampleRate, twoPiInvSampleRate, piInvSampleRate, time1024, tickTime;
    float rateFactor, samplesPerMs, ticksPerMs;
    double samplesPerBeatD;
    float samplesPerBeat;
    double ticksPerBeatD;
    float ticksPerBeat, time1024Copy, sampleRateOver2Pi;
};

// L is the tick length in samples. The operations are kept in this order and precision on purpose:
// the comparison is exact, so a regrouped formula that is equal on paper could differ in the last
// bit.
Derived derive(float sr, double bpm, float L)
{
    Derived d;
    d.sampleRateInt = static_cast<int>(sr);
    // The reciprocal is rounded once here, and the products below build on that rounded value.
    const float i = 1.0f / sr;
    d.invSampleRate = i;
    d.twoInvSampleRate = 2.0f * i;
    d.twoPiInvSampleRate = 6.2831855f * i;
    d.piInvSampleRate = 3.1415927f * i;
    d.time1024 = 1024.0f * i;
    d.tickTime = L * i;
    // The factor is the reciprocal of 44100, so the result is 1 at that rate and about 1.088 at
    // 48000.
    d.rateFactor = 2.2675737e-5f * sr;
    d.samplesPerMs = 0.001f * sr;
    d.ticksPerMs = d.samplesPerMs * (1.0f / L);
    // The tempo is turned into beats per second first: 120 BPM gives 2, and 44100 / 2 = 22050
    // samples per beat.
    d.samplesPerBeatD = static_cast<double>(sr) / (bpm * 0.016666666666666666);
    d.samplesPerBeat = static_cast<float>(d.samplesPerBeatD);
    d.ticksPerBeatD = d.samplesPerBeatD / static_cast<double>(L);
    // Starts from the rounded float and not from the double above, so it need not equal
    // ticksPerBeatD cut to float. With L = 200 it is 0.005 * 22050 = 110.25.
    d.ticksPerBeat = (1.0f / L) * d.samplesPerBeat;
    // 1024 is a power of two and scales without rounding, so this gives the same float as time1024
    // despite the different route.
    d.time1024Copy = 1024.0f / sr;
    // Multiplies by 1 / (2 pi) in double and rounds once at the end.
    d.sampleRateOver2Pi = static_cast<float>(static_cast<double>(sr) * 0.15915494309644432);
    return d;
}

Derived read(const KxSystemInfo& s)
{
    // Filled by position: two floats swapped here would still compile and would show only as
    // failed comparisons.
    return {s.sampleRateInt,   s.invSampleRate, s.twoInvSampleRate, s.twoPiInvSampleRate,
            s.piInvSampleRate, s.time1024,      s.tickTime,         s.rateFactor,
            s.samplesPerMs,    s.ticksPerMs,    s.samplesPerBeatD,  s.samplesPerBeat,
            s.ticksPerBeatD,   s.ticksPerBeat,  s.time1024Copy,     s.sampleRateOver2Pi};
}

void expectSame(const Derived& got, const Derived& want)
{
    // Bitwise: every field must be the exact float or double of its formula.
    EXPECT_EQ(got.sampleRateInt, want.sampleRateInt);
    // EXPECT_EQ allows no rounding distance, unlike EXPECT_FLOAT_EQ, which accepts up to 4 units
    // in the last place.
    EXPECT_EQ(got.invSampleRate, want.invSampleRate);
    EXPECT_EQ(got.twoInvSampleRate, want.twoInvSampleRate);
    EXPECT_EQ(got.twoPiInvSampleRate, want.twoPiInvSampleRate);
    EXPECT_EQ(got.piInvSampleRate, want.piInvSampleRate);
    EXPECT_EQ(got.time1024, want.time1024);
    EXPECT_EQ(got.tickTime, want.tickTime);
    EXPECT_EQ(got.rateFactor, want.rateFactor);
    EXPECT_EQ(got.samplesPerMs, want.samplesPerMs);
    EXPECT_EQ(got.ticksPerMs, want.ticksPerMs);
    EXPECT_EQ(got.samplesPerBeatD, want.samplesPerBeatD);
    EXPECT_EQ(got.samplesPerBeat, want.samplesPerBeat);
    EXPECT_EQ(got.ticksPerBeatD, want.ticksPerBeatD);
    EXPECT_EQ(got.ticksPerBeat, want.ticksPerBeat);
    EXPECT_EQ(got.time1024Copy, want.time1024Copy);
    EXPECT_EQ(got.sampleRateOver2Pi, want.sampleRateOver2Pi);
}

TEST(KxSystemInfo, StartsAt44100HzAnd120BpmWithTheStatedValues)
{
    KxMemoryManager memory;
    KxBPMChangeManager listeners;
    // Read before the construction, so the object's stamp cannot be earlier than this.
    const std::time_t before = std::time(nullptr);
    KxSystemInfo s(1, &memory, &listeners, nullptr);

    // The clock value is cut to 32 bits before the comparison, so that both sides stay in the same
    // range.
    EXPECT_GE(static_cast<std::time_t>(s.timeStamp), static_cast<std::time_t>(static_cast<std::uint32_t>(before)));
    EXPECT_EQ(s.bpm, 120.0);
    EXPECT_EQ(s.samplesPerBeat, 22050.0f);
    EXPECT_EQ(s.samplesPerBeatD, 22050.0);
    EXPECT_EQ(s.tickLength, 200.0f);
    EXPECT_EQ(s.tickLengthInt, 200);
    EXPECT_EQ(s.tickCounter, 0);
    EXPECT_EQ(s.tickRecip, 0.005f);
    EXPECT_EQ(s.sampleRate, 44100.0f);
    EXPECT_EQ(s.sampleRateInt, 44100);
    EXPECT_EQ(s.blockSize, 1024);
    EXPECT_EQ(s.numVoices, 1.0f);
    EXPECT_EQ(s.songPosition, 0.0f);
    EXPECT_EQ(s.songPositionD, 0.0);
    // 22050 samples per beat divided by ticks of 200 samples.
    EXPECT_EQ(s.ticksPerBeat, 110.25f);
    EXPECT_EQ(s.ticksPerBeatD, 110.25);
    EXPECT_EQ(s.heldCount, 1);
    EXPECT_EQ(s.firstNote, 0.0f);
    EXPECT_EQ(s.activeVoices, 0.0f);
    EXPECT_EQ(s.tickFlag, 1.0f);
    EXPECT_EQ(s.programNumber, 0.0f);
    EXPECT_EQ(s.transportRunning, 0.0f);
    EXPECT_EQ(s.pitchBend, 0.0f);
    EXPECT_EQ(s.rateFactor, 1.0f);
    EXPECT_FLOAT_EQ(s.samplesPerMs, 44.1f);
    EXPECT_EQ(s.time1024Copy, 1024.0f / 44100.0f);
    EXPECT_FLOAT_EQ(s.time1024Copy, 0.023219954f);
    EXPECT_EQ(s.lastNote, 0.0f);
    EXPECT_EQ(s.lastFrequency, 0.0f);
    EXPECT_EQ(s.lastVelocity, 0.0f);
    EXPECT_EQ(s.retriggerCount, 0.0f);
    EXPECT_EQ(s.lastControllerValue, 0.0f);
    EXPECT_EQ(s.memoryManager, &memory);
    EXPECT_EQ(s.bpmChangeManager, &listeners);
    EXPECT_EQ(s.undoManager, nullptr);
    EXPECT_EQ(s.owner, nullptr);
    EXPECT_EQ(s.randomLow, 0.0f);
    EXPECT_EQ(s.randomHigh, 1.0f);
    EXPECT_EQ(s.countWrap, -100.0f);
    EXPECT_TRUE(s.initModules.empty());
    EXPECT_FALSE(s.redrawRequest.load());
    EXPECT_FALSE(s.sampleLoadFailed);
    EXPECT_EQ(s.chordAnalyse.root, 12);
    EXPECT_EQ(s.chordAnalyse.chord, 11);
    for (float c : s.controllers)
        EXPECT_EQ(c, 0.0f);
    // The constructor must give the same constants as a later derivation from the same rate, tempo
    // and tick length.
    expectSame(read(s), derive(44100.0f, 120.0, 200.0f));
}

class KxSystemInfoVoices : public ::testing::TestWithParam<int> {};

// The managers are passed as null here and in the tests below, so construction and the setters
// have to work without them.
TEST_P(KxSystemInfoVoices, VoiceArraysHoldOneZeroedEntryPerVoiceSixteenByteAligned)
{
    const int n = GetParam();
    KxSystemInfo s(n, nullptr, nullptr, nullptr);
    EXPECT_EQ(s.numVoices, static_cast<float>(n));
    ASSERT_EQ(s.voiceOrder.size(), static_cast<std::size_t>(n));
    for (float* a : {s.voiceBufferA, s.voiceBufferB, s.voiceNote, s.voiceFrequency, s.voiceVelocity}) {
        ASSERT_NE(a, nullptr);
        // Aligned SSE loads and stores fault on an address that is not a multiple of 16.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 16, 0u);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(a[i], 0.0f);
        a[n - 1] = 1.0f; // the last entry is inside the block (ASan checks)
    }
    for (int v : s.voiceOrder)
        EXPECT_EQ(v, 0);
}

INSTANTIATE_TEST_SUITE_P(Counts, KxSystemInfoVoices, ::testing::Values(1, 4, 16));

class KxSystemInfoRates : public ::testing::TestWithParam<float> {};

TEST_P(KxSystemInfoRates, EveryAcceptedRateDerivesEachConstantInItsStatedPrecision)
{
    const float rate = GetParam();
    KxSystemInfo s(1, nullptr, nullptr, nullptr);
    ASSERT_TRUE(s.setSampleRate(rate));
    EXPECT_EQ(s.sampleRate, rate);
    expectSame(read(s), derive(rate, 120.0, 200.0f));

    // The plug-in object's tick of 64 samples, re-derived.
    s.tickLength = 64.0f;
    // The three forms of the tick length are set together, with 0.015625 = 1 / 64. Nothing follows
    // from them until deriveRateConstants runs.
    s.tickLengthInt = 64;
    s.tickRecip = 0.015625f;
    ASSERT_TRUE(s.deriveRateConstants());
    expectSame(read(s), derive(rate, 120.0, 64.0f));
}

INSTANTIATE_TEST_SUITE_P(AcceptedRates, KxSystemInfoRates,
                         ::testing::Values(11050.0f, 22050.0f, 32000.0f, 44100.0f, 48000.0f, 88200.0f,
                                           96000.0f, 176400.0f, 192000.0f, 196000.0f, 12345.678f));

TEST(KxSystemInfo, TickOf64At44100GivesTheStatedTickConstants)
{
    KxSystemInfo s(1, nullptr, nullptr, nullptr);
    s.tickLength = 64.0f;
    s.tickLengthInt = 64;
    // tickRecip still holds 0.005 from the 200-sample tick when this is called. The result must
    // come from the new length, 22050 / 64 = 344.53125; the old reciprocal would give 110.25
    // again.
    ASSERT_TRUE(s.deriveRateConstants());
    EXPECT_EQ(s.ticksPerBeat, 344.53125f);
    EXPECT_EQ(s.ticksPerBeatD, 344.53125);
    EXPECT_EQ(s.tickTime, 64.0f * (1.0f / 44100.0f));
}

class KxSystemInfoRefusedRates : public ::testing::TestWithParam<float> {};

TEST_P(KxSystemInfoRefusedRates, ARateOutsideTheRangeLeavesEveryFieldUnchanged)
{
    KxSystemInfo s(1, nullptr, nullptr, nullptr);
    // A rate other than the starting one is adopted first, so a refusal that fell back to 44100
    // would be noticed too.
    ASSERT_TRUE(s.setSampleRate(48000.0f));
    const Derived before = read(s);

    EXPECT_FALSE(s.setSampleRate(GetParam()));
    EXPECT_EQ(s.sampleRate, 48000.0f);
    expectSame(read(s), before);

    // Written directly, an out-of-range rate is not derived from either.
    s.sampleRate = GetParam();
    // The range is tested again here and not only in the setter. The bad rate stays in sampleRate,
    // while the derived fields keep their 48000 values.
    EXPECT_FALSE(s.deriveRateConstants());
    expectSame(read(s), before);
}

// Both limits, 11050 and 196000, are themselves accepted. The nearest floats outside them, about
// 11049.999 and 196000.016, are already refused. NaN fails every ordered comparison, so the range
// test has to be one that NaN cannot slip through.
INSTANTIATE_TEST_SUITE_P(RefusedRates, KxSystemInfoRefusedRates,
                         ::testing::Values(std::nextafter(11050.0f, 0.0f), 11049.0f,
                                           std::nextafter(196000.0f, 1e9f), 196001.0f, 0.0f, -44100.0f,
                                           std::numeric_limits<float>::quiet_NaN(),
                                           std::numeric_limits<float>::infinity()));

struct TempoCase {
    double tempo;
    float rate;
};

class KxSystemInfoTempo : public ::testing::TestWithParam<TempoCase> {};

// The expected values are written out here and not taken from derive, because the tempo path
// groups its arithmetic differently and may differ from the rate path in the last bit.
TEST_P(KxSystemInfoTempo, AnAdoptedTempoRecomputesTheTempoConstants)
{
    const TempoCase c = GetParam();
    KxSystemInfo s(1, nullptr, nullptr, nullptr);
    ASSERT_TRUE(s.setSampleRate(c.rate));
    // Taken after the rate is set and before the tempo, so it shows which constants a tempo change
    // must leave alone.
    const Derived rateOnly = read(s);
    ASSERT_TRUE(s.setTempo(c.tempo));
    EXPECT_EQ(s.bpm, c.tempo);

    // The tempo path forms samples per beat as rate x 60 / tempo.
    const double spbD = static_cast<double>(c.rate) * 60.0 / c.tempo;
    // For 45 BPM at 48000 this is 48000 * 60 / 45 = 64000 samples, or 320 ticks of 200.
    EXPECT_EQ(s.samplesPerBeatD, spbD);
    EXPECT_EQ(s.samplesPerBeat, static_cast<float>(spbD));
    EXPECT_EQ(s.ticksPerBeatD, spbD / 200.0);
    EXPECT_EQ(s.ticksPerBeat, (1.0f / 200.0f) * static_cast<float>(spbD));
    EXPECT_EQ(s.samplesPerMs, 0.001f * c.rate);
    EXPECT_EQ(s.ticksPerMs, (0.001f * c.rate) * (1.0f / 200.0f));
    EXPECT_EQ(s.time1024Copy, 1024.0f / c.rate);
    EXPECT_EQ(s.sampleRateOver2Pi, static_cast<float>(static_cast<double>(c.rate) * 0.15915494309644432));
    // Rate-only constants stay.
    EXPECT_EQ(s.invSampleRate, rateOnly.invSampleRate);
    EXPECT_EQ(s.rateFactor, rateOnly.rateFactor);
    EXPECT_EQ(s.tickTime, rateOnly.tickTime);
}

// 499.99 lies just under the limit, as 500 is refused by the suite for ignored tempos.
INSTANTIATE_TEST_SUITE_P(Tempos, KxSystemInfoTempo,
                         ::testing::Values(TempoCase{60.0, 44100.0f}, TempoCase{45.0, 48000.0f},
                                           TempoCase{90.0, 44100.0f}, TempoCase{140.5, 96000.0f},
                                           TempoCase{174.0, 11050.0f}, TempoCase{499.99, 196000.0f}));

TEST(KxSystemInfo, SixtyBpmAt44100GivesOneSecondPerBeat)
{
    KxSystemInfo s(1, nullptr, nullptr, nullptr);
    ASSERT_TRUE(s.setTempo(60.0));
    EXPECT_EQ(s.samplesPerBeatD, 44100.0);
    EXPECT_EQ(s.samplesPerBeat, 44100.0f);
    // 44100 samples divided by 200 per tick.
    EXPECT_EQ(s.ticksPerBeatD, 220.5);
}

class KxSystemInfoIgnoredTempo : public ::testing::TestWithParam<double> {};

TEST_P(KxSystemInfoIgnoredTempo, ATempoThatIsNotUsableKeepsThePreviousOne)
{
    KxSystemInfo s(1, nullptr, nullptr, nullptr);
    ASSERT_TRUE(s.setTempo(100.0));
    const Derived before = read(s);
    // False means that nothing was adopted, not that the tempo is bad: 100 is in the list because
    // it is already in force. Zero, negative values, 500 and above, NaN and the infinities are
    // ignored as well.
    EXPECT_FALSE(s.setTempo(GetParam()));
    EXPECT_EQ(s.bpm, 100.0);
    expectSame(read(s), before);
}

INSTANTIATE_TEST_SUITE_P(IgnoredTempos, KxSystemInfoIgnoredTempo,
                         ::testing::Values(0.0, -0.0, -120.0, 500.0, 1000.0, 100.0,
                                           std::numeric_limits<double>::quiet_NaN(),
                                           std::numeric_limits<double>::infinity(),
                                           -std::numeric_limits<double>::infinity(),
                                           std::numeric_limits<double>::denorm_min() * -1.0));

TEST(KxSystemInfo, SemitoneTableHoldsPowersOfTheTwelfthRootOfTwo)
{
    KxSystemInfo s(1, nullptr, nullptr, nullptr);
    // Entry 128 stands for no shift and each index is one semitone, so 140 is an octave up and 116
    // an octave down.
    EXPECT_EQ(s.semitoneTable[128].ratio, 1.0f);
    EXPECT_FLOAT_EQ(s.semitoneTable[140].ratio, 2.0f);
    EXPECT_FLOAT_EQ(s.semitoneTable[116].ratio, 0.5f);
    EXPECT_FLOAT_EQ(s.semitoneTable[256].ratio, std::pow(2.0f, 128.0f / 12.0f));
    EXPECT_FLOAT_EQ(s.semitoneTable[0].ratio, std::pow(2.0f, -128.0f / 12.0f));
    // Stops at 255 because the difference check reads the following entry, and 256 is the highest
    // one used here.
    for (int k = 0; k < 256; ++k) {
        const int j = k - 128;
        // Downward steps use their own base, 2^(-1/12), raised to the distance from 128. The
        // reciprocal of the upward ratio could round to another float.
        const double base = j >= 0 ? 1.0594630943592953 : 0.9438743126816934;
        EXPECT_EQ(s.semitoneTable[k].ratio, static_cast<float>(std::pow(base, std::abs(j)))) << k;
        // The stored step to the next entry lets a fractional shift be interpolated as ratio +
        // fraction * difference.
        EXPECT_EQ(s.semitoneTable[k].difference, s.semitoneTable[k + 1].ratio - s.semitoneTable[k].ratio) << k;
    }
}

TEST(KxSystemInfo, NoteTableIsBuiltPairwiseInSinglePrecision)
{
    KxSystemInfo s(1, nullptr, nullptr, nullptr);
    EXPECT_EQ(s.noteTable[0].frequency, 1.021975f);
    // The index is the note number plus 36. This entry is reached by 52 float steps of two
    // semitones and one of a single semitone, and their rounding leaves it slightly above 440.
    EXPECT_NEAR(s.noteTable[105].frequency, 440.0023f, 0.0005f); // note 69
    EXPECT_NEAR(s.noteTable[93].frequency, 220.0f, 0.01f);
    EXPECT_NEAR(s.noteTable[117].frequency, 880.0f, 0.01f);

    // Repeats the running product in float. Computing each entry with pow would be closer to the
    // true pitch but would not match these values.
    float a = 1.021975f;
    // Each pass covers two notes: the even entry is the running value, the odd one lies a semitone
    // above it, and the value then moves up two semitones.
    for (int m = 0; 2 * m + 1 < KxSystemInfo::kNoteTableSize; ++m) {
        ASSERT_EQ(s.noteTable[2 * m].frequency, a) << m;
        EXPECT_EQ(s.noteTable[2 * m].difference, a * 0.059463143f) << m;
        EXPECT_EQ(s.noteTable[2 * m + 1].frequency, a * 1.0594631f) << m;
        // An odd entry takes its difference from the even value before it, 0.06299901 being
        // 1.1224622 - 1.0594631. The closing entry has no following pair and is checked separately
        // below.
        if (2 * m + 2 < KxSystemInfo::kNoteTableSize) {
            EXPECT_EQ(s.noteTable[2 * m + 1].difference, a * 0.06299901f) << m;
            a = a * 1.1224622f;
        }
    }
    const KxNoteEntry& last = s.noteTable[193];
    // Here the step is the entry's own frequency times the semitone ratio less one, so a note
    // above it can still be interpolated.
    EXPECT_EQ(last.difference, last.frequency * 0.059463143f);
    // A fractional note interpolates with the entry's difference.
    const float note = 69.5f;
    // 69.5 + 36 = 105.5, which gives entry 105 and a fraction of 0.5. The straight line yields
    // about 453.08 against a true pitch of about 452.89, hence the wide tolerance below.
    const int k = static_cast<int>(note + 36.0f);
    const float f = s.noteTable[k].frequency + (note + 36.0f - k) * s.noteTable[k].difference;
    EXPECT_EQ(f, s.noteTable[105].frequency + 0.5f * s.noteTable[105].difference);
    EXPECT_NEAR(f, 440.0f * std::pow(2.0f, 0.5f / 12.0f), 0.5f);
}

TEST(KxSystemInfo, InstanceNumbersCountUpAndAreNeverReused)
{
    unsigned first;
    {
        // This object is destroyed before the next one is built, yet its number must not be given
        // out again.
        KxSystemInfo a(1, nullptr, nullptr, nullptr);
        first = a.instanceNumber;
    }
    KxSystemInfo b(1, nullptr, nullptr, nullptr);
    KxSystemInfo c(1, nullptr, nullptr, nullptr);
    // Exact only while nothing else in the process constructs a KxSystemInfo in between, since the
    // numbers come from one shared count.
    EXPECT_EQ(b.instanceNumber, first + 1);
    EXPECT_EQ(c.instanceNumber, first + 2);
}

TEST(KxSystemInfo, InitModulesKeepDuplicatesAndRemoveOneAtATime)
{
    KxSystemInfo s(1, nullptr, nullptr, nullptr);
    // These addresses point at no object. Adding, removing and destroying the list may therefore
    // compare the pointers but must not follow them.
    auto* m1 = reinterpret_cast<KxInitInterface*>(0x10);
    auto* m2 = reinterpret_cast<KxInitInterface*>(0x20);
    s.addInitModule(m1);
    s.addInitModule(m2);
    s.addInitModule(m1);
    ASSERT_EQ(s.initModules.size(), 3u);
    // The first match goes and the order is kept: m1, m2, m1 becomes m2, m1.
    s.removeInitModule(m1);
    ASSERT_EQ(s.initModules.size(), 2u);
    EXPECT_EQ(s.initModules[0], m2);
    EXPECT_EQ(s.initModules[1], m1);
    // Removing a module that was not added is ignored.
    s.removeInitModule(reinterpret_cast<KxInitInterface*>(0x30));
    EXPECT_EQ(s.initModules.size(), 2u);
}

} // namespace
