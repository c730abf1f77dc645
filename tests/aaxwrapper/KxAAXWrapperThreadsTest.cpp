// The host's three threads at once on one instance: the audio thread renders a busy
// pattern (every lane switched in and out, modulation tables driving their
// destinations), the host's main thread automates every host parameter, and a third
// restores presets and saves the state. Built with ThreadSanitizer (./build.sh tsan)
// this shows every value the threads share going through atomics.
#include "KxAAXDescription.h"
#include "KxAAXWrapperRig.h"
#include "KxLaneTable.h"
#include "KxSignals.h"
#include "KxUniClient.h"
#include "KxZone.h"

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using kxtest::KxAAXWrapperTest;

KxUniClient& objectOf(AAXHostInstance& instance) { return *kxtest::wrapperOf(instance)->plugin; }

// Zones all over every lane, both modulation tables of every lane on a destination.
void busyPattern(AAXHostInstance& instance, float selector) {
    KxUniClient& object = objectOf(instance);
    for (const KxLaneRow& row : KxLaneTable::rows) {
        KxLaneZones& zones = *object.laneZones[static_cast<std::size_t>(row.lane)];
        for (const auto& [lo, hi] : {std::pair{0, 3}, {6, 9}, {12, 20}, {24, 31}}) {
            KxZone* zone = zones.createZone(0);
            zone->setHiLoKey(lo, hi);
            ASSERT_TRUE(zones.addZone(zone));
        }
        object.setParameter(row.listA, selector);
        object.setParameter(row.listB, 1.0f - selector);
    }
    object.setParameter(101, 0.7f); // some dry signal
    object.setParameter(116, 0.3f); // swing
}

} // namespace

TEST_F(KxAAXWrapperTest, StressRenderingWhileTheHostAutomatesEveryParameterAndRestoresAndSavesStates) {
    // Two presets to restore in turn: the busy pattern with two sets of destinations.
    std::vector<AAXHostState> presets(2);
    for (std::size_t k = 0; k < presets.size(); ++k) {
        auto source = kxtest::makeInstance(*plugin);
        ASSERT_TRUE(source);
        busyPattern(*source, k == 0 ? 0.3f : 0.8f);
        ASSERT_EQ(source->SaveState(presets[k]), AAX_SUCCESS);
    }
    auto instance = kxtest::makeInstance(*plugin);
    ASSERT_TRUE(instance);
    ASSERT_EQ(instance->RestoreState(presets[0]), AAX_SUCCESS);
    instance->Transport().playing = true;
    std::vector<std::string> ids;
    for (const AAXHostParameterInfo& info : instance->Parameters())
        if (info.id != instance->BypassID()) ids.push_back(info.id);
    ASSERT_EQ(ids.size(), 117u);

    std::atomic<bool> done{false};
    std::atomic<int> started{0};
    auto startTogether = [&] {
        started.fetch_add(1);
        while (started.load() < 3) std::this_thread::yield();
    };

    std::atomic<int> automated{0};
    std::thread automation([&] {
        startTogether();
        std::uint32_t state = 12345;
        while (!done.load()) {
            for (const std::string& id : ids) {
                state = state * 1664525u + 1013904223u;
                instance->SetParameter(id, static_cast<double>(state >> 8) / 16777216.0);
                ++automated;
            }
        }
    });
    std::atomic<int> restored{0};
    std::thread states([&] {
        startTogether();
        while (!done.load()) {
            EXPECT_EQ(instance->RestoreState(presets[static_cast<std::size_t>(restored.load() % 2)]), AAX_SUCCESS);
            AAXHostState saved;
            EXPECT_EQ(instance->SaveState(saved), AAX_SUCCESS);
            ++restored;
        }
    });

    startTogether();
    const int block = 256;
    const kxtest::Signal tone = kxtest::sine(static_cast<std::size_t>(block) * 16, 330.0, 44100.0, 0.4f);
    kxtest::AudioBlock io(block);
    int rendered = 0;
    // At least two passes of the 16-step loop at 120 BPM, and until each other thread has
    // had its turn several times.
    while (rendered < 700 || automated < 117 * 4 || restored < 4) {
        for (auto& channel : io.in)
            std::copy_n(tone.begin() + (rendered % 16) * block, block, channel.begin());
        if (instance->Render(io.inPointers.data(), io.outPointers.data(), block) != AAX_SUCCESS) {
            ADD_FAILURE() << "render call " << rendered << " failed";
            break;
        }
        ++rendered;
    }
    done.store(true);
    automation.join();
    states.join();
    EXPECT_GE(restored, 4);
    EXPECT_GE(automated, 117 * 4);
}
