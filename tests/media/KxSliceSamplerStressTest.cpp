// The slice sampler's editor side and audio side meet through two flags only. Here
// one thread loads files and reads chunks while another plays the audio side's part
// of the hand-over without pause, reading the current audio of every loaded slot
// while it holds busy; no read may touch freed data (the sanitizer builds check
// every read), and the counts stay exact. Nothing here depends on which thread runs
// first or how long a step takes.
#include "KxRegistry.h"
#include "KxSliceSamplerRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace kxtest;

namespace {

// One block of the audio side: busy raised before loading is looked at.
float touchLoadedSlots(KxSliceSampler& s)
{
    float sum = 0.0f;
    s.busy.store(true);
    if (!s.loading.load()) {
        for (int slot = 0; slot < KxSliceSampler::kSlots; ++slot) {
            if (!s.slotLoaded[slot].load())
                continue;
            const uint64_t e = s.audioIndex[slot];
            if (e >= static_cast<uint64_t>(KxSliceSampler::kSlots))
                continue;
            const KxSliceAudioData& data = s.audioEntries[e];
            for (uint64_t i = 0; i < s.slotLength[slot]; i += 97)
                sum += data.left[i] + data.right[i];
        }
    }
    s.busy.store(false);
    return sum;
}

} // namespace

TEST_F(SliceSamplerTest, StressLoadsAndChunkReadsWhileTheAudioSideHoldsBusy)
{
    setkeyvalue("SamplesPath", homeFile("samples").c_str());
    const std::vector<std::string> paths = {sample("samples/a.wav", 4000), sample("samples/b.wav", 5000, 48000),
                                            sample("c.wav", 4500), homeFile("missing.wav")};
    ASSERT_TRUE(sampler->loadFile(paths[0].c_str(), true, 0, false));
    ASSERT_TRUE(sampler->loadFile(paths[1].c_str(), true, 1, false));
    const std::vector<uint32_t> saved = sliceChunkWords(*sampler);

    std::atomic<bool> editorDone{false};
    std::atomic<long> blocks{0};
    std::atomic<bool> finite{true};
    std::thread audio([&] {
        // A few blocks after the editor ends too, so both sides overlap however the
        // threads are scheduled.
        while (!editorDone.load() || blocks.load() < 50) {
            if (!std::isfinite(touchLoadedSlots(*sampler)))
                finite.store(false);
            blocks.fetch_add(1);
        }
    });
    for (int round = 0; round < 60; ++round) {
        const int slot = round % 5;
        sampler->loadFile(paths[static_cast<std::size_t>(round) % paths.size()].c_str(), round % 2 == 0, slot, false);
        if (round % 7 == 3) {
            EXPECT_EQ(readSliceChunk(*sampler, saved), 1);
        }
    }
    editorDone.store(true);
    audio.join();
    EXPECT_TRUE(finite.load());
    EXPECT_TRUE(sliceSlotsConsistent(*sampler));
    EXPECT_FALSE(sampler->loading.load());
}

TEST_F(SliceSamplerTest, HandshakeGivesUpAfterTwoThousandPollsWithEntriesIntact)
{
    ASSERT_TRUE(sampler->loadFile(sample("a.wav", 4000).c_str(), true, 0, false));
    const std::string b = sample("b.wav", 5000);
    const uint64_t entry = sampler->audioIndex[0];
    float* const data = sampler->audioEntries[entry].left;

    // The audio side raises busy and keeps it until the editor has given up twice.
    std::atomic<bool> holding{false};
    std::atomic<bool> letGo{false};
    std::thread audio([&] {
        sampler->busy.store(true);
        holding.store(true);
        while (!letGo.load())
            std::this_thread::yield();
        sampler->busy.store(false);
    });
    while (!holding.load())
        std::this_thread::yield();
    EXPECT_FALSE(sampler->loadFile(b.c_str(), true, 0, false));
    EXPECT_EQ(readSliceChunk(*sampler, sliceChunkWords(*sampler)), 3);
    letGo.store(true);
    audio.join();

    EXPECT_TRUE(sampler->stopRequested.load()) << "the voices stop at the next block";
    EXPECT_FALSE(sampler->slotLoaded[0].load());
    EXPECT_EQ(sampler->audioIndex[0], entry);
    EXPECT_EQ(sampler->audioEntries[entry].left, data);
    EXPECT_EQ(sampler->audioEntries[entry].useCount, 1);
    EXPECT_TRUE(sliceSlotsConsistent(*sampler));
    EXPECT_TRUE(sampler->loadFile(b.c_str(), true, 0, false));
}
