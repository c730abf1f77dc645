/*
 * Checks what one setParameter call sets off. The raw value is stored under its identifier, a
 * derived value is worked out and sent to the engine of the parameter's lane, and the lane's
 * modulation slots publish the value of the destination they point at. The fixture replaces the
 * engines by recording spies, so a test sees index, value and number of the calls. The tests write
 * switches, slot fields and note patterns directly into the client and then call setParameter,
 * because that call is what makes the client read them again.
 */
#include "KxUniClientFixture.h"

#include "KxEffect.h"
#include "KxParameterTable.h"
#include "KxSystemInfo.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
using kxtest::UniClientTest;

// Stands in for a lane's engine and records what the parameter entry hands it.
class SpyEngine : public KxEffect
{
public:
    explicit SpyEngine(KxSystemInfo& info) : KxEffect(0, 8, info, nullptr) {}
    void setParameter(unsigned index, float value) override
    {
        // The call is noted first and then passed on to the base class, so the spy still behaves
        // as an ordinary KxEffect.
        calls.push_back({index, value});
        KxEffect::setParameter(index, value);
    }
    struct Call
    {
        unsigned index;
        float value;
    };
    std::vector<Call> calls;
};

constexpr std::size_t kLanes = KxLaneTable::kLaneCount;

// Puts a spy in place of each lane engine and of the tape engine. The client only borrows them
// through raw pointers; the fixture owns them.
class UniClientEntryTest : public UniClientTest
{
protected:
    void SetUp() override
    {
        // The base class has to run first, because the spies are built on the client's systemInfo.
        UniClientTest::SetUp();
        for (std::size_t i = 0; i < kLanes; ++i) {
            spies.push_back(std::make_unique<SpyEngine>(client->systemInfo));
            // Stutter, whose entry is null after construction, gets a spy as well, so a call sent
            // to that lane by mistake would be counted. The vector may grow while the loop runs,
            // but it moves only the owning pointers, so the addresses handed to the client stay
            // valid.
            client->laneEngines[i] = spies.back().get();
        }
        tape = std::make_unique<SpyEngine>(client->systemInfo);
        client->tapeEngine = tape.get();
    }
    // The spies refer to the client's systemInfo and are therefore released before the base class
    // cleans up. From then on the client's engine pointers lead to freed objects, so no parameter
    // may be sent after this point.
    void TearDown() override
    {
        spies.clear();
        tape.reset();
        UniClientTest::TearDown();
    }
    SpyEngine& spy(KxLane lane) { return *spies[static_cast<std::size_t>(lane)]; }
    // Adds up the calls of the tape and of all lanes, so a comparison with the expected number
    // also finds calls that went to the wrong engine.
    std::size_t callCount() const
    {
        std::size_t n = tape->calls.size();
        for (const auto& s : spies)
            n += s->calls.size();
        return n;
    }
    // Every bound float of the plug-in, bit for bit.
    std::vector<std::uint32_t> boundFloats()
    {
        std::vector<std::uint32_t> bits;
        // Records bound to an object have no float and are left out. Comparing bits rather than
        // floats matters because a NaN is unequal even to itself and 0.0 equals -0.0.
        for (KxParameterObject* r : client->parameters.allParameters)
            if (r->value) {
                std::uint32_t b;
                std::memcpy(&b, r->value, sizeof b);
                bits.push_back(b);
            }
        return bits;
    }

    std::vector<std::unique_ptr<SpyEngine>> spies;
    std::unique_ptr<SpyEngine> tape;
};

// One expected engine call, either to the tape spy or to the spy of the lane named in the case.
struct Sent
{
    bool toTape;
    unsigned index;
    float value;
};

struct SoundCase
{
    int id;
    float v;
    KxLane lane;
    std::vector<Sent> sent;
};

const SoundCase kSoundCases[] = {
    // X-Loop: the size knob covers 0 to 0.6 of the looper's size.
    {2, 0.5f, KxLane::XLoop, {{false, 0, 0.3f}}},
    {2, 1.0f, KxLane::XLoop, {{false, 0, 0.6f}}},
    {3, 0.25f, KxLane::XLoop, {{false, 1, 0.25f}}},
    {4, 0.75f, KxLane::XLoop, {{false, 2, 0.75f}}},
    {5, 0.125f, KxLane::XLoop, {{false, 3, 0.125f}}},
    {6, 0.5f, KxLane::XLoop, {}},
    // Loop: cross-fade and direction swap places.
    {7, 0.4f, KxLane::Loop, {{false, 0, 0.4f}}},
    {8, 0.3f, KxLane::Loop, {{false, 2, 0.3f}}},
    {9, 0.2f, KxLane::Loop, {{false, 1, 0.2f}}},
    {10, 0.7f, KxLane::Loop, {{false, 3, 0.7f}}},
    {11, 0.5f, KxLane::Loop, {}},
    {12, 0.1f, KxLane::Scratch, {{false, 0, 0.1f}}},
    {13, 0.2f, KxLane::Scratch, {{false, 1, 0.2f}}},
    {14, 0.3f, KxLane::Scratch, {{false, 2, 0.3f}}},
    {15, 0.4f, KxLane::Scratch, {{false, 3, 0.4f}}},
    {16, 0.6f, KxLane::Scratch, {{false, 4, 0.6f}}},
    {17, 0.5f, KxLane::Scratch, {}},
    // Reverse: the size never reaches 1; the cross-fade covers 0.081 to 0.981.
    {18, 1.0f, KxLane::Reverse, {{false, 0, 0.999f}}},
    {18, 0.0005f, KxLane::Reverse, {{false, 0, 0.0f}}},
    {18, 0.5f, KxLane::Reverse, {{false, 0, 0.499f}}},
    {19, 0.0f, KxLane::Reverse, {{false, 1, 0.081f}}},
    {19, 1.0f, KxLane::Reverse, {{false, 1, 0.981f}}},
    {20, 0.6f, KxLane::Reverse, {{false, 2, 0.6f}}},
    {21, 0.5f, KxLane::Reverse, {}},
    // Stretch with the snap switch off sends the raw speed.
    {22, 0.4875f, KxLane::Stretch, {{false, 0, 0.4875f}}},
    {23, 0.2f, KxLane::Stretch, {{false, 1, 0.2f}}},
    {24, 0.3f, KxLane::Stretch, {{false, 2, 0.3f}}},
    {25, 0.5f, KxLane::Stretch, {}},
    // Vinyl: both engines hear speed and slope, only the wobble hears the size.
    {26, 0.5f, KxLane::Vinyl, {{false, 0, 0.375f}, {true, 0, 0.375f}}},
    {27, 0.5f, KxLane::Vinyl, {{false, 1, 0.25f}}},
    {28, 0.3f, KxLane::Vinyl, {{false, 2, 0.3f}, {true, 1, 0.3f}}},
    {29, 0.5f, KxLane::Vinyl, {}},
    // Tonal-Delay: delay time 0.194 .. 0.759, feedback (0.5 .. 1)^0.8; the level stays here.
    {30, 0.0f, KxLane::Tonal, {{false, 0, 0.194f}}},
    {30, 1.0f, KxLane::Tonal, {{false, 0, 0.759f}}},
    {31, 0.0f, KxLane::Tonal, {{false, 1, 0.57434918f}}},
    {31, 1.0f, KxLane::Tonal, {{false, 1, 1.0f}}},
    {32, 0.4f, KxLane::Tonal, {{false, 2, 0.4f}}},
    {33, 0.6f, KxLane::Tonal, {{false, 3, 0.6f}}},
    {34, 0.5f, KxLane::Tonal, {}},
    {35, 0.5f, KxLane::Tonal, {}},
    {36, 0.5f, KxLane::Stutter, {}},
    {37, 0.5f, KxLane::Stutter, {}},
    {38, 0.5f, KxLane::Stutter, {}},
    {39, 0.5f, KxLane::Stutter, {}},
    // Crush: the distortion is cut to multiples of 0.00001.
    {40, 0.5f, KxLane::Crush, {{false, 0, 0.375f}}},
    {41, 0.5f, KxLane::Crush, {{false, 1, 0.5f}}},
    {42, 0.123456f, KxLane::Crush, {{false, 2, 0.12345f}}},
    {43, 0.5f, KxLane::Crush, {}},
    // Filter: only the resonance reaches the filter; the rest feeds the envelope.
    {44, 0.5f, KxLane::Filter, {}},
    {45, 0.5f, KxLane::Filter, {{false, 1, 0.5f}}},
    {46, 0.5f, KxLane::Filter, {}},
    {47, 0.5f, KxLane::Filter, {}},
    {48, 0.5f, KxLane::Filter, {}},
    {49, 0.5f, KxLane::Filter, {}},
    // Phaser: the identifiers do not follow the effect's order.
    {50, 0.1f, KxLane::Phaser, {{false, 0, 0.1f}}},
    {51, 0.2f, KxLane::Phaser, {{false, 3, 0.2f}}},
    {52, 0.3f, KxLane::Phaser, {{false, 2, 0.3f}}},
    {53, 0.4f, KxLane::Phaser, {{false, 1, 0.4f}}},
    {54, 0.6f, KxLane::Phaser, {{false, 4, 0.6f}}},
    {55, 0.5f, KxLane::Phaser, {}},
    {56, 0.5f, KxLane::Chorus, {{false, 0, 0.3f}}},
    {57, 0.5f, KxLane::Chorus, {{false, 1, 0.25f}}},
    {58, 0.3f, KxLane::Chorus, {{false, 2, 0.3f}}},
    {59, 0.7f, KxLane::Chorus, {{false, 3, 0.7f}}},
    {60, 0.5f, KxLane::Chorus, {}},
    // Delay: 28 steps, sent inverted; k/27 lands on step k.
    {61, 0.0f, KxLane::Delay, {{false, 0, 1.0f}}},
    {61, 1.0f, KxLane::Delay, {{false, 0, 1.0f - 0.999999f}}},
    {61, 1.0f / 27.0f, KxLane::Delay, {{false, 0, 1.0f - 0.037037f}}},
    {61, 13.0f / 27.0f, KxLane::Delay, {{false, 0, 1.0f - 13.0f * 0.037037f}}},
    {62, 0.2f, KxLane::Delay, {{false, 2, 0.2f}}},
    {63, 0.3f, KxLane::Delay, {{false, 1, 0.3f}}},
    {64, 0.4f, KxLane::Delay, {{false, 3, 0.4f}}},
    {65, 0.5f, KxLane::Delay, {}},
    {66, 0.5f, KxLane::Delay, {}},
    // Reverb: damping inverted; strength is never sent.
    {67, 0.4f, KxLane::Reverb, {{false, 0, 0.4f}}},
    {68, 0.0f, KxLane::Reverb, {{false, 2, 1.0f}}},
    {68, 1.0f, KxLane::Reverb, {{false, 2, 0.0f}}},
    {69, 0.3f, KxLane::Reverb, {{false, 3, 0.3f}}},
    {70, 0.2f, KxLane::Reverb, {{false, 4, 0.2f}}},
    {71, 0.5f, KxLane::Reverb, {}},
    {72, 0.5f, KxLane::Reverb, {}},
};

TEST_F(UniClientEntryTest, EachSoundParameterReachesItsEngineWithItsDerivedValueOnly)
{
    for (const SoundCase& c : kSoundCases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id << " value " << c.v);
        // The client and its spies live through the whole table, so earlier calls have to be
        // dropped before each case.
        for (auto& s : spies)
            s->calls.clear();
        tape->calls.clear();
        client->setParameter(c.id, c.v);
        EXPECT_EQ(raw(c.id), c.v);
        std::size_t main = 0, second = 0;
        for (const Sent& s : c.sent) {
            const auto& calls = s.toTape ? tape->calls : spy(c.lane).calls;
            // Each engine has its own counter, so the order is checked within one engine but not
            // between lane and tape. Identifier 26 expects one call in each, and both are looked
            // up at position 0.
            const std::size_t n = s.toTape ? second++ : main++;
            // Ends the test before the next lines would read past the recorded calls.
            ASSERT_LT(n, calls.size());
            EXPECT_EQ(calls[n].index, s.index);
            EXPECT_FLOAT_EQ(calls[n].value, s.value);
        }
        // The lists above only prove that the expected calls came. The total over all spies proves
        // that nothing else was sent, neither twice nor to another lane.
        EXPECT_EQ(callCount(), c.sent.size());
    }
}

TEST_F(UniClientEntryTest, SingleCaseBoundariesAreExactInSinglePrecision)
{
    // 999.99994 is the float just below 1000: a full knob gives 999 thousandths, never 1.
    client->setParameter(18, 1.0f);
    // Compared exactly, because the looked-for property is that a full knob stays below 1; a
    // tolerance could hide a result of exactly 1.
    EXPECT_EQ(spy(KxLane::Reverse).calls.back().value, 999.0f * 0.001f);
    EXPECT_LT(spy(KxLane::Reverse).calls.back().value, 1.0f);
    client->setParameter(61, 1.0f);
    EXPECT_EQ(client->delayTimeMapped, 0.999999f);
    // k / 27 cannot be represented exactly for most k and may fall slightly short of its step.
    // Plain cutting off could then land on k - 1, so each of the 28 positions is tried. The last
    // gives 27 * 0.037037 = 0.999999, not 1.
    for (int k = 0; k <= 27; ++k) {
        client->setParameter(61, static_cast<float>(k) / 27.0f);
        EXPECT_EQ(client->delayTimeMapped, static_cast<float>(k) * 0.037037f) << k;
    }
    client->setParameter(42, 0.123456f);
    EXPECT_EQ(client->crushDistortQuantised, 12345.0f * 0.00001f);
    client->setParameter(34, 0.0f);
    // The level never falls silent: the knob at 0 still leaves a gain of 1/8, and 20 *
    // log10(0.125) is the -18.0618 dB expected below.
    EXPECT_EQ(client->tonalLevelGain, 0.125f);
    client->setParameter(34, 1.0f);
    EXPECT_EQ(client->tonalLevelGain, 1.0f);
    EXPECT_NEAR(client->tonalLevelDb, 0.0f, 1e-6f);
    client->setParameter(34, 0.0f);
    EXPECT_NEAR(client->tonalLevelDb, -18.0618f, 1e-3f);
}

// The cases put the turning point at nine tenths of an eighth. 0.4875 is 3.9 eighths and goes up
// to 4, giving 0.5; 0.4874 is 3.8992 eighths and falls to 3, giving 0.375. 0.9 is 7.2 eighths and
// gives 0.875.
TEST_F(UniClientEntryTest, StretchSnapLeansTowardTheNextEighth)
{
    const struct
    {
        float v;
        float snapped;
    } cases[] = {{0.4875f, 0.5f}, {0.4874f, 0.375f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {0.9f, 0.875f}};
    for (const auto& c : cases) {
        client->stretchSnap.stateF = 0.0f;
        client->setParameter(22, c.v);
        // The snapped speed is worked out even with the switch off; the switch only decides which
        // of the two speeds the engine hears.
        EXPECT_EQ(client->stretchSpeedSnapped, c.snapped) << c.v;
        EXPECT_EQ(spy(KxLane::Stretch).calls.back().value, c.v);
        client->stretchSnap.stateF = 1.0f;
        client->setParameter(22, c.v);
        EXPECT_EQ(spy(KxLane::Stretch).calls.back().value, c.snapped);
    }
}

TEST_F(UniClientEntryTest, StutterRateAttackAndDecayFollowTheirTables)
{
    const struct
    {
        float v;
        float repeats;
        float norm;
    } cases[] = {{0.0f, 2.0f, 0.0f}, {1.0f / 6.0f, 3.0f, 1.0f / 6.0f}, {0.5f, 6.0f, 0.5f}, {1.0f, 16.0f, 1.0f}};
    for (const auto& c : cases) {
        client->setParameter(36, c.v);
        EXPECT_EQ(client->stutterRepeatsPerBeat, c.repeats) << c.v;
        EXPECT_FLOAT_EQ(client->stutterTempoNorm, c.norm) << c.v;
        // One repeat per (samples per beat / repeats) samples, counted in 64-sample ticks.
        EXPECT_FLOAT_EQ(client->stutterRepeatsPerTick, c.repeats * 64.0f / 22050.0f) << c.v;
    }
    // The decay keeps at least 24 ms with the knob at 0, while the attack goes down to 0. An
    // attack of 240 ms gives 0.5 of the range, so its full length is 480 ms.
    client->setParameter(38, 0.0f);
    EXPECT_EQ(client->stutterDecayMs, 24.0f);
    client->setParameter(38, 1.0f);
    EXPECT_EQ(client->stutterDecayMs, 480.0f);
    EXPECT_EQ(client->stutterDecayNorm, 1.0f);
    client->setParameter(37, 0.0f);
    EXPECT_EQ(client->stutterAttackMs, 0.0f);
    client->setParameter(37, 0.5f);
    EXPECT_EQ(client->stutterAttackMs, 240.0f);
    EXPECT_EQ(client->stutterAttackNorm, 0.5f);
}

TEST_F(UniClientEntryTest, FilterEnvelopeTimesComeFromTheirCornerAndBeatTables)
{
    const float pi = 3.14159265f;
    const struct
    {
        float v;
        float hz;
    } attacks[] = {{0.0f, 256.0f}, {0.5f, 32.0f}, {1.0f, 0.6f}};
    for (const auto& a : attacks) {
        client->setParameter(47, a.v);
        // The milliseconds follow the square of the knob, while the coefficient comes from the
        // corner frequency. For 0.5 that is 125 ms on the one side and 32 Hz on the other, so
        // neither can be worked out from the other.
        EXPECT_EQ(client->filterAttackMs, 500.0f * a.v * a.v);
        const float x = a.hz * pi / 44100.0f;
        // The corners reach from 256 down to 0.6 Hz, so the tolerance is taken relative to the
        // expected value. A fixed one would be too loose for the lowest corner or too tight for
        // the highest.
        EXPECT_NEAR(client->filterAttackK, x, x * 1e-3f) << a.v;
        // The other two coefficients are functions of the first and are only right when they are
        // renewed together with it.
        EXPECT_FLOAT_EQ(client->filterAttackA, 1.0f / (client->filterAttackK + 1.0f));
        EXPECT_FLOAT_EQ(client->filterAttackB, client->filterAttackK - 1.0f);
    }
    const struct
    {
        float v;
        float beats;
    } decays[] = {{1.0f, 4.0f}, {0.0f, 0.005208f}, {0.5f, 0.125f}, {0.99f, 4.0f}, {0.97f, 3.0f}};
    for (const auto& d : decays) {
        client->setParameter(48, d.v);
        EXPECT_EQ(client->filterDecayBeats, d.beats) << d.v;
        EXPECT_EQ(client->filterDecayMs, d.v * d.v * 1000.0f);
        // The step is what the envelope moves per sample, so step times length gives 1. For 0.5
        // the length is 0.125 * 22050 = 2756.25 samples and the step about 0.000363.
        EXPECT_NEAR(client->filterDecayStep * d.beats * 22050.0f, 1.0f, 1e-4f) << d.v;
    }
    // The peak works in both directions, so the ends of the knob are -2 and 2, whereas the norm
    // and display values stay at 1 for a full knob.
    client->setParameter(46, 0.0f);
    EXPECT_EQ(client->filterPeakAmount, -2.0f);
    client->setParameter(46, 1.0f);
    EXPECT_EQ(client->filterPeakAmount, 2.0f);
    EXPECT_EQ(client->filterPeakNorm, 1.0f);
    EXPECT_EQ(client->filterPeakDisplay, 1.0f);
}

TEST_F(UniClientEntryTest, DisplayValuesFollowTheirParameters)
{
    // The rate moves in eighths of the sample rate. 0.3 is 2.4 eighths and is cut to 2, giving
    // 11025 Hz. A knob at 0 still gives one eighth, 5512.5 Hz, and 7.0 is held at the full rate.
    client->setParameter(41, 0.3f);
    EXPECT_EQ(client->crushRateHz, 2.0f * 0.125f * 44100.0f);
    client->setParameter(41, 0.0f);
    EXPECT_EQ(client->crushRateHz, 0.125f * 44100.0f);
    client->setParameter(41, 7.0f);
    EXPECT_EQ(client->crushRateHz, 44100.0f);
    client->setParameter(51, 0.5f);
    EXPECT_EQ(client->phaserStagesDisplay, 4.0f);
    client->setParameter(10, 1.0f);
    EXPECT_EQ(client->loopDecayMs, 0.0f);
    client->setParameter(20, 0.5f);
    EXPECT_EQ(client->reverseDecayMs, 795.0f);
    client->setParameter(7, 1.0f);
    EXPECT_EQ(client->loopSizeDisplay, 15.5f);
    client->setParameter(26, 1.0f);
    EXPECT_EQ(client->vinylSpeedScaled, 0.75f);
}

TEST_F(UniClientEntryTest, IdentifiersWithoutACaseChangeNothing)
{
    const std::vector<std::uint32_t> before = boundFloats();
    // The smallest int is written as a subtraction because 2147483648 does not fit an int, and the
    // braces need values of a single type. The negative identifiers would reach in front of a
    // table if they were used as an index unchecked.
    for (int id : {145, 200, 335, 482, 499, 502, 505, 519, 521, 551, 1000, -1, -72, -2147483647 - 1}) {
        client->setParameter(id, 0.123f);
        // Each identifier is compared with the same snapshot from before the loop, so a change
        // made by one stays visible in the checks that follow.
        EXPECT_EQ(boundFloats(), before) << id;
    }
    EXPECT_EQ(callCount(), 0u);
}

// Sends values that are no number, infinite or far out of range to the identifiers 0 to 72. Finite
// ones are stored as they are, however far out, and only the table lookup is limited. Infinities
// count as no number here and give the start value.
TEST_F(UniClientEntryTest, HostileValuesAreStoredRawAndNeverIndexOutsideATable)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = {nan, -inf, inf, -1.0e30f, -1.0f, -0.3334f, 1.2f, 2.0f, 1.0e30f};
    for (int id = 0; id <= 72; ++id)
        for (float v : values) {
            client->setParameter(id, v);
            // Identifier 0 receives the values too, but its result is checked further down through
            // keyPattern.
            if (id == 0)
                continue;
            // A value that is no number is not stored: the record takes its start value.
            if (!std::isfinite(v))
                EXPECT_EQ(raw(id), KxParameterTable::rows[static_cast<std::size_t>(KxParameterTable::rowOfParamId(id))]
                                       .startValue)
                    << id;
            else
                EXPECT_EQ(raw(id), v) << id;
        }
    // NaN derives what the start value derives.
    for (const int id : {36, 48}) {
        client->setParameter(id, KxParameterTable::rows[static_cast<std::size_t>(KxParameterTable::rowOfParamId(id))]
                                     .startValue);
        // Both derived values are read after the start value was set, so they serve as the
        // reference for the NaN that follows.
        const float repeats = client->stutterRepeatsPerBeat;
        const float decay = client->filterDecayBeats;
        client->setParameter(id, nan);
        EXPECT_EQ(client->stutterRepeatsPerBeat, repeats) << id;
        EXPECT_EQ(client->filterDecayBeats, decay) << id;
    }
    client->setParameter(48, 2.0f);
    EXPECT_EQ(client->filterDecayBeats, 4.0f);
    client->setParameter(0, nan);
    EXPECT_EQ(client->keyPattern, 0.0f);
    // Beyond the ends the last entry holds.
    client->setParameter(36, 5.0f);
    EXPECT_EQ(client->stutterRepeatsPerBeat, 16.0f);
    client->setParameter(48, -5.0f);
    // Below the range the decay gives 0 beats and not the 0.005208 of a knob at exactly 0, so the
    // two must be told apart.
    EXPECT_EQ(client->filterDecayBeats, 0.0f);
    client->setParameter(47, 9.0f);
    EXPECT_GE(client->filterAttackK, 0.0f);
}

// The pattern is the knob times twelve, cut to a whole number and held within 0 to 11. 0.999 gives
// 11.988 and so 11; 1.0 gives 12 and is brought back to 11; -0.5 gives -6 and becomes 0.
TEST_F(UniClientEntryTest, PatternKeysChooseTwelvePatternsAndClampBothEnds)
{
    const struct
    {
        float v;
        float pattern;
    } cases[] = {{0.0f, 0.0f}, {1.0f / 12.0f, 1.0f}, {0.5f, 6.0f}, {0.999f, 11.0f}, {1.0f, 11.0f},
                 {3.0f, 11.0f}, {-0.5f, 0.0f}};
    for (const auto& c : cases) {
        client->setParameter(0, c.v);
        EXPECT_EQ(client->keyPattern, c.pattern) << c.v;
        // Only the derived pattern is limited; the value itself stays as it was sent.
        EXPECT_EQ(client->patternKeysValue, c.v);
    }
}

TEST_F(UniClientEntryTest, TheKeysWinWhenTheyChangeAndANewNoteWinsAfterThem)
{
    // Switch 480 lets keys and notes choose the pattern. It is set directly in its block, so it
    // takes effect with the next setParameter call.
    client->switchBlockFor(480)->indexValue = 1.0f;
    client->setParameter(0, 3.0f / 12.0f);
    EXPECT_EQ(client->currentPattern, 3.0f);
    // The display counts from one, the pattern from zero.
    EXPECT_EQ(client->patternDisplay, 4.0f);

    client->notePattern = 7.0f; // a note chose pattern 7
    // The same key value is sent again, so the keys have not changed and the note chosen in
    // between wins.
    client->setParameter(0, 3.0f / 12.0f);
    EXPECT_EQ(client->currentPattern, 7.0f);
    // Now the key value differs from the last one, so pattern 5 wins although notePattern still
    // holds 7.
    client->setParameter(0, 5.0f / 12.0f);
    EXPECT_EQ(client->currentPattern, 5.0f);
    client->notePattern = 9.0f;
    client->setParameter(0, 5.0f / 12.0f);
    EXPECT_EQ(client->currentPattern, 9.0f);

    client->switchBlockFor(480)->indexValue = 0.0f;
    client->setParameter(0, 5.0f / 12.0f);
    // With the switch off neither the keys' 5 nor the note's 9 counts. The pattern falls back to
    // 0, and the display shows 0, which lies outside its count from one.
    EXPECT_EQ(client->currentPattern, 0.0f);
    EXPECT_EQ(client->patternDisplay, 0.0f);
}

TEST_F(UniClientEntryTest, MasterLevelHalfIsUnityGain)
{
    const struct
    {
        float v;
        float gain;
    } cases[] = {{0.5f, 1.0f}, {0.0f, 0.0f}, {1.0f, 2.0f}};
    for (const auto& c : cases) {
        client->setParameter(1, c.v);
        EXPECT_EQ(client->masterlevel, c.v);
        EXPECT_EQ(client->masterGain, c.gain);
        EXPECT_EQ(client->masterOutputGain, c.gain);
    }
    // The master level acts on the client's own output gain, so no engine is told.
    EXPECT_EQ(callCount(), 0u);
}

TEST_F(UniClientEntryTest, ASlotPublishesItsDestinationAtOnceAndNoOtherLaneSees)
{
    KxLaneState& xloop = client->lanes[static_cast<std::size_t>(KxLane::XLoop)];
    KxLaneState& loop = client->lanes[static_cast<std::size_t>(KxLane::Loop)];
    // The numbers are positions in the lane's own destination list, not parameter identifiers.
    // Position 1 in X-Loop and position 1 in Loop are therefore different parameters, which is why
    // Loop's slot must keep its 0.25.
    xloop.slotA.destIndexF = 1.0f; // XloopMix
    xloop.slotB.destIndexF = 2.0f; // XloopSize
    loop.slotA.destIndexF = 1.0f;
    loop.slotA.destValue = 0.25f;
    xloop.slotA.mode = 2.0f;
    xloop.slotB.mode = 0.0f;

    client->setParameter(6, 0.625f);
    EXPECT_EQ(xloop.slotA.destValue, 0.625f);
    // The sum is the slot's mode plus the touch state of its destination: 2 + 0 here, and 0 + 1
    // for the second slot once its knob is held.
    EXPECT_EQ(xloop.slotA.recordSum, 2.0f);
    // A call for the mix also refreshes the second slot, which points at the size, so both slots
    // of the lane are published on each of these calls.
    EXPECT_EQ(xloop.slotB.destValue, raw(2));
    EXPECT_EQ(loop.slotA.destValue, 0.25f);

    client->sound[2].touch = 1.0f; // the XloopSize knob is held
    client->setParameter(2, 0.75f);
    EXPECT_EQ(xloop.slotB.destValue, 0.75f);
    EXPECT_EQ(xloop.slotB.destTouch, 1.0f);
    EXPECT_EQ(xloop.slotB.recordSum, 1.0f);
    EXPECT_EQ(xloop.slotA.destTouch, 0.0f);
}

// The slot gets the derived value, which is not always what the engine hears. The delay publishes
// 0.999999 although its engine receives 1 - 0.999999, and the filter peak publishes 0.25 rather
// than its two-sided amount.
TEST_F(UniClientEntryTest, DerivedDestinationsPublishTheirDerivedValue)
{
    const struct
    {
        KxLane lane;
        int entry;
        int id;
        float v;
        float published;
    } cases[] = {
        {KxLane::Reverse, 2, 18, 1.0f, 0.999f},   {KxLane::Tonal, 6, 34, 0.0f, 0.125f},
        {KxLane::Stutter, 4, 38, 0.5f, 0.5f},     {KxLane::Crush, 4, 42, 0.123456f, 0.12345f},
        {KxLane::Filter, 4, 46, 0.25f, 0.25f},    {KxLane::Delay, 2, 61, 1.0f, 0.999999f},
        {KxLane::Stutter, 2, 36, 0.5f, 0.5f},
    };
    for (const auto& c : cases) {
        KxLaneState& l = client->lanes[static_cast<std::size_t>(c.lane)];
        l.slotA.destIndexF = static_cast<float>(c.entry);
        client->setParameter(c.id, c.v);
        EXPECT_FLOAT_EQ(l.slotA.destValue, c.published) << c.id;
        // Position 0 stands for no destination. Resetting it keeps one case from publishing in the
        // next one of the same lane, as Stutter comes up twice.
        l.slotA.destIndexF = 0.0f;
    }
}

TEST_F(UniClientEntryTest, TheSpareXLoopPositionAndNoDestinationPublishNothing)
{
    KxLaneState& xloop = client->lanes[static_cast<std::size_t>(KxLane::XLoop)];
    xloop.slotA.destIndexF = 6.0f;
    xloop.slotA.mode = 1.0f;
    xloop.slotB.destIndexF = 0.0f;
    client->setParameter(2, 0.5f);
    EXPECT_EQ(xloop.slotA.destValue, 0.0f);
    EXPECT_EQ(xloop.slotA.destTouch, 0.0f);
    // The record sum is still formed without a valid destination: mode 1 plus a touch of 0. Only
    // value and touch stay at zero.
    EXPECT_EQ(xloop.slotA.recordSum, 1.0f);
    EXPECT_EQ(xloop.slotB.destValue, 0.0f);
}

TEST_F(UniClientEntryTest, StagesAndDryLevelsLeaveEverySlotAlone)
{
    for (KxLaneState& l : client->lanes)
        for (KxModSlot* s : {&l.slotA, &l.slotB}) {
            // Publishing would overwrite these marks, the sum included, since it is formed anew
            // from mode and touch. Finding both unchanged in every lane shows that these three
            // identifiers do not start a publication at all.
            s->destValue = 0.5f;
            s->recordSum = 7.0f;
        }
    for (int id : {51, 65, 71})
        client->setParameter(id, 0.9f);
    for (KxLaneState& l : client->lanes)
        for (KxModSlot* s : {&l.slotA, &l.slotB}) {
            EXPECT_EQ(s->destValue, 0.5f);
            EXPECT_EQ(s->recordSum, 7.0f);
        }
}
} // namespace
