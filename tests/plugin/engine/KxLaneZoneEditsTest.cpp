// A lane that sounds while the window edits its zones: an edit that leaves the first and
// last step of the sounding zone as they were lets it play on (its effect sees the same
// gate, so a loop keeps what it captured); an edit that moves either starts it again.
#include "KxEngineRig.h"

#include "KxFloatZoneHandler.h"
#include "KxLIB.h"
#include "KxLaneTable.h"
#include "KxUndoManager.h"

#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace kxtest {
namespace {

constexpr int kTick = 64;
constexpr std::size_t kLoop = static_cast<std::size_t>(KxLane::Loop);

int firstTickOfStep(int step) { return static_cast<int>(std::ceil(step * 5512.5 / kTick)); }

class LaneZoneEditsTest : public EngineTest
{
protected:
    void TearDown() override
    {
        unplug();
        EngineTest::TearDown();
    }
    // A new object at a plain start whose Loop lane drives a probe.
    void startWithProbe()
    {
        unplug();
        newClient();
        plainStart();
        probe = std::make_unique<ProbeEffect>(client->systemInfo);
        client->laneEngines[kLoop] = probe.get();
    }
    void unplug()
    {
        if (client)
            client->laneEngines[kLoop] = nullptr;
        probe.reset();
    }
    KxLaneZones& loop() { return *client->laneZones[kLoop]; }
    void runTicks(int ticks) { render(sine(static_cast<size_t>(ticks * kTick), 300.0, kRate, 0.1f), {kTick}); }

    std::unique_ptr<ProbeEffect> probe;
};

KxZone* zoneOf(KxLaneZones& zones, int lo)
{
    for (KxZone* z : zones.lanes[0]->zones)
        if (z->lo == lo)
            return z;
    return nullptr;
}

void draw(KxLaneZones& zones, int lo, int hi)
{
    KxZone* zone = zones.createZone(0);
    zone->setHiLoKey(lo, hi);
    ASSERT_TRUE(zones.addZone(zone));
}

struct ZoneEdit {
    const char* edit;
    std::vector<std::pair<int, int>> zones; // drawn in this order before the run
    int step;                               // the step the edit lands in
    bool startsAgain;
    std::function<void(KxLaneZones&)> apply;
};

TEST_F(LaneZoneEditsTest, AnEditThatKeepsTheSoundingZonesStepsLetsItPlayOnAndOneThatMovesThemStartsItAgain)
{
    const ZoneEdit edits[] = {
        {"a zone drawn before it", {{2, 3}, {8, 15}}, 12, false,
         [](KxLaneZones& z) { draw(z, 0, 1); }},
        {"a zone deleted before it", {{2, 3}, {8, 15}}, 12, false,
         [](KxLaneZones& z) { z.remZone(zoneOf(z, 2)); }},
        {"a zone drawn after it", {{2, 3}, {8, 15}}, 12, false,
         [](KxLaneZones& z) { draw(z, 20, 21); }},
        {"a paste of the same zones", {{2, 3}, {8, 15}}, 12, false,
         [](KxLaneZones& z) {
             z.copyDimensional(0, 0);
             z.pasteDimensional(0, 0);
         }},
        // From this seed the third random lane of 32 steps is [0, 1], [3, 3], [5, 8].
        {"a random lane that keeps its span", {{5, 8}}, 6, false,
         [](KxLaneZones& z) {
             KxLIB::randStart = 64523;
             KxFloatZoneHandler scratch(nullptr, 1, true);
             scratch.randomize(32);
             scratch.randomize(32);
             z.doDimensionalRandomize();
         }},
        // Drawn out of order, the zones' numbers are not their places in the list.
        {"an undo of a zone drawn before it", {{8, 15}, {2, 3}}, 12, false,
         [](KxLaneZones& z) {
             KxUndoManager undo;
             undo.createUndo(z.getChunkInterface());
             draw(z, 0, 1);
             undo.doUndo();
             EXPECT_EQ(zoneOf(z, 0), nullptr);
         }},
        {"its last step moved", {{2, 3}, {8, 15}}, 12, true,
         [](KxLaneZones& z) { zoneOf(z, 8)->setHi(16); }},
        {"its first step moved", {{2, 3}, {8, 15}}, 12, true,
         [](KxLaneZones& z) { zoneOf(z, 8)->setLo(9); }},
        {"a paste that moves it", {{2, 3}, {8, 15}}, 12, true,
         [](KxLaneZones& z) {
             KxFloatZoneHandler other(nullptr, 1, true);
             KxZone* zone = other.createZone(0);
             zone->setHiLoKey(10, 15);
             other.addZone(zone);
             z.lanes[0]->copyFrom(&other);
         }},
    };
    for (const ZoneEdit& e : edits) {
        startWithProbe();
        for (const auto& [lo, hi] : e.zones)
            draw(loop(), lo, hi);
        runTicks(firstTickOfStep(e.step) + 2);
        ASSERT_FALSE(probe->gates.empty()) << e.edit;
        const float sounding = probe->gates.back();
        ASSERT_GT(sounding, 0.0f) << e.edit;
        probe->gates.clear();
        e.apply(loop());
        runTicks(firstTickOfStep(e.step + 1) - firstTickOfStep(e.step) - 4);
        ASSERT_FALSE(probe->gates.empty()) << e.edit;
        bool again = false;
        for (float gate : probe->gates) {
            EXPECT_GT(gate, 0.0f) << e.edit;
            again = again || gate != sounding;
        }
        EXPECT_EQ(again, e.startsAgain) << e.edit;
    }
}

} // namespace
} // namespace kxtest
