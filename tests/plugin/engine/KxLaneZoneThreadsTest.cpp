// The lanes' zones read on the audio thread while another thread moves what they depend
// on: a pattern switched away and back (host automation, a drag across the pattern strip)
// and an edit of another zone of the same lane or a paste over the whole lane (the window).
// Each tick keeps, beside each lane's zone, the pattern it read it from; what it keeps is
// always what that pattern's tables answer, and a step whose zone the edit does not touch
// never reads empty or another zone.
#include "KxEngineRig.h"
#include "KxFloatZoneHandler.h"
#include "KxLaneTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <thread>

namespace kxtest {
namespace {

constexpr std::size_t kCrush = static_cast<std::size_t>(KxLane::Crush);
constexpr int kStep = 5;

class LaneZoneThreadsTest : public EngineTest
{
protected:
    KxLaneZones& crush() { return *client->laneZones[kCrush]; }

    // Draws a zone over lo..hi into pattern p of the Crush lane and goes back to pattern 0.
    KxZone* drawInPattern(unsigned long p, int lo, int hi)
    {
        crush().current.store(p);
        KxZone* zone = crush().createZone(0);
        zone->setHiLoKey(lo, hi);
        EXPECT_TRUE(crush().addZone(zone));
        crush().current.store(0);
        return zone;
    }

    // The zone pattern p's tables give the step, as the tick should keep it.
    float zoneOf(unsigned long p) const
    {
        return client->laneZones[kCrush]->getYHandler(p)->stepZoneAt(static_cast<unsigned long>(kStep));
    }

    // What an audio thread reading the step found while `edit` ran on this one: ticks that
    // found it empty, or under a zone other than `playing`.
    struct Reads {
        long ticks = 0;
        long empty = 0;
        long otherZone = 0;
    };
    template <class Edit>
    Reads readWhile(float playing, Edit edit)
    {
        std::atomic<bool> editing{true};
        Reads reads;
        std::thread audio([&] {
            while (editing.load(std::memory_order_relaxed)) {
                client->readLaneZones(kStep);
                ++reads.ticks;
                const float z = client->laneZoneNow[kCrush];
                reads.empty += z == 0.0f;
                reads.otherZone += z != 0.0f && z != playing;
            }
        });
        edit();
        editing.store(false);
        audio.join();
        return reads;
    }
    // The zone the tick reads at the step.
    float zoneRead()
    {
        client->readLaneZones(kStep);
        return client->laneZoneNow[kCrush];
    }
    // Every tick, and one more after the edits, read the step under `playing`.
    void expectOnly(float playing, const Reads& reads)
    {
        EXPECT_GT(reads.ticks, 0);
        EXPECT_EQ(reads.empty, 0) << "of " << reads.ticks << " ticks";
        EXPECT_EQ(reads.otherZone, 0) << "of " << reads.ticks << " ticks";
        EXPECT_EQ(zoneRead(), playing);
    }
};

// Pattern 1 (index 0) is empty and plays; pattern 2 has a Crush zone on every step. The
// other thread flips the pattern 1 -> 2 -> 1 as fast as it can while the audio thread reads
// at one step; any tick that keeps pattern 2's zone under pattern 1 (or the reverse) would
// play it, unread again, until the step moves.
TEST_F(LaneZoneThreadsTest, APatternSwitchedAwayAndBackOnAnotherThreadLeavesEveryTickWithTheZoneOfThePatternItKept)
{
    drawInPattern(1, 0, 31);
    ASSERT_EQ(zoneOf(0), 0.0f);
    ASSERT_EQ(zoneOf(1), 1.0f);
    client->readLaneZones(kStep);
    ASSERT_EQ(client->laneZoneNow[kCrush], 0.0f);

    constexpr int kFlips = 600000;
    std::atomic<bool> flipping{true};
    long ticks = 0, mismatches = 0;
    std::thread audio([&] {
        while (flipping.load(std::memory_order_relaxed)) {
            client->readLaneZones(kStep);
            ++ticks;
            if (client->laneZoneNow[kCrush] != zoneOf(client->laneZonePattern[kCrush]))
                ++mismatches;
        }
    });
    for (int i = 0; i < kFlips; ++i) {
        crush().engineCurrent.store(1, std::memory_order_relaxed);
        crush().engineCurrent.store(0, std::memory_order_relaxed);
    }
    flipping.store(false);
    audio.join();
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(mismatches, 0) << "of " << ticks << " ticks";

    // Back at pattern 1 for good: one more tick at the same step keeps its (empty) zone.
    client->readLaneZones(kStep);
    EXPECT_EQ(client->laneZonePattern[kCrush], 0u);
    EXPECT_EQ(client->laneZoneNow[kCrush], 0.0f);
}

// The lane plays its first zone (steps 0..7) at step 5 while the window drags the end of
// its second zone (steps 10..12) back and forth: every rebuild of the lane's tables leaves
// step 5 with its zone at every moment the audio thread can look.
TEST_F(LaneZoneThreadsTest, AnotherZoneOfTheLaneEditedOnAnotherThreadNeverEmptiesTheStepThatPlays)
{
    drawInPattern(0, 0, 7);
    KxZone* other = drawInPattern(0, 10, 12);
    const float playing = zoneRead();
    ASSERT_NE(playing, 0.0f);

    constexpr int kEdits = 20000;
    expectOnly(playing, readWhile(playing, [&] {
                   for (int i = 0; i < kEdits; ++i)
                       other->setHi(12 + 2 * (i % 2 == 0));
               }));
}

// The window pastes the lane's own zones over it again and again (the copy and paste
// buttons) while the audio thread reads the step that plays: the paste rebuilds the whole
// list, yet it publishes its table once, and the zone whose steps it kept keeps its number.
TEST_F(LaneZoneThreadsTest, PastesOfTheSameZonesOnAnotherThreadNeverEmptyOrRenumberTheStepThatPlays)
{
    drawInPattern(0, 0, 7);
    drawInPattern(0, 10, 12);
    KxFloatZoneHandler copy(nullptr, KxInitInterface::kNoKey, true);
    copy.copyFrom(crush().lanes[0]);
    const float playing = zoneRead();
    ASSERT_NE(playing, 0.0f);

    constexpr int kPastes = 20000;
    expectOnly(playing, readWhile(playing, [&] {
                   for (int i = 0; i < kPastes; ++i)
                       crush().lanes[0]->copyFrom(&copy);
               }));
}

} // namespace
} // namespace kxtest
