// The GUI plays a keyboard with two pointers while an audio-side consumer takes
// the requests every millisecond and keeps the sounding mask (run under
// ThreadSanitizer by ./build.sh tsan).
#include "KxAllocGuard.h"
#include "KxKeyboardTestKit.h"
#include "KxKeyboardView.h"
#include "KxWidgetRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

namespace {

// Takes every millisecond: note-ons first, then note-offs, so that a key pressed
// and released between two takes ends silent.
class Consumer {
public:
    explicit Consumer(KxKeyboardNoteBlock& block) : block_(block), thread_([this] { run(); }) {}
    ~Consumer() { stop(); }
    // May be called twice, as joinable is false after the first join. The destructor relies on
    // this, because a std::thread destroyed while still joinable ends the program.
    void stop() {
        running_.store(false);
        if (thread_.joinable()) thread_.join();
    }
    int takes() const { return takes_.load(); }
    // Set once when the loop ends, so both this and locks() read 0 until the thread has finished;
    // call stop() first.
    size_t allocations() const { return allocations_.load(); }
    size_t locks() const { return locks_.load(); }

private:
    void run() {
        kxtest::AllocationGuard guard;
        intshort ons[64];
        std::int32_t offs[64];
        while (running_.load()) {
            size_t onCount = 0, offCount = 0;
            if (block_.take(ons, 64, onCount, offs, 64, offCount)) {
                for (size_t i = 0; i < onCount; ++i) block_.setSounding(ons[i].parameter, true);
                for (size_t i = 0; i < offCount; ++i) block_.setSounding(offs[i], false);
                // Counted only after the mask is updated, so a rise in takes() tells a waiting
                // thread that the requests of that take have been applied.
                takes_.fetch_add(1);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        allocations_.store(guard.count());
        locks_.store(guard.locks());
    }
    KxKeyboardNoteBlock& block_;
    std::atomic<bool> running_{true};
    std::atomic<int> takes_{0};
    std::atomic<size_t> allocations_{0};
    std::atomic<size_t> locks_{0};
    // Declared last because members are constructed in order: the thread starts in the constructor
    // and uses the flags and counters above.
    std::thread thread_;
};

// Waits (on the GUI side, in writer sections) until the consumer has taken
// everything and applied it.
void waitUntilTaken(KxKeyboardNoteBlock& block, const Consumer& consumer) {
    for (int i = 0; i < 5000; ++i) {
        bool empty;
        {
            // The section keeps the consumer out of the vectors while they are read. It closes
            // before the sleep, or the consumer would be kept out during the wait too.
            KxNoteBlockWriter writer(&block);
            empty = block.noteOns.empty() && block.noteOffs.empty();
        }
        if (empty) {
            // Empty lists can mean a take that has not applied its requests yet. The first rise
            // may be that take finishing, the second belongs to a later one. This loop has no
            // limit, so the consumer must still be running.
            const int seen = consumer.takes();
            while (consumer.takes() < seen + 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    FAIL() << "the consumer never took the requests";
}

TEST(KxKeyboardThreadStress, TwoPointersPlayWhileTheConsumerTakesAndEveryNoteEndsSilent) {
    kxtest::WidgetRig rig(320, 200);
    kxtest::KeyStrips strips(100);
    KxKeyboardNoteBlock block;
    float base = 36.0f;
    auto* keyboard = new KxKeyboardView(CRect(0, 0, 290, 100), nullptr, 1, rig.frame.get(), true);
    kxtest::dress(*keyboard, strips, block, base);
    rig.frame->addView(keyboard);

    Consumer consumer(block);
    std::mt19937 random(71);
    std::uniform_int_distribution<int> x(0, 289), y(0, 100), action(0, 99), pause(0, 300);
    bool held[2] = {false, false};
    CDrawContext context(320, 200);
    for (int step = 0; step < 4000; ++step) {
        const unsigned p = static_cast<unsigned>(step & 1);
        CPoint where(x(random), y(random));
        const int a = action(random);
        // A free pointer presses on 30 of 100 draws; 30 to 96 fall through to the all-notes-off
        // branch, as the two middle branches need a held key. A holding pointer moves on 75,
        // releases on 20 and sends all-notes-off on 2.
        if (a < 30 && !held[p]) {
            held[p] = keyboard->onMouseDown(where, kLButton, p) == kMouseEventHandled;
        } else if (a < 75 && held[p]) {
            keyboard->onMouseMoved(where, kLButton, p);
        } else if (a < 95 && held[p]) {
            keyboard->onMouseUp(where, 0, p);
            held[p] = false;
        } else if (a < 97) {
            keyboard->sendPseudoAllNoteOff();
        } else {
            keyboard->update(&context);
        }
        if (step % 8 == 0) std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
    }
    for (unsigned p = 0; p < 2; ++p) {
        CPoint where(0, 0);
        if (held[p]) keyboard->onMouseUp(where, 0, p);
    }
    // The requests must reach the mask first, since the all-notes-off is built from it; a note-on
    // still waiting would be missed.
    waitUntilTaken(block, consumer);
    keyboard->sendPseudoAllNoteOff();
    waitUntilTaken(block, consumer);
    consumer.stop();
    EXPECT_GT(consumer.takes(), 10);
    for (int w = 0; w < 4; ++w) EXPECT_EQ(block.soundingMask[w].load(), 0u) << "word " << w;
    EXPECT_EQ(consumer.allocations(), 0u);
    EXPECT_EQ(consumer.locks(), 0u);
}

} // namespace
