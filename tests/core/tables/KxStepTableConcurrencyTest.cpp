// The engine reads step tables and zone tables on the audio thread while the editor
// resizes, reloads and edits them: reads must never wait, allocate, or touch freed
// memory (run under the sanitizers and ThreadSanitizer).
#include "KxAllocGuard.h"
#include "KxChunkWords.h"
#include "KxSystemInfo.h"
#include "KxTableXY.h"
#include "KxZone.h"
#include "KxZoneHandlerContainer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Container = KxZoneHandlerContainer<KxFloatZoneHandler>;

TEST(KxStepTableConcurrency, StressEngineReadsWhileTheEditorRebuilds)
{
    KxSystemInfo info(1, nullptr, nullptr, nullptr);
    std::vector<std::unique_ptr<KxTableXY>> stacks;
    for (int i = 0; i < 4; ++i) {
        auto s = std::make_unique<KxTableXY>(info, 32, 1, false);
        s->defaultValue = 0.5f;
        s->setSizeY(12);
        stacks.push_back(std::move(s));
    }
    Container lanes(&info, 1, 12, false);
    // Taken before the reader starts, while the table has its full 32 steps and 12 rows. The
    // editor loop loads this state into the tables again and again.
    std::vector<uint32_t> saved = kxtest::chunkWords(*stacks[0]);

    std::atomic<bool> stop{false};
    std::atomic<long> reads{0};
    std::atomic<long> strange{0};
    std::thread audio([&] {
        // Created on the reading thread, because the editor thread allocates all the time and must
        // not be counted.
        kxtest::AllocationGuard guard;
        unsigned long step = 0;
        while (!stop.load(std::memory_order_relaxed)) {
            for (auto& s : stacks) {
                const float v = s->getCurrentRowValue(step % 32);
                // A read may give the default of 0.5, or 0 while a table is rebuilt or when the
                // step lies past a shrunken row. Anything else would be a torn or stale value.
                if (v != 0.0f && v != 0.5f)
                    strange.fetch_add(1);
            }
            const float zone = lanes.getEngineStepZone(step % 128);
            // Zones are whole numbers from 0 to 128. A NaN passes the first two tests but is
            // caught by the third, as it differs even from itself.
            if (zone < 0.0f || zone > 128.0f || zone != std::floor(zone))
                strange.fetch_add(1);
            ++step;
            reads.fetch_add(1, std::memory_order_relaxed);
        }
        EXPECT_EQ(guard.count(), 0u);
    });

    // Runs at least 300 rounds and then on until the reader has made 1000 passes, so a thread that
    // starts late still overlaps with the edits.
    for (int round = 0; round < 300 || reads.load() < 1000; ++round) {
        KxTableXY& s = *stacks[round % stacks.size()];
        s.setSize(round % 2 ? 16 : 32, kxTableReset);
        s.setSizeY(round % 3 ? 12 : 4);
        // Stays below 4, so the row exists for both row counts used above.
        s.setPosY(static_cast<unsigned long>(round % 4));
        s.defaultize();
        KxChunk chunk;
        kxtest::loadWords(chunk, saved);
        s.read(chunk, false);
        lanes.current = round % 12;
        lanes.engineCurrent = round % 12;
        KxZone* z = lanes.createZone(0);
        z->setHiLoKey(round % 100, round % 100 + 5);
        // The container owns the zone only if it accepts it; a refused one is still the caller's
        // to delete.
        if (!lanes.addZone(z))
            delete z;
        if (round % 7 == 0)
            lanes.clearZones(false);
    }
    // The flag only ends the loop. The join is what makes the reader's last counts visible to the
    // checks below.
    stop = true;
    audio.join();
    EXPECT_EQ(strange.load(), 0);
    EXPECT_GE(reads.load(), 1000);
}

} // namespace
