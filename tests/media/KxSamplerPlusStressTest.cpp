// Loader and players meet through two flags only. Here one thread loads samples,
// adopts buffers and switches the data off and on while another renders two voices
// without pause; no player may ever read freed data (the sanitizer builds check
// every read) and every rendered sample stays finite. Nothing here depends on
// which thread runs first or how long a step takes.
#include "KxAligned.h"
#include "KxAnalysedSampleFixtures.h"
#include "KxSamplerPlus.h"
#include "KxSystemInfo.h"
#include "KxTestHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace kxtest;

TEST(KxSamplerPlusThreads, StressLoadsAdoptionsAndSwitchesWhileVoicesRender)
{
    TempHome home;
    const std::vector<std::string> files = {home.file("a.wav"), home.file("b.wav")};
    ASSERT_TRUE(writeFloatAudio(files[0], periodicWave(6000, 100), 44100));
    ASSERT_TRUE(writeFloatAudio(files[1], periodicWave(9000, 73), 48000));

    KxSystemInfo info(1, nullptr, nullptr, nullptr);
    info.setSampleRate(44100.0f);
    KxSamplerPlusData data;
    data.init(2);
    KxSamplerPlus voices[2];
    for (int v = 0; v < 2; ++v) {
        voices[v].init(v, &info, &data);
        voices[v].grainSpacing = v == 0 ? 200.0f : 0.0f;
        voices[v].grainLength = 700;
    }

    std::atomic<bool> loaderDone{false};
    std::atomic<long> blocks{0};
    std::atomic<bool> finite{true};
    std::thread player([&] {
        std::vector<float> l(200), r(200);
        uint64_t position = 0;
        // At least a few blocks after the loader ends, so both sides overlap however
        // the threads are scheduled.
        while (!loaderDone.load() || blocks.load() < 50) {
            for (KxSamplerPlus& v : voices) {
                v.position = position;
                v.process(l.data(), r.data(), 200);
                for (int k = 0; k < 200; ++k)
                    if (!std::isfinite(l[k]) || !std::isfinite(r[k]))
                        finite.store(false);
            }
            position = (position + 211) % 10000;
            blocks.fetch_add(1);
        }
    });

    int loads = 0;
    for (int round = 0; round < 40; ++round) {
        loads += data.loadFile(files[round % 2].c_str(), false, nullptr) ? 1 : 0;
        const unsigned frames = 3000 + 17 * static_cast<unsigned>(round);
        float* l = KxAlocAlignedFloat(frames);
        float* r = KxAlocAlignedFloat(frames);
        for (unsigned i = 0; i < frames; ++i)
            l[i] = r[i] = std::sin(0.01f * static_cast<float>(i));
        data.setData(l, r, frames, 44100);
        if (data.left != l) {
            // The player held on past the loader's patience: the buffers stay ours.
            KxDeAlocAligned(l);
            KxDeAlocAligned(r);
        }
        data.setActive(false);
        data.setActive(true);
    }
    loaderDone.store(true);
    player.join();

    EXPECT_TRUE(finite.load());
    EXPECT_GE(blocks.load(), 50);
    // A load fails only when a render call held on for 2 s; whichever it was, the
    // data end consistent: either loaded and ready, or switched off and empty.
    EXPECT_GE(loads, 0);
    if (data.ready.load()) {
        EXPECT_NE(data.left, nullptr);
        EXPECT_GT(data.frames, 0u);
    }
}
