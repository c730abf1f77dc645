// The waveform view against the threads around it: a stand-in program loader
// raises and clears the plug-in object's loader flag while the view draws, and
// a player moves the play position meanwhile. No drawing may finish inside a
// load, and nothing the threads share may race.
#include "KxAudioViewFixture.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

TEST(KxAudioViewThread, TheLoaderHandshakeKeepsDrawingOutOfEveryLoadWhileAPlayerMovesThePosition)
{
    kxtest::WidgetRig rig(140, 100);
    KxSampleData sample;
    kxtest::fillSample(sample, kxtest::fallingSine(4000, 7.0));
    auto* view = new KxAudioView(CRect(10, 10, 110, 70), nullptr, 1, rig.frame.get(), true);
    rig.frame->addView(view);
    view->setData(&sample);

    std::atomic<bool> stop{false};
    std::atomic<int> loads{0};
    std::atomic<int> drawsInsideALoad{0};
    KxPluginBase& plugin = rig.plugin;
    std::thread player([&] {
        float position = 0.0f;
        while (!stop.load()) {
            sample.setPlayPosition(position);
            position = position >= 3990.0f ? 0.0f : position + 7.0f;
            std::this_thread::yield();
        }
    });
    std::thread loader([&] {
        while (!stop.load()) {
            plugin.programLoaderRunning.store(1);
            // The loader starts only once the editor is not busy.
            while (plugin.guiBusy.load() != 0) std::this_thread::yield();
            const std::uint64_t before = view->drawCount.load();
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            if (view->drawCount.load() != before) drawsInsideALoad.fetch_add(1);
            loads.fetch_add(1);
            plugin.programLoaderRunning.store(0);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });

    CDrawContext context(140, 100);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
    while (std::chrono::steady_clock::now() < end) {
        view->update(&context);
        view->draw(&context);
    }
    stop.store(true);
    player.join();
    loader.join();

    EXPECT_GT(loads.load(), 10);
    EXPECT_GT(view->drawCount.load(), 10u);
    EXPECT_EQ(drawsInsideALoad.load(), 0);
    EXPECT_EQ(plugin.guiBusy.load(), 0);
}

} // namespace
