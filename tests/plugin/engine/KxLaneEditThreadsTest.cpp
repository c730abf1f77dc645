#include "CBitmap.h"
#include "KxAllocGuard.h"
#include "KxEngineRig.h"
#include "KxFrame.h"
#include "KxRelaxed.h"
#include "KxTableXY.h"
#include "KxUniClientEditor.h"
#include "KxZone.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

// Zones and step tables edited with the mouse while the audio thread plays them: the
// zone rows change the lanes' containers only through their audio lock, the table editors
// the tables only through their flag word, so the audio thread never waits, allocates or
// locks (the allocation guard counts both) and the ThreadSanitizer build sees no race.

namespace
{

class LaneEditThreadsTest : public kxtest::EngineTest
{
protected:
    void SetUp() override
    {
        kxtest::EngineTest::SetUp();
        plainStart();
        CBitmap::setResourceFolder(KX_SKIN_FOLDER);
        for (const KxLaneRow& row : KxLaneTable::rows) {
            drawZone(row.lane, 0, 3);
            drawZone(row.lane, 16, 19);
        }
        setLoopBar(0, 15);
    }
    void TearDown() override
    {
        kxtest::EngineTest::TearDown();
        CBitmap::setResourceFolder("");
    }
};

TEST_F(LaneEditThreadsTest, ZonesAndTablesEditedWithTheMouseNeverStallTheAudioThread)
{
    KxUniClientEditor& editor = *client->editor();
    ASSERT_TRUE(editor.open(nullptr, nullptr));
    KxFrame& frame = *editor.kxFrame;
    const std::size_t frames = 44100 * 2;
    const kxtest::Signal in = kxtest::sine(frames, 220.0, kRate, 0.4f);
    std::vector<float> left(in), right(in), outL(frames), outR(frames);
    kxtest::renderInto(*client, transport, left.data(), right.data(), outL.data(), outR.data(), 22050,
                       [] { return 512; });

    std::atomic<bool> audioDone{false};
    std::size_t allocations = 0, locks = 0;
    std::thread audio([&] {
        kxtest::AllocationGuard guard;
        kxtest::renderInto(*client, transport, left.data() + 22050, right.data() + 22050, outL.data() + 22050,
                           outR.data() + 22050, frames - 22050, [] { return 128; });
        allocations = guard.count();
        locks = guard.locks();
        audioDone.store(true);
    });
    auto at = [](int step, int top) { return CPoint(184 + 18 * step + 9, top + 8); };
    int round = 0;
    // At least one whole round of edits, however the threads are paced.
    do {
        const int k = round % 14;
        const int top = 92 + 18 * k;
        // The lane's label shows its page, so its tables take the mouse.
        frame.injectMouseDown(CPoint(60, top + 8), kLButton);
        frame.injectMouseUp(CPoint(60, top + 8), 0);
        // A new zone drawn and moved, another one resized, then deleted.
        const int s = 6 + round % 8;
        frame.injectMouseDown(at(s, top), kLButton);
        frame.injectMouseMoved(at(s + 1, top), kLButton);
        frame.injectMouseMoved(at(s + 2, top), kLButton);
        frame.injectMouseUp(at(s + 2, top), 0);
        frame.injectMouseDown(at(s + 1, top), kLButton);
        frame.injectMouseMoved(at(s + 3, top), kLButton);
        frame.injectMouseUp(at(s + 3, top), 0);
        frame.injectMouseDown(at(19, top), kLButton);
        frame.injectMouseMoved(at(22, top), kLButton);
        frame.injectMouseUp(at(22, top), 0);
        frame.injectMouseDown(at(s + 2, top), kRButton);
        frame.injectMouseUp(at(s + 2, top), 0);
        // The loop bar's end moved.
        frame.injectMouseDown(at(15, 73), kLButton);
        frame.injectMouseMoved(at(14 + round % 3, 73), kLButton);
        frame.injectMouseUp(at(14 + round % 3, 73), 0);
        // Bars painted across the front table, and the table randomised.
        frame.injectMouseDown(CPoint(190 + 18 * (round % 20), 350 + round % 40), kLButton);
        frame.injectMouseMoved(CPoint(190 + 18 * (round % 20) + 90, 390 - round % 40), kLButton);
        frame.injectMouseUp(CPoint(190 + 18 * (round % 20) + 90, 390 - round % 40), 0);
        frame.injectMouseDown(CPoint(102, 388), kLButton);
        frame.injectMouseUp(CPoint(102, 388), 0);
        // Every third round the lane is cleared.
        if (round % 3 == 2) {
            frame.injectMouseDown(CPoint(155, top + 8), kLButton);
            frame.injectMouseUp(CPoint(155, top + 8), 0);
        }
        editor.idle();
        ++round;
        std::this_thread::yield();
    } while (!audioDone.load());
    audio.join();
    editor.idle();
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(locks, 0u);
    EXPECT_GT(round, 0);
    // Every lane's zones are still whole and apart.
    for (const KxLaneRow& row : KxLaneTable::rows) {
        KxLaneZones& zones = *client->laneZones[static_cast<std::size_t>(row.lane)];
        std::vector<std::pair<int, int>> spans;
        for (KxZone* z : *zones.getZones())
            if (!z->removed)
                spans.emplace_back(z->lo, z->hi);
        std::sort(spans.begin(), spans.end());
        for (std::size_t i = 0; i < spans.size(); ++i) {
            EXPECT_LE(spans[i].first, spans[i].second);
            EXPECT_GE(spans[i].first, 0);
            EXPECT_LE(spans[i].second, 31);
            if (i > 0) {
                EXPECT_LT(spans[i - 1].second, spans[i].first);
            }
        }
    }
    for (float v : outL)
        ASSERT_TRUE(std::isfinite(v));
    editor.close();
}

} // namespace
