// The start of a zone: the lane's attack brings the effect in, and the output moves
// from the input to the effect's sound without a click. Measured through the whole
// engine on a tone and on a chord, at the zone's first entry and when the sequence comes
// back to the lane after a silence of it, the entry steps no further than twice what the
// input or the effect inside its zone step on their own.
#include "KxEngineRig.h"

#include "KxLaneTable.h"
#include "KxVEXAFilter.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace kxtest {
namespace {

constexpr int kTick = 64;
constexpr double kStepSeconds = 0.125; // 4 steps per beat at 120 BPM

enum class Source { tone, chord };
enum class Entry { first, again };

// A lane and how its effect is set: the Chorus as it starts, the Filter resonant with its
// cut-off among the notes (about 380 Hz, no envelope on it) as a four-pole low-pass or as
// the comb.
struct LaneSetting {
    KxLane lane;
    const char* name;
    float filterType; // the Filter's type selector
};
constexpr LaneSetting kChorus{KxLane::Chorus, "Chorus", 0.0f};
constexpr LaneSetting kLowPass{KxLane::Filter, "FilterLowPass", 0.5f};
constexpr LaneSetting kComb{KxLane::Filter, "FilterComb", 0.75f};

struct SwitchInCase {
    LaneSetting setting;
    double rate;
    float attack; // the lane's Attack raw value
    Source source;
    Entry entry;
};

void PrintTo(const SwitchInCase& c, std::ostream* os)
{
    *os << c.setting.name << " " << c.rate << " attack " << c.attack << (c.source == Source::tone ? " tone" : " chord")
        << (c.entry == Entry::first ? " first" : " again");
}

std::vector<SwitchInCase> switchInCases()
{
    // The comb, started from silence on a held note, sounds its first echoes as the
    // delays come round, and only an attack longer than they take softens them.
    struct Row {
        LaneSetting setting;
        std::vector<float> attacks;
    };
    const Row rows[] = {{kChorus, {0.0f, 0.4f}}, {kLowPass, {0.0f, 0.4f}}, {kComb, {0.4f}}};
    std::vector<SwitchInCase> cases;
    for (const Row& row : rows)
        for (double rate : {44100.0, 96000.0})
            for (float attack : row.attacks)
                for (Source source : {Source::tone, Source::chord})
                    for (Entry entry : {Entry::first, Entry::again})
                        cases.push_back({row.setting, rate, attack, source, entry});
    return cases;
}

std::string caseName(const ::testing::TestParamInfo<SwitchInCase>& info)
{
    const SwitchInCase& c = info.param;
    return std::string(c.setting.name) + "_" + std::to_string(static_cast<int>(c.rate)) + "Hz_Attack" +
           std::to_string(static_cast<int>(c.attack * 10.0f + 0.5f)) + (c.source == Source::tone ? "_Tone" : "_Chord") +
           (c.entry == Entry::first ? "_First" : "_Again");
}

// The largest step from one sample to the next, in either channel, over [from, to),
// leaving out the step into sample `skip` (0: none).
float largestStep(const RenderResult& x, size_t from, size_t to, size_t skip = 0)
{
    float largest = 0.0f;
    for (size_t i = std::max<size_t>(from, 1); i < to; ++i) {
        if (i == skip)
            continue;
        largest = std::max(largest, std::fabs(x.left[i] - x.left[i - 1]));
        largest = std::max(largest, std::fabs(x.right[i] - x.right[i - 1]));
    }
    return largest;
}

// Three notes of a chord, each at a peak of 0.1.
Signal chord(size_t frames, double rate)
{
    Signal x(frames, 0.0f);
    for (double hz : {220.0, 277.18, 329.63}) {
        const Signal voice = sine(frames, hz, rate, 0.1f);
        for (size_t i = 0; i < frames; ++i)
            x[i] += voice[i];
    }
    return x;
}

class LaneSwitchInTest : public EngineTest, public ::testing::WithParamInterface<SwitchInCase>
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        const SwitchInCase& c = GetParam();
        setRate(c.rate);
        plainStart();
        set(KxLaneTable::of(c.setting.lane).attackId, c.attack);
        set(44, 0.2f);                     // FilterCutoff
        set(45, 0.9f);                     // FilterReso
        set(46, 0.5f);                     // FilterPeak: envelope amount 0
        set(477, c.setting.filterType);    // classicfiltertyp
    }
    size_t lineOfStep(int step) const
    {
        return static_cast<size_t>(std::lround(step * kStepSeconds * GetParam().rate));
    }
    size_t frames(double seconds) const { return static_cast<size_t>(seconds * GetParam().rate); }
};

TEST_P(LaneSwitchInTest, TheEntryStepsNoFurtherThanTwiceTheInputOrTheEffectInsideItsZone)
{
    const SwitchInCase& c = GetParam();
    const bool filter = c.setting.lane == KxLane::Filter;
    // A zone on steps 4 to 7 and, for a return after a silence of the lane, another on
    // steps 12 to 15.
    drawZone(c.setting.lane, 4, 7);
    if (c.entry == Entry::again)
        drawZone(c.setting.lane, 12, 15);
    const int first = c.entry == Entry::first ? 4 : 12;
    const size_t line = lineOfStep(first);
    const size_t zoneEnd = lineOfStep(first + 4);
    const size_t total = zoneEnd + frames(0.05);
    const Signal input = c.source == Source::tone ? sine(total, 220.0, c.rate, 0.25f) : chord(total, c.rate);

    // Tick by tick, noting the first sample of the entry that the filter runs (its wet
    // level leaves 0 where a tick begins) and the wet level it adds at each sample.
    const KxVEXAFilter& fx = *client->filter;
    size_t filterStart = 0;
    float firstWetStep = 0.0f;
    const RenderResult out = renderThrough(*client, transport, input, input, {kTick}, [&](size_t at) {
        if (at >= line && filterStart == 0 && fx.wetCurrent != 0.0f) {
            filterStart = at - kTick;
            firstWetStep = fx.wetStep;
        }
    });

    // The entry: from a little before the line through the gate's tick, the attack and
    // the effect's own glides toward its settings.
    const double attackSeconds = (c.attack * c.attack * c.attack * 1000.0 + 5.0) * 0.001;
    const size_t entryStart = line - frames(0.005);
    const size_t entryEnd = line + frames(attackSeconds + 0.04);
    // The filter's output stage bends the dry part as well as the wet, from the first
    // sample its wet level leaves 0; that sample's step is the bend of the input, held on
    // its own below.
    const size_t bend = filter ? filterStart : 0;
    const float entry = largestStep(out, entryStart, entryEnd, bend);
    const float own = largestStep(out, entryEnd, zoneEnd);
    const float inputs = largestStep(RenderResult{input, input}, 1, total);
    EXPECT_LE(entry, 2.0f * std::max(own, inputs)) << "effect " << own << " input " << inputs;

    if (filter) {
        ASSERT_GT(bend, entryStart);
        ASSERT_LT(bend, entryEnd);
        // Beyond the step the input takes there (after the DC blocker, as the output),
        // the output steps by the curve m (1 - |m| / 4) on the input, give or take the
        // wet part that the first sample's wet level lets in.
        const Signal plain = dcBlocked(input);
        const float x = input[bend];
        const float excess = (out.left[bend] - out.left[bend - 1]) - (plain[bend] - plain[bend - 1]);
        const float curve = x * (1.0f - 0.25f * std::fabs(x)) - x;
        EXPECT_NEAR(excess, curve, 2.0f * firstWetStep + 2e-5f) << "input " << x;
    }
}

INSTANTIATE_TEST_SUITE_P(Lanes, LaneSwitchInTest, ::testing::ValuesIn(switchInCases()), caseName);

} // namespace
} // namespace kxtest
