/*
 * Checks what the plug-in object does when the host changes its sample rate: it derives the rate
 * fields, resizes the swing ring, re-sends its stored parameters and prepares its engines. The
 * tests enter either through setSampleRate or directly through CalcInit(false), the preparation
 * step. The probed client records parameter calls with their nesting depth, so the calls the
 * preparation makes itself can be told from those they trigger. Spy engines record the steps that
 * reach them.
 */
#include "KxUniClientProbe.h"

#include "KxBufferEffect.h"

#include <cstring>
#include <limits>

namespace
{
using kxtest::ProbedClientTest;
using kxtest::ProbedUniClient;

// What the sample-rate preparation sends, in order: every stored value once.
const std::vector<int> kReapplied = {
    463, 464, 465, 466, 467, 468, 469, 470, 471, 472, 473, 474, 475, 476, 477, 478, 479, 480, 481,
    116, 417, 519, 501, 418, 420, 421, 1, 0,
    2, 3, 4, 5, 520, 102, 6, 144, 143,
    7, 9, 8, 10, 513, 103, 11, 132, 131,
    12, 13, 14, 15, 16, 517, 104, 17, 140, 139,
    18, 19, 20, 514, 105, 21, 134, 133,
    395, 22, 23, 24, 515, 106, 25, 136, 135,
    26, 27, 28, 516, 107, 29, 138, 137,
    30, 31, 32, 33, 511, 108, 35, 128, 127, 34,
    512, 109, 39, 130, 129, 36, 37, 38,
    40, 41, 42, 510, 110, 43, 126, 125,
    44, 411, 518, 111, 49, 142, 141, 47, 48, 46, 45,
    50, 53, 52, 51, 54, 507, 112, 55, 120, 119,
    56, 57, 58, 59, 508, 113, 60, 122, 121,
    61, 63, 62, 64, 509, 114, 66, 124, 123, 65,
    67, 68, 69, 70, 506, 115, 72, 118, 117, 71,
    462, 101,
    434, 99, 338, 435, 100,   436, 93, 344, 437, 94,   438, 95, 350, 439, 96,
    440, 97, 356, 441, 98,    442, 89, 362, 443, 90,   444, 85, 368, 445, 86,
    446, 87, 375, 447, 88,    500,
    448, 75, 381, 449, 76,    450, 81, 387, 451, 82,   452, 77, 393, 453, 78,
    83, 84, 454, 400, 455,    456, 79, 406, 457, 80,   458, 91, 413, 459, 92,
    460, 73, 426, 461, 74,
};

struct RateCase
{
    float rate;
    float invSampleRate;
    float rateFactor;
    float samplesPerBeat;
    float ticksPerBeat;
    float ticksPerMs;
    float tickSeconds;
    int ringSize;
    float filterDecayRate;
    float filterAttackRate;
};

// The ring holds one second of samples, except that 32000 gives 31999. The stored inverse
// 3.12500015e-05 lies slightly above 1 / 32000, so its reciprocal falls just short of 32000 and
// loses one sample when truncated. The other inverses round the other way and keep the full count.
const RateCase kRates[] = {
    {22050, 4.53514731e-05f, 0.5f, 11025, 172.265625f, 0.344531268f, 0.00290249428f, 22050, 0.0453514718f,
     0.000142475736f},
    {32000, 3.12500015e-05f, 0.725623548f, 16000, 250, 0.5f, 0.00200000009f, 31999, 0.03125f, 9.81746925e-05f},
    {44100, 2.26757365e-05f, 1.0f, 22050, 344.53125f, 0.689062536f, 0.00145124714f, 44100, 0.0226757359f,
     7.12378678e-05f},
    {48000, 2.08333331e-05f, 1.08843541f, 24000, 375, 0.75000006f, 0.00133333332f, 48000, 0.0208333321f,
     6.54497926e-05f},
    {96000, 1.04166666e-05f, 2.17687082f, 48000, 750, 1.50000012f, 0.00066666666f, 96000, 0.010416666f,
     3.27248963e-05f},
    {192000, 5.20833328e-06f, 4.35374165f, 96000, 1500, 3.00000024f, 0.00033333333f, 192000, 0.00520833302f,
     1.63624482e-05f},
};

TEST_F(ProbedClientTest, EachHostRateGivesItsRateFieldsAndSwingRing)
{
    for (const RateCase& c : kRates) {
        SCOPED_TRACE(c.rate);
        client->setSampleRate(c.rate);
        const KxSystemInfo& info = client->systemInfo;
        EXPECT_EQ(info.sampleRate, c.rate);
        EXPECT_EQ(info.sampleRateInt, static_cast<int>(c.rate));
        EXPECT_EQ(info.invSampleRate, c.invSampleRate);
        EXPECT_EQ(info.rateFactor, c.rateFactor);
        EXPECT_EQ(info.samplesPerBeat, c.samplesPerBeat);
        EXPECT_EQ(info.ticksPerBeat, c.ticksPerBeat);
        EXPECT_EQ(info.ticksPerMs, c.ticksPerMs);
        EXPECT_EQ(client->tickSeconds, c.tickSeconds);
        // Two ticks are 128 samples at each of these rates, because a tick is a fixed number of
        // samples and only its duration changes.
        EXPECT_EQ(client->twoTickSamples, 128.0f);
        EXPECT_EQ(client->swingRingSize, c.ringSize);
        ASSERT_NE(client->swingRing, nullptr);
        // Capacity may exceed size: the object starts with a ring for 44100, and the 22050 row
        // uses just part of it.
        EXPECT_GE(client->swingRing->capacity, static_cast<std::size_t>(c.ringSize));
        EXPECT_EQ(client->swingRing->size, static_cast<std::size_t>(c.ringSize));
        EXPECT_EQ(client->filterDecayRate, c.filterDecayRate);
        EXPECT_EQ(client->filterAttackRate, c.filterAttackRate);
        EXPECT_EQ(client->samplesPerStep, c.samplesPerBeat / 8.0f);
        EXPECT_EQ(client->getSampleRate(), c.rate);
    }
}

// No rate is set here, so these values come from construction alone. They agree with the 44100 row
// above: 22050 samples per beat / 64 = 344.53125 ticks.
TEST_F(ProbedClientTest, AfterConstructionTheEngineRunsAtTheStartRate)
{
    EXPECT_EQ(client->systemInfo.samplesPerBeat, 22050.0f);
    EXPECT_EQ(client->systemInfo.ticksPerBeat, 344.53125f);
    EXPECT_EQ(client->tickSeconds, 0.0014512471f);
    EXPECT_EQ(client->twoTickSamples, 128.0f);
    EXPECT_EQ(client->swingRingSize, 44100);
    EXPECT_EQ(client->swingRingWrite, 0);
    for (std::size_t i = 0; i < 44100; ++i)
        ASSERT_EQ((*client->swingRing)[i], 0.0f);
    EXPECT_EQ(client->stutterAttackSpan, 480.0f);
    EXPECT_EQ(client->stutterDecaySpan, 456.0f);
    EXPECT_EQ(client->tonalTuneSpan, 0.565f);
    EXPECT_EQ(client->tonalFeedSpan, 0.5f);
    EXPECT_EQ(client->stutterTempoSpan, 6.0f);
    EXPECT_EQ(client->filterPeakSpan, 4.0f);
}

TEST_F(ProbedClientTest, ThePreparationSendsEveryStoredValueOnceInItsOrder)
{
    for (const int rate : {22050, 44100, 48000, 96000, 192000}) {
        client->setSampleRate(static_cast<float>(rate));
        client->setParameter(1, 0.61f);
        client->setParameter(501, 0.5f);
        client->setParameter(381, 0.8f); // the Loop record switch, which has no record
        // Recording starts after the three setters so that their calls stay out of the list. It
        // also clears the calls left by the previous pass, since recording remains on while the
        // next rate is set.
        client->record();
        client->CalcInit(false);
        // Level 0 keeps the calls the preparation makes itself and drops those made from inside
        // another setParameter, which would otherwise appear as duplicates in the order.
        const auto outer = client->callsAt(0);
        ASSERT_EQ(outer.size(), 230u);
        EXPECT_EQ(client->idsAt(0), kReapplied);
        for (const auto& [id, value] : outer) {
            const bool zoneLane = (id >= 506 && id <= 520);
            const KxParameterObject* record = client->parameters.findByParamId(id);
            // Ids 506 to 520 are expected as zero whatever their records hold; the other ids must
            // carry their stored value.
            if (zoneLane) {
                EXPECT_EQ(value, 0.0f) << id;
            } else if (record && record->value) {
                // An id without a record or without a value pointer passes this loop unchecked,
                // 381 among them, which is why some ids are looked up by name below.
                EXPECT_EQ(value, *record->value) << id;
            }
        }
        // Finds the value sent for an id. One that was not sent gives -1, which cannot match the
        // 0.61, 0.5 and 0.8 set above.
        auto valueOf = [&](int id) {
            for (const auto& [i, v] : outer)
                if (i == id)
                    return v;
            return -1.0f;
        };
        EXPECT_EQ(valueOf(1), 0.61f);
        EXPECT_EQ(valueOf(501), 0.5f);
        EXPECT_EQ(valueOf(381), 0.8f);
        EXPECT_EQ(valueOf(470), client->pageSelector.value);
        EXPECT_EQ(valueOf(500), client->mouseAreaValue);
        EXPECT_EQ(valueOf(0), client->patternKeysValue);
        EXPECT_EQ(valueOf(462), client->fourWaySelector.value);
    }
}

TEST_F(ProbedClientTest, ReapplyingTheStoredValuesChangesNoneOfThem)
{
    client->setParameter(101, 0.3f);
    client->setParameter(470, 4 * 0.071428575f);
    std::vector<float> before;
    for (KxParameterObject* record : client->parameters.allParameters)
        if (record->value)
            before.push_back(*record->value);
    const auto wet = client->wetGain;
    client->CalcInit(false);
    std::size_t i = 0;
    // Walks the records in the same order and with the same null check as the first loop;
    // otherwise the running index would pair a record with another one's old value.
    for (KxParameterObject* record : client->parameters.allParameters)
        if (record->value) {
            EXPECT_EQ(*record->value, before[i++]) << record->paramId;
        }
    EXPECT_EQ(client->wetGain, wet);
}

// The edges are tested closely at the bottom, where 11049 is refused and 11050 accepted; at the
// top 196001 is refused. NaN and infinity must be refused too.
TEST_F(ProbedClientTest, ARateOutsideTheAcceptedRangeLeavesEveryRateFieldUnchanged)
{
    client->setSampleRate(48000.0f);
    KxSystemInfo& info = client->systemInfo;
    const KxSystemInfo* reference = &info;
    struct Snapshot
    {
        float sampleRate, invSampleRate, twoInv, twoPiInv, piInv, time1024, time1024Copy, tickTime, rateFactor,
            samplesPerMs, ticksPerMs, samplesPerBeat, ticksPerBeat, over2Pi, tickSeconds, twoTick, decay, attack;
        double samplesPerBeatD, ticksPerBeatD;
        int sampleRateInt, ring;
        // Compares member by member, and NaN never equals itself, so a NaN that reached any float
        // or double field would also fail the check.
        bool operator==(const Snapshot&) const = default;
    };
    auto take = [&] {
        const KxSystemInfo& s = *reference;
        return Snapshot{s.sampleRate, s.invSampleRate, s.twoInvSampleRate, s.twoPiInvSampleRate,
                        s.piInvSampleRate, s.time1024, s.time1024Copy, s.tickTime, s.rateFactor,
                        s.samplesPerMs, s.ticksPerMs, s.samplesPerBeat, s.ticksPerBeat, s.sampleRateOver2Pi,
                        client->tickSeconds, client->twoTickSamples, client->filterDecayRate,
                        client->filterAttackRate, s.samplesPerBeatD, s.ticksPerBeatD, s.sampleRateInt,
                        client->swingRingSize};
    };
    const Snapshot before = take();
    // The data pointer is kept as well, since a ring reallocated at the same size would not show
    // in the snapshot.
    const float* ring = client->swingRing->data;
    for (const float rate : {8000.0f, 11049.0f, 196001.0f, 0.0f, -44100.0f,
                             std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        client->setSampleRate(rate);
        EXPECT_TRUE(take() == before) << rate;
        EXPECT_EQ(client->swingRing->data, ring) << rate;
    }
    client->setSampleRate(8000.0f);
    // The fade step is not in the snapshot because it follows even a refused rate: 8000 / 100 = 80
    // samples, a fade of ten milliseconds.
    EXPECT_EQ(client->fadeStep, 1.0f / 80.0f);
    client->setSampleRate(11050.0f);
    EXPECT_EQ(info.sampleRate, 11050.0f);
}

TEST_F(ProbedClientTest, TheRingGrowsOnlyWhenTheRateNeedsMoreAndKeepsItsContentsOtherwise)
{
    client->setSampleRate(96000.0f);
    float* const big = client->swingRing->data;
    (*client->swingRing)[7] = 0.25f;
    // Position 60000 fits a ring of 96000 but not one of 48000, so shrinking must send it back to
    // 0. The later 30000 fits both sizes and must survive the change.
    client->swingRingWrite = 60000;
    client->setSampleRate(48000.0f);
    EXPECT_EQ(client->swingRing->data, big);
    EXPECT_EQ(client->swingRingSize, 48000);
    EXPECT_EQ(client->swingRingWrite, 0);
    EXPECT_EQ((*client->swingRing)[7], 0.25f);
    client->swingRingWrite = 30000;
    client->setSampleRate(96000.0f);
    EXPECT_EQ(client->swingRing->data, big) << "the capacity was there";
    EXPECT_EQ(client->swingRingWrite, 30000);
    client->setSampleRate(192000.0f);
    EXPECT_EQ(client->swingRingSize, 192000);
    // Slot 7 held 0.25 in the old ring, so this loop also proves that growing does not carry the
    // old samples over.
    for (int i = 0; i < 192000; ++i)
        ASSERT_EQ((*client->swingRing)[static_cast<std::size_t>(i)], 0.0f) << "a grown ring starts silent";
}

// Its heap refuses the swing ring whenever the test says so.
class RefusingClient : public ProbedUniClient
{
public:
    using ProbedUniClient::ProbedUniClient;
    // Refusal is reported as an empty array, not a null pointer. A virtual call made while the
    // base class is being constructed does not reach this override, so the first ring is
    // unaffected and only later rate changes can be refused.
    std::unique_ptr<KxArray<float>> makeSwingRing(std::size_t n) override
    {
        if (refuse)
            return std::make_unique<KxArray<float>>();
        return ProbedUniClient::makeSwingRing(n);
    }
    bool refuse = false;
};

TEST_F(ProbedClientTest, WithoutMemoryForALargerRingTheOldRingStaysAndTheSizeStaysWithinIt)
{
    // The fixture's own object goes first so that just one object lives in this HOME; resetting
    // the empty pointer again in TearDown does nothing.
    client.reset();
    auto refusing = std::make_unique<RefusingClient>(host.callback(), false);
    ASSERT_EQ(refusing->swingRingSize, 44100);
    const float* ring = refusing->swingRing->data;
    refusing->refuse = true;
    refusing->setSampleRate(96000.0f);
    EXPECT_EQ(refusing->systemInfo.sampleRate, 96000.0f);
    EXPECT_EQ(refusing->swingRing->data, ring);
    // The rate moves on to 96000 while the size stays at 44100, which keeps ring indexes inside
    // the memory that exists. A later 22050 fits the old ring, and the next larger rate tries the
    // allocation again.
    EXPECT_EQ(refusing->swingRingSize, 44100);
    refusing->setSampleRate(22050.0f);
    EXPECT_EQ(refusing->swingRingSize, 22050);
    refusing->refuse = false;
    refusing->setSampleRate(96000.0f);
    EXPECT_EQ(refusing->swingRingSize, 96000);
}

TEST_F(ProbedClientTest, ThePreparationTakesTheHeldNoteIntoTheGatesAndThePattern)
{
    // The held note is written straight into the shared system info, without a MIDI event, so the
    // preparation alone must turn it into gates and pattern. Note 62 lies two semitones above 60
    // and gives pattern 2; note 65 gives 5.
    client->systemInfo.lastVelocity = 100.0f;
    client->systemInfo.lastNote = 62.0f;
    client->setParameter(417, 1.0f);
    client->CalcInit(false);
    EXPECT_EQ(client->heldNoteGate, 1.0f);
    EXPECT_EQ(client->heldNoteGateOff, 0.0f);
    EXPECT_EQ(client->runSource, 1.0f);
    EXPECT_EQ(client->globalGate, 0.9988f);
    EXPECT_EQ(client->notePattern, 2.0f);
    EXPECT_EQ(client->chosenPattern, 2.0f);
    EXPECT_EQ(client->currentPattern, 2.0f);
    EXPECT_EQ(client->midiPhaseStep, client->stepsPerTick);

    // With parameter 480 at zero the note's pattern is still worked out as 5, but the current
    // pattern and its display stay at 0.
    client->setParameter(480, 0.0f);
    client->systemInfo.lastNote = 65.0f;
    client->CalcInit(false);
    EXPECT_EQ(client->notePattern, 5.0f);
    EXPECT_EQ(client->currentPattern, 0.0f);
    EXPECT_EQ(client->patternDisplay, 0.0f);

    // Velocity alone marks the note as released: the note number is still 65 and parameter 417 is
    // still 1, yet the gate, run source and phase step fall to 0.
    client->systemInfo.lastVelocity = 0.0f;
    client->CalcInit(false);
    EXPECT_EQ(client->heldNoteGate, 0.0f);
    EXPECT_EQ(client->runSource, 0.0f);
    EXPECT_EQ(client->midiPhaseStep, 0.0f);
}
} // namespace

namespace
{
using kxtest::ProbedClientTest;

// A buffer effect that only notes what the preparation asks of it.
class SpyBufferEffect : public KxBufferEffect
{
public:
    // The overrides do not call the base class, so the list holds just the order of requests and
    // no real preparation work runs.
    explicit SpyBufferEffect(KxSystemInfo& info) : KxBufferEffect(0, 8, info, nullptr, 1.0f, SyncKnob::none) {}
    void reset() override { steps.push_back("reset"); }
    void onSRATEChange() override { steps.push_back("rate"); }
    bool prepare() override
    {
        steps.push_back("prepare");
        return true;
    }
    int internalprepare() override
    {
        steps.push_back("internalprepare");
        return 1;
    }
    std::vector<std::string> steps;
};

TEST_F(ProbedClientTest, EachEngineIsResetAndPreparedForTheNewRateAsItNeeds)
{
    std::vector<std::unique_ptr<SpyBufferEffect>> spies;
    // Taken by reference so that the client's own slot is replaced. The slots hold plain pointers
    // while the spies vector owns the objects, filled in slot order so that a lane's number finds
    // its spy.
    for (KxEffect*& engine : client->laneEngines) {
        spies.push_back(std::make_unique<SpyBufferEffect>(client->systemInfo));
        engine = spies.back().get();
    }
    SpyBufferEffect tape(client->systemInfo);
    client->tapeEngine = &tape;
    client->setSampleRate(48000.0f);
    using Steps = std::vector<std::string>;
    const std::pair<KxLane, Steps> expected[] = {
        {KxLane::XLoop, {"reset", "rate"}},   {KxLane::Loop, {"reset", "rate"}},
        {KxLane::Scratch, {"rate", "internalprepare"}}, {KxLane::Reverse, {"reset", "rate"}},
        {KxLane::Stretch, {"reset", "rate", "internalprepare"}}, {KxLane::Vinyl, {"rate"}},
        {KxLane::Tonal, {"reset", "rate", "prepare"}}, {KxLane::Stutter, {}},
        {KxLane::Crush, {"reset", "rate"}},   {KxLane::Filter, {"rate"}},
        {KxLane::Phaser, {"reset", "rate", "prepare"}}, {KxLane::Chorus, {"rate"}},
        {KxLane::Delay, {"rate"}},            {KxLane::Reverb, {"reset", "prepare"}},
    };
    // Every buffer effect hears the new rate first from the tempo-change manager it is
    // listed with, then gets the preparation's own steps.
    for (const auto& [l, steps] : expected) {
        // The manager's call is put in front of the lane's own steps: Stutter, with none, expects
        // a single rate, and Reverb expects rate, reset, prepare.
        Steps heard{"rate"};
        heard.insert(heard.end(), steps.begin(), steps.end());
        EXPECT_EQ(spies[static_cast<std::size_t>(l)]->steps, heard) << static_cast<int>(l);
    }
    EXPECT_EQ(tape.steps, (Steps{"rate", "rate"}));
    // The spies are locals and die when this test body ends, before TearDown destroys the client,
    // so every borrowed pointer must be cleared here or the client would be left with dangling
    // ones.
    for (KxEffect*& engine : client->laneEngines)
        engine = nullptr;
    client->tapeEngine = nullptr;
}
} // namespace
