#include "KxUniClientProbe.h"

#include "KxRelaxed.h"

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace
{
using kxtest::ProbedClientTest;

// Deterministic values in -0.1 .. 1.1: the parameters' range and a little beyond.
struct Values
{
    std::uint32_t state;
    float next()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f * 1.2f - 0.1f;
    }
};

// The audio thread's part: inside the engine the ring it works on stays where it is, with
// its size, for the whole block.
struct AudioThread
{
    KxUniClient& client;
    std::atomic<bool>& stop;
    int blocks = 0;
    int silent = 0;
    int moved = 0;

    void operator()()
    {
        while (!stop.load()) {
            if (!client.enterEngine()) {
                ++silent;
                std::this_thread::yield();
                continue;
            }
            KxArray<float>& ring = *client.swingRing;
            float* const data = ring.data;
            const int size = client.swingRingSize;
            float sum = 0.0f;
            for (int i = 0; i < size; i += 64) {
                data[i] += 1.0f;
                sum += data[i];
            }
            client.swingRingWrite = size > 0 ? (client.swingRingWrite + 1) % size : 0;
            moved += client.swingRing.get() != &ring || ring.data != data || client.swingRingSize != size || sum < 0.0f;
            client.leaveEngine();
            ++blocks;
        }
    }
};

TEST_F(ProbedClientTest, HandshakeKeepsTheAudioThreadOutWhileTheRateChanges)
{
    std::atomic<bool> stop{false};
    AudioThread audio{*client, stop};
    std::thread audioThread(std::ref(audio));
    const float rates[] = {22050, 44100, 48000, 96000, 192000, 32000, 8000, 88200};
    for (int round = 0; round < 6; ++round)
        for (const float rate : rates)
            client->setSampleRate(rate);
    stop.store(true);
    audioThread.join();
    EXPECT_EQ(audio.moved, 0);
    EXPECT_EQ(client->swingRingSize, 88200);
    EXPECT_FALSE(client->guiLockRequest.load());
    EXPECT_FALSE(client->audioBusy.load());
}

TEST_F(ProbedClientTest, HandshakeWithAPollLimitGivesUpAndWithdrawsItsRequest)
{
    ASSERT_TRUE(client->enterEngine());
    EXPECT_FALSE(client->lockEngine(3));
    EXPECT_FALSE(client->guiLockRequest.load());
    client->leaveEngine();
    EXPECT_TRUE(client->lockEngine(3));
    EXPECT_TRUE(client->guiLockRequest.load());
    EXPECT_FALSE(client->enterEngine()) << "a standing request keeps the audio thread out";
    EXPECT_FALSE(client->audioBusy.load());
    client->unlockEngine();
    EXPECT_TRUE(client->enterEngine());
    client->leaveEngine();
}

// Main thread (editor and automation), loader (a preset's values) and audio thread
// (modulation, tempo re-derivation, MIDI-learned controls) all call the entry at once. The
// commands that rewrite zones and tables come from the editor only, and the effects' own
// parameter intake is left out: both are the concern of those objects, not of the entry.
TEST_F(ProbedClientTest, StressTheEntryFromMainLoaderAndAudioThreadsAtOnce)
{
    for (KxEffect*& engine : client->laneEngines)
        engine = nullptr;
    client->tapeEngine = nullptr;
    std::vector<int> presetIds;
    std::vector<int> learnedIds;
    for (KxParameterObject* record : client->parameters.allParameters) {
        // Presets hold neither the random buttons nor Chaos.
        if (record->snapId == -1)
            continue;
        presetIds.push_back(record->paramId);
        if (record->paramId != 373) // resets a Stutter table
            learnedIds.push_back(record->paramId);
    }
    std::atomic<bool> stop{false};
    std::atomic<int> started{0};
    auto waitForAll = [&] {
        started.fetch_add(1);
        while (started.load() < 3)
            std::this_thread::yield();
    };

    int loads = 0;
    std::thread loader([&] {
        waitForAll();
        Values v{7};
        while (!stop.load()) {
            for (const int id : presetIds)
                client->setParameter(id, v.next());
            ++loads;
        }
    });
    int blocks = 0;
    std::thread audio([&] {
        waitForAll();
        Values v{11};
        while (!stop.load()) {
            if (!client->enterEngine())
                continue;
            ++blocks;
            for (const KxLaneRow& row : KxLaneTable::rows) {
                KxLaneState& l = client->lanes[static_cast<std::size_t>(row.lane)];
                for (KxModSlot* slot : {&l.slotA, &l.slotB})
                    kxr::put(slot->slotValues[static_cast<std::size_t>(kxr::get(slot->destIndex))], v.next());
                client->mergeDestinations(row.lane);
            }
            for (const int id : {501, 36, 48})
                client->setParameter(id, v.next());
            const std::size_t pick = static_cast<std::size_t>(v.next() * 1000.0f + 1000.0f) % learnedIds.size();
            client->setParameter(learnedIds[pick], v.next());
            client->leaveEngine();
        }
    });

    waitForAll();
    Values v{3};
    for (int pass = 0; pass < 12; ++pass) {
        for (int id = -1; id <= 521; ++id)
            client->setParameter(id, v.next());
        for (const int button : {430, 431, 432, 433, 336, 337, 373, 424, 425}) {
            client->setParameter(button, 1.0f);
            client->setParameter(button, 0.0f);
        }
    }
    stop.store(true);
    loader.join();
    audio.join();
    EXPECT_GT(loads, 0);
    EXPECT_GT(blocks, 0);

    // Whatever the interleaving, every derived index stayed inside its table.
    EXPECT_GE(client->pageSelector.page, -1);
    EXPECT_LE(client->pageSelector.page, 13);
    for (const KxLaneRow& row : KxLaneTable::rows) {
        const KxLaneState& l = client->lanes[static_cast<std::size_t>(row.lane)];
        EXPECT_LE(l.slotA.destIndex, row.destinationCount);
        EXPECT_LE(l.slotB.destIndex, row.destinationCount);
    }
    EXPECT_GE(client->selectedLaneRow, -1.0f);
    EXPECT_LE(client->selectedLaneRow, 13.0f);
}
} // namespace
