// The start of a zone: the lane's attack brings the effect in, and the output moves
// from the input to the effect's sound without a click. Measured through the whole
// engine on a tone and on a chord, at the zone's first entry and when the sequence comes
// back to the lane after a silence of it, the entry steps no further than twice what the
// input or the effect inside its zone step on their own.
#include "KxEngineRig.h"

#include "KxLaneTable.h"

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

struct SwitchInCase {
    KxLane lane;
    const char* name;
    double rate;
    float attack; // the lane's Attack raw value
    Source source;
    Entry entry;
};

void PrintTo(const SwitchInCase& c, std::ostream* os)
{
    *os << c.name << " " << c.rate << " attack " << c.attack << (c.source == Source::tone ? " tone" : " chord")
        << (c.entry == Entry::first ? " first" : " again");
}

std::vector<SwitchInCase> switchInCases()
{
    const std::pair<KxLane, const char*> lanes[] = {{KxLane::Chorus, "Chorus"}};
    std::vector<SwitchInCase> cases;
    for (const auto& [lane, name] : lanes)
        for (double rate : {44100.0, 96000.0})
            for (float attack : {0.0f, 0.4f})
                for (Source source : {Source::tone, Source::chord})
                    for (Entry entry : {Entry::first, Entry::again})
                        cases.push_back({lane, name, rate, attack, source, entry});
    return cases;
}

std::string caseName(const ::testing::TestParamInfo<SwitchInCase>& info)
{
    const SwitchInCase& c = info.param;
    return std::string(c.name) + "_" + std::to_string(static_cast<int>(c.rate)) + "Hz_Attack" +
           std::to_string(static_cast<int>(c.attack * 10.0f + 0.5f)) + (c.source == Source::tone ? "_Tone" : "_Chord") +
           (c.entry == Entry::first ? "_First" : "_Again");
}

// The largest step from one sample to the next, in either channel, over [from, to).
float largestStep(const RenderResult& x, size_t from, size_t to)
{
    float largest = 0.0f;
    for (size_t i = std::max<size_t>(from, 1); i < to; ++i) {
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
        set(KxLaneTable::of(c.lane).attackId, c.attack);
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
    // A zone on steps 4 to 7 and, for a return after a silence of the lane, another on
    // steps 12 to 15.
    drawZone(c.lane, 4, 7);
    if (c.entry == Entry::again)
        drawZone(c.lane, 12, 15);
    const int first = c.entry == Entry::first ? 4 : 12;
    const size_t line = lineOfStep(first);
    const size_t zoneEnd = lineOfStep(first + 4);
    const size_t total = zoneEnd + frames(0.05);
    const Signal input = c.source == Source::tone ? sine(total, 220.0, c.rate, 0.25f) : chord(total, c.rate);
    const RenderResult out = render(input, input, {kTick});

    // The entry: from a little before the line through the gate's tick, the attack and
    // the effect's own glides toward its settings.
    const double attackSeconds = (c.attack * c.attack * c.attack * 1000.0 + 5.0) * 0.001;
    const size_t entryEnd = line + frames(attackSeconds + 0.04);
    const float entry = largestStep(out, line - frames(0.005), entryEnd);
    const float own = largestStep(out, entryEnd, zoneEnd);
    const float inputs = largestStep(RenderResult{input, input}, 1, total);
    EXPECT_LE(entry, 2.0f * std::max(own, inputs)) << "effect " << own << " input " << inputs;
}

INSTANTIATE_TEST_SUITE_P(Lanes, LaneSwitchInTest, ::testing::ValuesIn(switchInCases()), caseName);

} // namespace
} // namespace kxtest
