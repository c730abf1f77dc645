// Per-tick cost of what the engine reads on the audio thread every 64 samples: the
// current row of all 30 step-table stacks and the zone lookups of the 15 lanes.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "KxSystemInfo.h"
#include "KxTableXY.h"
#include "KxZone.h"
#include "KxZoneHandlerContainer.h"

namespace {

using Container = KxZoneHandlerContainer<KxFloatZoneHandler>;

struct Instance {
    KxSystemInfo info{1, nullptr, nullptr, nullptr};
    std::vector<std::unique_ptr<KxTableXY>> stacks;
    std::vector<std::unique_ptr<Container>> lanes;

    Instance()
    {
        // As the plug-in builds them: two 8-step stutter stacks of one row and 28
        // 32-step modulation stacks of 12 rows; 15 lane containers of 12 patterns.
        for (int i = 0; i < 30; ++i) {
            auto s = std::make_unique<KxTableXY>(info, i < 2 ? 8 : 32, i < 2 ? 0 : 1, false);
            s->flags = 0x60300;
            s->setSizeY(i < 2 ? 1 : 12);
            s->setPosY(static_cast<unsigned long>(i < 2 ? 0 : 5));
            s->randomize();
            stacks.push_back(std::move(s));
        }
        for (int i = 0; i < 15; ++i) {
            auto c = std::make_unique<Container>(&info, i == 0 ? 0 : 1, 12, false);
            c->setMax(32);
            c->current = 5;
            c->engineCurrent = 5;
            for (int z = 0; z < 6; ++z) {
                KxZone* zone = c->createZone(0);
                zone->setHiLoKey(z * 5, z * 5 + 2);
                c->addZone(zone);
            }
            lanes.push_back(std::move(c));
        }
    }
};

void BM_EngineTickReads(benchmark::State& state)
{
    Instance instance;
    float previous[15] = {};
    unsigned long step = 0;
    for (auto _ : state) {
        const unsigned long s = step++ & 31;
        // Loop bar: the span of the first zone of the engine lane.
        const float lo = instance.lanes[0]->getEngineZoneLo(0);
        const float hi = instance.lanes[0]->getEngineZoneHi(0);
        benchmark::DoNotOptimize(hi - lo + 1.0f);
        // Effect lanes: the zone of the current step, a change to a positive number
        // being a new zone start.
        int starts = 0;
        for (int i = 1; i < 15; ++i) {
            const float zone = instance.lanes[i]->getEngineStepZone(s);
            starts += zone > 0.0f && zone != previous[i];
            previous[i] = zone;
        }
        benchmark::DoNotOptimize(starts);
        // Modulation and stutter tables: one value of the current row each.
        float sum = 0.0f;
        for (auto& stack : instance.stacks)
            sum += stack->getCurrentRowValue(stack->size > 8 ? s : s & 7);
        benchmark::DoNotOptimize(sum);
    }
    state.SetLabel("30 tables + 15 zone lanes per 64-sample tick");
}
BENCHMARK(BM_EngineTickReads);

} // namespace
