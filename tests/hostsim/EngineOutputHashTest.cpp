// The whole engine renders, to the bit, what it rendered when these hashes were taken:
// 30 s at 48 kHz of noise, silence and clicks in random host blocks, with the transport
// playing at 120 BPM, under the demo preset (also with an equal-power global mix), a preset with every lane busy, and one with
// no lane on (the silences let it fall asleep and the clicks wake it), one whose
// filter follows the input while its settings and the tempo change, one whose Stretch
// gate opens after sitting closed, one whose lanes are switched in after long idles
// (in random host blocks and in blocks of 64 and 100),
// the demo preset and no lane on in host blocks of fixed lengths, and the demo preset
// with the tempo and the lanes' levels moved while it sleeps, or its modulation tables
// edited awake and asleep, and the Stutter and Filter lanes switched while it sleeps and
// woken inside their zones, and no lane on with zones drawn and cleared as it plays. Work on the frame
// loop, the idle lanes, the silence detector and the master stage must leave the sound
// as it is; a change of sound that is meant shows here, and its new hash is printed.
#include "HsDemo.h"
#include "HsPresetMaker.h"
#include "KxFakeHost.h"
#include "KxFakeTransport.h"
#include "KxOutputHash.h"
#include "KxTableXY.h"
#include "KxTestHome.h"
#include "KxUniClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using namespace hostsim;
using namespace kxtest;

namespace {

constexpr double kRate = 48000.0;
constexpr size_t kFrames = static_cast<size_t>(30 * 48000);

// Something done between two host blocks once the render reaches `seconds`.
struct EngineEvent {
    double seconds;
    void (*act)(KxUniClient&, FakeTransport&);
};

struct EngineCase {
    const char* name;
    HsPresetPlan (*plan)();
    bool sleeps; // the silences are long enough for the engine to fall asleep
    std::uint64_t held;
    std::vector<EngineEvent> events = {};
    int block = 0; // every host block this long; 0: random lengths of 1 to 1024
};

void PrintTo(const EngineCase& c, std::ostream* out) { *out << c.name; }

HsPresetPlan everyLaneBusy() {
    HsPresetPlan plan;
    plan.values = {{116, 0.5f}, {421, 1.0f}}; // swing, retrigger
    for (const KxLaneRow& row : KxLaneTable::rows)
        for (int lo = 0; lo < 32; lo += 3)
            plan.zones.push_back({row.lane, lo, std::min(lo + 1, 31), 0});
    return plan;
}

HsPresetPlan noLane() { return HsPresetPlan{}; }

// The demo with "powerlaw" on: the global wet and dry gains are square roots.
HsPresetPlan demoEqualPower() {
    HsPresetPlan plan = demoPresetPlan();
    plan.values.push_back({420, 1.0f}); // powerlaw
    plan.values.push_back({101, 0.3f}); // global wet
    return plan;
}

// The filter lane on every other step with its cut-off following the input's envelope.
HsPresetPlan filterFollowsInput() {
    HsPresetPlan plan;
    plan.values = {{44, 0.15f}, {46, 0.6f}, {47, 0.3f}, {48, 0.4f}}; // cut-off, peak amount, attack, decay
    for (int lo = 0; lo < 32; lo += 2)
        plan.zones.push_back({KxLane::Filter, lo, lo, 0});
    return plan;
}

// The follower's mode switched while it runs, its attack and decay changed between
// blocks, and host tempo changes that move its decay at a tick inside a block.
const std::vector<EngineEvent> kFollowerEvents = {
    {0.0, [](KxUniClient& c, FakeTransport&) { c.setParameter(411, 1.0f); }},
    {3.1, [](KxUniClient& c, FakeTransport&) { c.setParameter(47, 0.7f); }},
    {5.2, [](KxUniClient&, FakeTransport& t) { t.setTempo(97.0); }},
    {6.3, [](KxUniClient& c, FakeTransport&) { c.setParameter(48, 0.1f); }},
    {8.0, [](KxUniClient& c, FakeTransport&) { c.setParameter(411, 0.0f); }},
    {11.4, [](KxUniClient&, FakeTransport& t) { t.setTempo(133.0); }},
    {13.93, [](KxUniClient&, FakeTransport& t) { t.setTempo(109.0); }},
    {14.0, [](KxUniClient& c, FakeTransport&) { c.setParameter(411, 1.0f); }},
    {17.5, [](KxUniClient& c, FakeTransport&) { c.setParameter(47, 0.05f); }},
    {20.2, [](KxUniClient&, FakeTransport& t) { t.setTempo(120.0); }},
    {22.6, [](KxUniClient& c, FakeTransport&) { c.setParameter(48, 0.8f); }},
    {25.0, [](KxUniClient& c, FakeTransport&) { c.setParameter(411, 0.0f); }},
    {27.0, [](KxUniClient& c, FakeTransport&) { c.setParameter(411, 1.0f); }},
};

// Stretch alone on two steps of the bar: its gate sits closed for most of every bar
// (through noise and through silences) before it opens again.
HsPresetPlan stretchNowAndThen() {
    HsPresetPlan plan;
    plan.zones = {{KxLane::Stretch, 0, 1, 0}, {KxLane::Stretch, 20, 20, 0}};
    return plan;
}

// Every lane switched out for long stretches and in again: over noise, over silence
// (where the engine falls asleep meanwhile) and straight into a click.
void switchLanes(KxUniClient& c, float on) {
    for (const KxLaneRow& row : KxLaneTable::rows)
        c.setParameter(row.enableId, on);
}
const std::vector<EngineEvent> kLaneSwitchEvents = {
    {1.3, [](KxUniClient& c, FakeTransport&) { switchLanes(c, 0.0f); }},
    {9.7, [](KxUniClient& c, FakeTransport&) { switchLanes(c, 1.0f); }},
    {12.1, [](KxUniClient& c, FakeTransport&) { switchLanes(c, 0.0f); }},
    {21.0, [](KxUniClient& c, FakeTransport&) { switchLanes(c, 1.0f); }},
    {23.5, [](KxUniClient& c, FakeTransport&) { switchLanes(c, 0.0f); }},
    {28.2, [](KxUniClient& c, FakeTransport&) { switchLanes(c, 1.0f); }},
};

// While the engine sleeps (and only then) the host's tempo moves, and so do the levels
// and the choice that decide whether a resting lane must run again: the delays' and the
// reverb's dry levels and the Vinyl lane's engine.
void editWhileAsleep(KxUniClient& c, FakeTransport& t, double tempo, float level, float vinyl) {
    if (!c.asleep)
        return;
    t.setTempo(tempo);
    c.setParameter(34, level);        // TonalLevel
    c.setParameter(65, level);        // DelayDryLev
    c.setParameter(71, 1.0f - level); // ReverbDryLevel
    c.setParameter(474, vinyl);       // Vinyl "Switch"
}
void slowerWhileAsleep(KxUniClient& c, FakeTransport& t) { editWhileAsleep(c, t, 97.0, 0.2f, 1.0f); }
void fasterWhileAsleep(KxUniClient& c, FakeTransport& t) { editWhileAsleep(c, t, 131.0, 0.9f, 0.0f); }
std::vector<EngineEvent> asleepEdits() {
    std::vector<EngineEvent> events;
    for (int k = 0; k < 300; ++k)
        events.push_back({0.1 * k, k % 2 ? &slowerWhileAsleep : &fasterWhileAsleep});
    return events;
}

// Every lane's two modulation tables drive a destination, and single steps of them are
// rewritten now and then, awake and asleep, one table after another.
int nextTableEdit = 0;
void routeEveryTable(KxUniClient& c, FakeTransport&) {
    nextTableEdit = 0;
    for (const KxLaneRow& row : KxLaneTable::rows) {
        c.setParameter(row.listA, 0.3f);
        c.setParameter(row.listB, 0.7f);
    }
}
void editOneTableStep(KxUniClient& c, FakeTransport&) {
    const int k = nextTableEdit++;
    KxTableXY& table = *c.modulationTables[static_cast<std::size_t>(k) % c.modulationTables.size()];
    table.setValue(static_cast<unsigned long>(k * 7 % 32), static_cast<float>(k * 13 % 100) / 100.0f);
}
std::vector<EngineEvent> tableEdits() {
    std::vector<EngineEvent> events = {{0.0, &routeEveryTable}};
    for (int k = 1; k < 120; ++k)
        events.push_back({0.23 * k, &editOneTableStep});
    return events;
}

// The Stutter and the Filter, the two lanes that run at every tick, on every other step,
// switched out and in again only while the engine sleeps: each wake-up finds them in a
// zone with the switch just turned, their envelopes and the Stutter's pattern carried
// through the sleep.
HsPresetPlan stutterAndFilterZones() {
    HsPresetPlan plan;
    plan.values = {{39, 0.8f}, {44, 0.3f}}; // StutterMix, cut-off
    for (int lo = 0; lo < 32; lo += 2) {
        plan.zones.push_back({KxLane::Stutter, lo, lo, 0});
        plan.zones.push_back({KxLane::Filter, lo + 1, lo + 1, 0});
    }
    return plan;
}
void switchTickLanesWhileAsleep(KxUniClient& c, float on) {
    if (!c.asleep)
        return;
    for (const KxLaneRow& row : KxLaneTable::rows)
        if (row.lane == KxLane::Stutter || row.lane == KxLane::Filter)
            c.setParameter(row.enableId, on);
}
std::vector<EngineEvent> tickLanesSwitchedAsleep() {
    std::vector<EngineEvent> events;
    for (int k = 0; k < 300; ++k)
        events.push_back({0.1 * k, k % 2 ? [](KxUniClient& c, FakeTransport&) { switchTickLanesWhileAsleep(c, 1.0f); }
                                         : [](KxUniClient& c, FakeTransport&) { switchTickLanesWhileAsleep(c, 0.0f); }});
    return events;
}

// Zones drawn and cleared again on one lane after another while the engine plays, at
// moments that fall inside steps as well as on their edges.
int nextZoneEdit = 0;
void editZones(KxUniClient& c, FakeTransport&) {
    const int k = nextZoneEdit++;
    const KxLaneRow& row = KxLaneTable::rows[static_cast<std::size_t>(k / 2) % KxLaneTable::rows.size()];
    KxLaneZones& zones = *c.laneZones[static_cast<std::size_t>(row.lane)];
    if (k % 2 == 0) {
        KxZone* zone = zones.createZone(0);
        zone->setHiLoKey(k * 5 % 32, std::min(k * 5 % 32 + 3, 31));
        zones.addZone(zone);
    } else {
        zones.clearZones(false);
    }
}
std::vector<EngineEvent> zoneEdits() {
    std::vector<EngineEvent> events = {{0.0, [](KxUniClient&, FakeTransport&) { nextZoneEdit = 0; }}};
    for (int k = 1; k < 70; ++k)
        events.push_back({0.41 * k, &editZones});
    return events;
}

const EngineCase kCases[] = {
    {"DemoPreset", &demoPresetPlan, true, 0x2fd27ef1db6ffba1ull},
    // The loopers replay what they hold through every silence.
    {"EveryLaneBusy", &everyLaneBusy, false, 0xeb365629ca2b5ce3ull},
    {"NoLane", &noLane, true, 0xae09ec451b43e3b2ull},
    {"FilterFollowsInput", &filterFollowsInput, true, 0xe98480ff2e6d7629ull, kFollowerEvents},
    {"StretchNowAndThen", &stretchNowAndThen, true, 0x1989b3203f963ce9ull},
    {"LanesSwitchedBackIn", &everyLaneBusy, true, 0xd4886bfc1072e7d8ull, kLaneSwitchEvents},
    // Falling asleep and waking at every length of host block, shorter than a control
    // tick, a tick, between ticks and many ticks long.
    {"DemoInBlocksOf1", &demoPresetPlan, true, 0x153eb71804c9a1efull, {}, 1},
    {"DemoInBlocksOf17", &demoPresetPlan, true, 0xf02bee7b91d64aceull, {}, 17},
    {"DemoInBlocksOf64", &demoPresetPlan, true, 0xc30eb0f80dfc0746ull, {}, 64},
    {"DemoInBlocksOf100", &demoPresetPlan, true, 0xe21582609a011ad0ull, {}, 100},
    {"DemoInBlocksOf512", &demoPresetPlan, true, 0x3f5a000a0606126dull, {}, 512},
    {"DemoInBlocksOf1024", &demoPresetPlan, true, 0x8fc61126e4ec4bd2ull, {}, 1024},
    {"NoLaneInBlocksOf64", &noLane, true, 0xbf60811e8f023686ull, {}, 64},
    {"NoLaneInBlocksOf333", &noLane, true, 0x31de8ac5e6e9bfc1ull, {}, 333},
    // Woken at a tick boundary and inside a tick after edits made in its sleep.
    {"EditedAsleepInBlocksOf64", &demoPresetPlan, true, 0x7690b0693a9c8c9bull, asleepEdits(), 64},
    {"EditedAsleepInBlocksOf100", &demoPresetPlan, true, 0xf57d20ed2dc7b392ull, asleepEdits(), 100},
    {"TablesEditedInBlocksOf64", &demoPresetPlan, true, 0xae21ae166f966879ull, tableEdits(), 64},
    {"TablesEdited", &demoPresetPlan, true, 0xc357d413be039fd2ull, tableEdits()},
    // The lanes that run at every tick, switched while asleep and woken in their zones.
    {"TickLanesSwitchedAsleepInBlocksOf64", &stutterAndFilterZones, true, 0xd3013ef392149828ull, tickLanesSwitchedAsleep(), 64},
    {"TickLanesSwitchedAsleepInBlocksOf100", &stutterAndFilterZones, true, 0x43965f8de2fffee0ull, tickLanesSwitchedAsleep(), 100},
    {"LanesSwitchedBackInBlocksOf64", &everyLaneBusy, true, 0xff62bf42a72cb2beull, kLaneSwitchEvents, 64},
    {"ZonesEdited", &noLane, true, 0x4b3552ba7d3f452eull, zoneEdits()},
    {"ZonesEditedInBlocksOf64", &noLane, true, 0x56759ecfcadcaa61ull, zoneEdits(), 64},
    {"LanesSwitchedBackInBlocksOf100", &everyLaneBusy, true, 0xd79b833da0d3cd79ull, kLaneSwitchEvents, 100},
    // The equal-power mix's roots are the same bits on every processor.
    {"DemoEqualPower", &demoEqualPower, true, 0x7ce373e72588e809ull},
};

class EngineOutputHash : public TempHomeTest, public ::testing::WithParamInterface<EngineCase> {};

std::string caseName(const ::testing::TestParamInfo<EngineCase>& info) { return info.param.name; }

} // namespace

TEST_P(EngineOutputHash, RendersTheHeldOutputToTheBit) {
    const EngineCase& c = GetParam();
    std::string error;
    std::vector<unsigned char> preset = makePreset(c.plan(), &error);
    ASSERT_FALSE(preset.empty()) << error;

    FakeHost host;
    FakeTransport transport(kRate, 120.0);
    host.setTransport(&transport);
    auto client = std::make_unique<KxUniClient>(host.callback(), false);
    client->setSampleRate(static_cast<float>(kRate));
    client->setBlockSize(1024);
    client->resume();
    ASSERT_EQ(client->setChunk(preset.data(), static_cast<VstInt32>(preset.size()), false), 0);
    transport.setPlaying(true);

    const Signal left = noiseAndClicks(kFrames, kRate, 101);
    const Signal right = noiseAndClicks(kFrames, kRate, 102);
    Signal inL = left, inR = right;
    RenderResult out{Signal(kFrames), Signal(kFrames)};
    std::mt19937 generator(20261214u);
    std::uniform_int_distribution<int> size(1, 1024);
    bool slept = false;
    std::size_t due = 0;
    renderInto(*client, transport, inL.data(), inR.data(), out.left.data(), out.right.data(), kFrames,
               [&] { return c.block > 0 ? c.block : size(generator); },
               [&](size_t at) {
                   slept = slept || client->asleep;
                   for (; due < c.events.size() && c.events[due].seconds * kRate <= static_cast<double>(at); ++due)
                       c.events[due].act(*client, transport);
               });
    client.reset();
    host.setTransport(nullptr);
    // The programme reaches every state the held hash stands for.
    EXPECT_TRUE(allFinite(out.left) && allFinite(out.right));
    EXPECT_GT(rms(out.left), 1e-3);
    EXPECT_EQ(slept, c.sleeps);

    KxAudioHash hash;
    hash.add(out.left);
    hash.add(out.right);
    char line[96];
    std::snprintf(line, sizeof line, "{\"%s\", ..., 0x%016llxull},", c.name,
                  static_cast<unsigned long long>(hash.value()));
    EXPECT_EQ(hash.value(), c.held) << "now " << line;
}

INSTANTIATE_TEST_SUITE_P(EveryLoad, EngineOutputHash, ::testing::ValuesIn(kCases), caseName);
