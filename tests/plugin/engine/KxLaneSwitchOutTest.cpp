// The end of a zone on the lanes whose effects replay what they recorded: once the
// lane's release has taken the level to 0 the effect leaves the sound, and the output
// returns to the input without a click. Measured on a plain tone through the whole
// engine, the switch-out steps no further than the effect's own release does.
#include "KxEngineRig.h"

#include "KxBeatStretcher.h"
#include "KxBufferEffect.h"
#include "KxLaneTable.h"
#include "KxLooperX.h"
#include "KxReverserX.h"
#include "KxScratchLooper.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

namespace kxtest {
namespace {

constexpr int kTick = 64;

struct SwitchOutCase {
    KxLane lane;
    const char* name;
    double rate;
    float release; // the lane's Release raw value
};

void PrintTo(const SwitchOutCase& c, std::ostream* os) { *os << c.name << " " << c.rate << " " << c.release; }

std::vector<SwitchOutCase> switchOutCases(std::initializer_list<double> rates = {44100.0, 96000.0})
{
    const std::pair<KxLane, const char*> lanes[] = {
        {KxLane::Loop, "Loop"}, {KxLane::Scratch, "Scratch"}, {KxLane::Reverse, "Reverse"}, {KxLane::Stretch, "Stretch"}};
    std::vector<SwitchOutCase> cases;
    for (const auto& [lane, name] : lanes)
        for (double rate : rates)
            for (float release : {0.0f, 0.4f})
                cases.push_back({lane, name, rate, release});
    return cases;
}

std::string caseName(const ::testing::TestParamInfo<SwitchOutCase>& info)
{
    const SwitchOutCase& c = info.param;
    return std::string(c.name) + "_" + std::to_string(static_cast<int>(c.rate)) + "Hz_Release" +
           std::to_string(static_cast<int>(c.release * 10.0f + 0.5f));
}

// The largest first and second differences of x over [from, to), each taken only
// where all its samples lie inside.
struct Steps {
    float first = 0.0f;
    float second = 0.0f;
};

Steps stepsWithin(const Signal& x, size_t from, size_t to)
{
    Steps s;
    for (size_t i = from + 1; i < to; ++i)
        s.first = std::max(s.first, std::fabs(x[i] - x[i - 1]));
    for (size_t i = from + 2; i < to; ++i)
        s.second = std::max(s.second, std::fabs(x[i] - 2.0f * x[i - 1] + x[i - 2]));
    return s;
}

class LaneSwitchOutTest : public EngineTest, public ::testing::WithParamInterface<SwitchOutCase>
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        const SwitchOutCase& c = GetParam();
        setRate(c.rate);
        plainStart();
        set(KxLaneTable::of(c.lane).releaseId, c.release);
    }
    KxBufferEffect& effect() { return *static_cast<KxBufferEffect*>(client->laneEngines[static_cast<std::size_t>(GetParam().lane)]); }
    // First tick whose first frame lies in `step` (from 0) at 4 steps per beat and 120 BPM.
    int firstTickOfStep(int step) const
    {
        return static_cast<int>(std::ceil(step * GetParam().rate * 0.125 / kTick));
    }
    // Renders ticks [from, to) of the input, one host block per tick, appending their
    // output to `out` and the gate the effect holds after each to `gates`.
    void renderTicks(const Signal& input, int from, int to, Signal& out, std::vector<float>& gates)
    {
        for (int t = from; t < to; ++t) {
            const Signal piece(input.begin() + t * kTick, input.begin() + (t + 1) * kTick);
            const Signal o = render(piece, {kTick}).left;
            out.insert(out.end(), o.begin(), o.end());
            gates.push_back(effect().gate.last);
        }
    }
    // The tone under one zone on steps 5 to 8, to be rendered tick by tick.
    struct ZoneRun {
        int releaseStart = 0; // the tick at which the zone has ended
        int ticks = 0;
        Signal input;
        Signal out;
        std::vector<float> gates;
    };
    ZoneRun zoneOverTone(double secondsAfterTheZone)
    {
        const SwitchOutCase& c = GetParam();
        drawZone(c.lane, 4, 7);
        ZoneRun run;
        run.releaseStart = firstTickOfStep(8);
        run.ticks = run.releaseStart + static_cast<int>(secondsAfterTheZone * c.rate / kTick);
        run.input = sine(static_cast<size_t>(run.ticks * kTick), 220.0, c.rate, 0.25f);
        return run;
    }
};

TEST_P(LaneSwitchOutTest, TheZonesEndStepsNoFurtherThanTheEffectsOwnRelease)
{
    ZoneRun run = zoneOverTone(0.2);
    const int releaseStart = run.releaseStart, ticks = run.ticks;
    const Signal& out = run.out;
    const std::vector<float>& gates = run.gates;
    renderTicks(run.input, 0, ticks, run.out, run.gates);

    // The tick at which the effect sees its gate close, after the release.
    int closing = releaseStart;
    while (closing < ticks && gates[static_cast<size_t>(closing)] != 0.0f)
        ++closing;
    ASSERT_LT(closing + 2, ticks);
    ASSERT_GT(closing, releaseStart + 1);
    const size_t fadeStart = static_cast<size_t>(closing) * kTick;
    const Steps release = stepsWithin(out, static_cast<size_t>(releaseStart) * kTick, fadeStart);
    const Steps switchOut = stepsWithin(out, fadeStart - 2, fadeStart + 2 * kTick);
    EXPECT_LE(switchOut.first, 1.5f * release.first) << "release " << release.first;
    EXPECT_LE(switchOut.second, 1.5f * release.second) << "release " << release.second;
    // The effect has left: it rests, and what remains of it in the output is the DC
    // blocker's memory of the zone, fading.
    EXPECT_FALSE(effect().fadingOut());
    const Signal plain = dcBlocked(run.input);
    for (size_t i = fadeStart + 16 * kTick; i < out.size(); ++i)
        ASSERT_NEAR(out[i], plain[i], 2e-3f) << i;
}

// Whether the lane's effect plays a capture it has just begun, with no re-trigger
// crossfade from an earlier sound.
bool playsAFreshStart(KxLane lane, KxBufferEffect& fx)
{
    switch (lane) {
    case KxLane::Loop: {
        const auto& loop = static_cast<KxLooperX&>(fx);
        return loop.playing && loop.capturing == 1 && loop.fadeCountdown == 0.0f;
    }
    case KxLane::Scratch: {
        auto& scratch = static_cast<KxScratchLooper&>(fx);
        return scratch.playing && !scratch.rearmRequest.load() && scratch.crossfadeCountdown == 0;
    }
    case KxLane::Reverse: {
        const auto& reverse = static_cast<KxReverserX&>(fx);
        return reverse.playing && !reverse.retrigger;
    }
    case KxLane::Stretch: {
        const auto& stretch = static_cast<KxBeatStretcher&>(fx);
        return stretch.gateOpen && stretch.capturing == 1 && stretch.retriggerFade == 0;
    }
    default: return false;
    }
}

// At 44.1 kHz both releases end on a level whose wet ramp still has a tick to go (at
// other rates a release may end so close to 0 that the ramp lands on it at once).
class LaneFadeRetriggerTest : public LaneSwitchOutTest {};

TEST_P(LaneFadeRetriggerTest, ANewZoneWithinTheFadeOutStartsTheEffectAfresh)
{
    ZoneRun run = zoneOverTone(0.3);
    const Signal& input = run.input;
    Signal& out = run.out;
    std::vector<float>& gates = run.gates;
    const int ticks = run.ticks;
    renderTicks(input, 0, run.releaseStart, out, gates);
    int t = run.releaseStart;
    for (; t < ticks && gates.back() != 0.0f; ++t)
        renderTicks(input, t, t + 1, out, gates);
    ASSERT_LT(t + 1, ticks);
    ASSERT_TRUE(effect().fadingOut()); // in its fade-out tick
    // The fade-out ends at the next tick's clock(); a zone under the step the sequence
    // plays opens the gate before it.
    const int step = static_cast<int>(client->systemInfo.songPositionD * 4.0);
    drawZone(GetParam().lane, step, step + 1);
    renderTicks(input, t, t + 1, out, gates);
    EXPECT_NE(gates.back(), 0.0f);
    EXPECT_FALSE(effect().fadingOut());
    EXPECT_TRUE(playsAFreshStart(GetParam().lane, effect()));
    // The new zone is heard once its attack is through.
    renderTicks(input, t + 1, ticks, out, gates);
    const Signal plain = dcBlocked(input);
    double heard = 0.0;
    const size_t from = static_cast<size_t>(t + 16) * kTick;
    for (size_t i = from; i < out.size(); ++i)
        heard += std::fabs(out[i] - plain[i]);
    EXPECT_GT(heard / static_cast<double>(out.size() - from), 1e-3);
}

INSTANTIATE_TEST_SUITE_P(BufferLanes, LaneSwitchOutTest, ::testing::ValuesIn(switchOutCases()), caseName);
INSTANTIATE_TEST_SUITE_P(BufferLanes, LaneFadeRetriggerTest, ::testing::ValuesIn(switchOutCases({44100.0})), caseName);

} // namespace
} // namespace kxtest
