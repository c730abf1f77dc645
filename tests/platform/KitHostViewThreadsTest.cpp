#include "Dispatch.h"
#include "KitScalingFixtures.h"
#include "KxCocoaGlue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

// A program loader invalidating the host view from its own thread while the
// main thread drains the main queue, draws and closes editors: the marks wait
// in the queue, each block keeps its view alive until it ran, and nothing is
// touched off the main thread but reference counts and the queue. Run under
// ThreadSanitizer by ./build.sh tsan.

namespace {

TEST(KitHostViewThreads, StressALoaderInvalidatingWhileTheMainThreadDrainsDrawsAndCloses) {
    kxmac::mainLoopTurn();
    const long live = kxmac::liveObjects();
    std::atomic<std::int32_t> loading{1};
    kxtest::ParentRecord parent(200, 100, 2.0f);

    std::mutex slotMutex;
    NSView* slot = nullptr; // the view the loader may mark
    std::atomic<bool> done{false};
    std::atomic<long> marks{0};
    std::thread loader([&] {
        while (!done.load()) {
            NSView* view = nullptr;
            {
                std::lock_guard<std::mutex> lock(slotMutex);
                if (slot != nullptr) view = static_cast<NSView*>(slot->retain());
            }
            if (view == nullptr) {
                std::this_thread::yield();
                continue;
            }
            for (int i = 0; i < 8; ++i) {
                invalidNSViewRect(view, CRect(i, i, i + 20, i + 10));
                marks.fetch_add(1);
            }
            view->release();
        }
    });

    for (int round = 0; round < 150; ++round) {
        auto* editor = new kxtest::DesignEditor(nullptr, false, 200, 100);
        editor->loader = &loading;
        editor->open(&parent.record, nullptr);
        {
            std::lock_guard<std::mutex> lock(slotMutex);
            slot = static_cast<NSView*>(editor->getFrame()->getPlatformView());
        }
        for (int turn = 0; turn < 3; ++turn) {
            kxmac::mainLoopTurn();
            editor->getFrame()->invalidRect(CRect(0, 0, 50, 50));
        }
        {
            std::lock_guard<std::mutex> lock(slotMutex);
            slot = nullptr;
        }
        delete editor; // closes: the view leaves its parent while blocks may still hold it
        kxmac::mainQueueDrain();
    }
    done.store(true);
    loader.join();
    kxmac::mainLoopTurn();
    EXPECT_EQ(kxmac::mainQueuePending(), 0u);
    EXPECT_GT(marks.load(), 0);
    EXPECT_GT(parent.record.drawCount, 0u);
    EXPECT_EQ(kxmac::liveObjects(), live);
}

} // namespace
