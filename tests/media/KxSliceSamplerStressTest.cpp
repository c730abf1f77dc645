// The slice sampler's editor side and audio side meet through two flags only. Here
// one thread loads files, slices, reads chunks and asks for auditions while another
// triggers and renders without pause; no voice may read freed data (the sanitizer
// builds check every read), the audio thread allocates nothing, and the counts stay
// exact. Nothing here depends on which thread runs first or how long a step takes.
#include "KxAllocGuard.h"
#include "KxAnalysedSampleFixtures.h"
#include "KxRegistry.h"
#include "KxSliceSamplerRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace kxtest;

TEST_F(SliceSamplerTest, StressEditsWhileTheAudioThreadTriggersAndRenders)
{
    setkeyvalue("SamplesPath", homeFile("samples").c_str());
    std::vector<float> hits(30000, 0.0f);
    for (std::size_t k = 0; k < 5; ++k)
        hits[1199 + 6000 * k] = 0.5f;
    const std::string hitPath = homeFile("samples/hits.wav");
    ASSERT_TRUE(writeFloatAudio(hitPath, hits, 44100));
    const std::vector<std::string> paths = {hitPath, sample("samples/b.wav", 5000, 48000), sample("c.wav", 4500),
                                            homeFile("missing.wav")};
    info->blockSize = 128;
    sampler = makeSampler();
    sampler->sensitivity = 1.0f;
    ASSERT_TRUE(sampler->loadFile(paths[0].c_str(), false, 0, false));
    ASSERT_TRUE(sampler->loadFile(paths[1].c_str(), true, 1, false));
    const std::vector<uint32_t> saved = sliceChunkWords(*sampler);

    std::atomic<bool> editorDone{false};
    std::atomic<long> blocks{0};
    std::atomic<bool> finite{true};
    std::atomic<std::size_t> allocations{0};
    std::thread audio([&] {
        AllocationGuard guard;
        unsigned long slice = 0;
        // A few blocks after the editor ends too, so both sides overlap however the
        // threads are scheduled.
        while (!editorDone.load() || blocks.load() < 50) {
            sampler->trigger(slice, static_cast<float>(slice % 5) * 3.0f - 6.0f, 0.1f, 0.2f, 0.7f, 0.3f, slice % 3 == 0,
                             -1.0f);
            slice = (slice + 7) % 19;
            sampler->process();
            for (int i = 0; i < info->blockSize; ++i)
                if (!std::isfinite(sampler->outLeft[i]) || !std::isfinite(sampler->outRight[i]))
                    finite.store(false);
            blocks.fetch_add(1);
        }
        allocations.store(guard.count());
    });
    for (int round = 0; round < 60; ++round) {
        const int slot = round % 3;
        sampler->setYLayer(static_cast<unsigned long>(slot));
        sampler->loadFile(paths[static_cast<std::size_t>(round) % paths.size()].c_str(), round % 2 == 0, slot, false);
        switch (round % 5) {
        case 0:
            sampler->doSensSlice(static_cast<float>(round % 4) / 3.0f);
            break;
        case 1:
            sampler->doRandSlice();
            break;
        case 2:
            sampler->doMathSlice();
            break;
        case 3:
            sampler->fixMarker();
            break;
        default:
            EXPECT_EQ(readSliceChunk(*sampler, saved), 1);
            break;
        }
        sampler->pendingAudition.store(static_cast<float>(round % 6));
    }
    editorDone.store(true);
    audio.join();
    EXPECT_TRUE(finite.load());
    EXPECT_EQ(allocations.load(), 0u) << "the audio thread allocated";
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
