// Host states whose float records hold values no knob gives (NaN, huge, far out of
// range), restored through the host and then rendered with the lanes busy: the render
// stays finite, defined and bounded.
#include "KxAAXDescription.h"
#include "KxAAXWrapperRig.h"
#include "KxLaneTable.h"
#include "KxParameterObject.h"
#include "KxParameterTable.h"
#include "KxRelaxed.h"
#include "KxSignals.h"
#include "KxUniClient.h"
#include "KxZone.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using kxtest::KxAAXWrapperTest;

constexpr float kInputPeak = 0.5f;

KxUniClient& objectOf(AAXHostInstance& instance) { return *kxtest::wrapperOf(instance)->plugin; }

// Zones all over every lane's current pattern, the loop bar over the whole sequence.
void busyPattern(KxUniClient& object) {
    for (const KxLaneRow& row : KxLaneTable::rows) {
        KxLaneZones& zones = *object.laneZones[static_cast<std::size_t>(row.lane)];
        for (const auto& [lo, hi] : {std::pair{0, 3}, {6, 9}, {12, 20}, {24, 31}}) {
            KxZone* zone = zones.createZone(0);
            zone->setHiLoKey(lo, hi);
            ASSERT_TRUE(zones.addZone(zone));
        }
    }
}

// The bound float of the record with that parameter identifier, written as a preset load
// would leave it (the state writer stores what the float holds).
void storeRecord(KxUniClient& object, int paramId, float value) {
    KxParameterObject* record = object.parameters.findByParamId(paramId);
    ASSERT_TRUE(record && record->value) << paramId;
    kxr::put(*record->value, value);
}

// A state saved from an instance with a busy pattern after `edit` changed its records.
template <class Edit>
AAXHostState hostileState(AAXHostPlugin& plugin, Edit edit) {
    auto source = kxtest::makeInstance(plugin);
    EXPECT_TRUE(source);
    AAXHostState state;
    if (!source) return state;
    KxUniClient& object = objectOf(*source);
    busyPattern(object);
    object.setParameter(101, 0.7f); // some dry signal in the mix
    edit(object);
    EXPECT_EQ(source->SaveState(state), AAX_SUCCESS);
    return state;
}

struct RenderSummary {
    bool finite = true;
    float peak = 0.0f;
};

// Restores the state into a fresh instance and renders four seconds of music through it
// while the transport plays, in host blocks of 512.
RenderSummary restoreAndRender(AAXHostPlugin& plugin, const AAXHostState& state) {
    RenderSummary summary;
    auto instance = kxtest::makeInstance(plugin);
    EXPECT_TRUE(instance);
    if (!instance) return summary;
    EXPECT_EQ(instance->RestoreState(state), AAX_SUCCESS);
    instance->Transport().playing = true;
    const int block = 512;
    const kxtest::Signal tone = kxtest::sine(44100 * 4, 220.0, 44100.0, 0.3f);
    const kxtest::Signal hiss = kxtest::noise(tone.size(), 17, kInputPeak - 0.3f);
    kxtest::AudioBlock io(block);
    for (std::size_t at = 0; at + block <= tone.size(); at += block) {
        for (auto& channel : io.in)
            for (int i = 0; i < block; ++i) channel[static_cast<std::size_t>(i)] = tone[at + i] + hiss[at + i];
        instance->Render(io.inPointers.data(), io.outPointers.data(), block);
        for (const auto& channel : io.out)
            for (float x : channel) {
                summary.finite = summary.finite && std::isfinite(x);
                if (std::isfinite(x)) summary.peak = std::max(summary.peak, std::fabs(x));
            }
    }
    return summary;
}

} // namespace

TEST_F(KxAAXWrapperTest, AStateWithNaNInStopMixAndVinylSizeRendersFiniteAudio) {
    const AAXHostState state = hostileState(*plugin, [](KxUniClient& object) {
        storeRecord(object, 29, std::numeric_limits<float>::quiet_NaN()); // StopMix
        storeRecord(object, 27, std::numeric_limits<float>::quiet_NaN()); // VinylSize
    });
    const RenderSummary out = restoreAndRender(*plugin, state);
    EXPECT_TRUE(out.finite);
    EXPECT_GT(out.peak, 0.0f);
}

TEST_F(KxAAXWrapperTest, ANaNFromAStateFallsBackToTheRecordsStartValue) {
    const AAXHostState state = hostileState(*plugin, [](KxUniClient& object) {
        storeRecord(object, 29, std::numeric_limits<float>::quiet_NaN());
        storeRecord(object, 27, std::numeric_limits<float>::infinity());
        storeRecord(object, 1, -std::numeric_limits<float>::infinity());
    });
    auto instance = kxtest::makeInstance(*plugin);
    ASSERT_TRUE(instance);
    ASSERT_EQ(instance->RestoreState(state), AAX_SUCCESS);
    KxUniClient& object = objectOf(*instance);
    for (int id : {29, 27, 1}) {
        float start = 0.0f;
        for (const KxParameterRow& row : KxParameterTable::rows)
            if (row.paramId == id && row.boundToFloat()) start = row.startValue;
        EXPECT_EQ(object.getParameter(id), start) << id;
    }
}

TEST_F(KxAAXWrapperTest, AStateWithAHugeStretchGrainSizeRendersWithoutUndefinedBehaviour) {
    for (float huge : {1.48e38f, -1e30f, std::numeric_limits<float>::max()}) {
        const AAXHostState state =
            hostileState(*plugin, [huge](KxUniClient& object) { storeRecord(object, 23, huge); }); // StretchGrains
        const RenderSummary out = restoreAndRender(*plugin, state);
        EXPECT_TRUE(out.finite) << huge;
        EXPECT_GT(out.peak, 0.0f) << huge;
    }
}

// Every float record at 5.0 (and at -5.0): with an input peak of 0.5 (-6 dBFS) the output
// stays below 2.0 (+6 dBFS), as loud as the loudest in-range settings make it.
TEST_F(KxAAXWrapperTest, AStateWithEveryFloatRecordFarOutOfRangeGivesBoundedOutput) {
    for (float far : {5.0f, -5.0f}) {
        const AAXHostState state = hostileState(*plugin, [far](KxUniClient& object) {
            for (const KxParameterRow& row : KxParameterTable::rows)
                if (row.binding == KxParameterBinding::Float && row.snapId != -1) storeRecord(object, row.paramId, far);
        });
        const RenderSummary out = restoreAndRender(*plugin, state);
        EXPECT_TRUE(out.finite) << far;
        EXPECT_LT(out.peak, 2.0f) << far;
        std::printf("records at %g: peak %g (%.1f dBFS)\n", static_cast<double>(far), static_cast<double>(out.peak),
                    20.0 * std::log10(static_cast<double>(out.peak)));
    }
}
