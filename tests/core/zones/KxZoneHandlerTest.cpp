/*
 * Exercises a single lane of zones: sorted insertion, lookup, clearing, chunk loading, random
 * drawing, copy and paste, and clearing across lanes of one instance. Deletion can take two
 * stages: a zone is marked removed and listed in removeList, and tryCleanUp deletes it once it is
 * neither busy nor held back by the audio lock. Lookups skip marked zones while the zones list
 * still holds them, so many checks read h.zones directly. Generator state and recorded notices are
 * shared between tests, so those that depend on them set a known state first.
 */
#include "KxZoneHandler.h"

#include "CFUserNotification.h"
#include "KxChunkWords.h"
#include "KxFloatZoneHandler.h"
#include "KxLIB.h"
#include "KxRandStart.h"
#include "KxSystemInfo.h"
#include "KxZone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

using kxtest::chunkWords;
using kxtest::loadWords;
using kxtest::word;

namespace {

using Spans = std::vector<std::pair<int, int>>;

Spans spansOf(const KxZoneHandler& h)
{
    Spans out;
    for (const KxZone* z : h.zones)
        out.emplace_back(z->lo, z->hi);
    return out;
}

// The handler owns the zone; the returned pointer is for inspection and dangles once the zone is
// deleted. EXPECT is used because a fatal ASSERT works only in functions returning void.
KxZone* addSpan(KxZoneHandler& h, int lo, int hi)
{
    KxZone* z = h.createZone(0);
    z->setHiLoKey(lo, hi);
    EXPECT_TRUE(h.addZone(z));
    return z;
}

struct CountingListener : KxZoneListener {
    void zoneChanged(KxZone* zone) override { seen.push_back(zone); }
    std::vector<KxZone*> seen;
};

TEST(KxZoneHandler, ZonesStaySortedAndEqualStartsKeepTheirArrivalOrder)
{
    KxZoneHandler h(nullptr, 1, true);
    KxZone* first10 = addSpan(h, 10, 10);
    addSpan(h, 2, 2);
    KxZone* second10 = addSpan(h, 10, 11);
    ASSERT_EQ(h.zones.size(), 3u);
    EXPECT_EQ(h.zones[0]->lo, 2);
    EXPECT_EQ(h.zones[1], first10);
    EXPECT_EQ(h.zones[2], second10);
}

TEST(KxZoneHandler, PossibleRangeEndsBeforeTheNextZone)
{
    struct Case {
        Spans zones;
        int step;
        bool free;
        int maxHi;
    };
    // From the free step 5 a zone may grow to 7, one before the next start at 8. Step 10 lies in a
    // zone, so it is not free; no zone starts after it, which leaves 127.
    const Case cases[] = {
        {{{0, 3}, {8, 12}}, 5, true, 7},
        {{{0, 3}, {8, 12}}, 10, false, 127},
        {{{0, 3}, {8, 12}}, 20, true, 127},
        {{}, 5, true, 127},
    };
    for (const Case& c : cases) {
        KxZoneHandler h(nullptr, 1, true);
        for (auto [lo, hi] : c.zones)
            addSpan(h, lo, hi);
        int maxHi = -1;
        EXPECT_EQ(h.getPossibleRange(c.step, maxHi), c.free) << c.step;
        EXPECT_EQ(maxHi, c.maxHi) << c.step;
    }
}

TEST(KxZoneHandler, HitTestsAndIndicesPassRemovedZonesBy)
{
    KxZoneHandler h(nullptr, 1, true);
    KxZone* a = addSpan(h, 0, 3);
    KxZone* b = addSpan(h, 5, 9);
    KxZone* c = addSpan(h, 12, 12);
    EXPECT_EQ(h.keyToZone(6), b);
    b->removed = true;
    EXPECT_EQ(h.keyToZone(6), nullptr);
    EXPECT_EQ(h.IndexToZone(0), a);
    EXPECT_EQ(h.IndexToZone(1), c);
    EXPECT_EQ(h.IndexToZone(2), nullptr);
    // c stands at place 2 in the list but has index 1, as the removed b is not counted.
    EXPECT_EQ(h.zoneToIndex(c), 1);
    EXPECT_EQ(h.zoneToIndex(nullptr), -1);
    // While modifying is set, readers get the separate emptyZones list instead of the lane's own.
    // getNumZones, checked after the flag drops, still counts the removed zone.
    h.modifying = true;
    EXPECT_EQ(h.zoneToIndex(a), -1);
    EXPECT_EQ(h.getZones(), &h.emptyZones);
    h.modifying = false;
    EXPECT_EQ(h.getZones(), &h.zones);
    EXPECT_EQ(h.getNumZones(), 3u);
}

TEST(KxZoneHandler, ConsolidateCutsZonesToTheStepRange)
{
    KxZoneHandler h(nullptr, 1, true);
    addSpan(h, 0, 3);
    addSpan(h, 30, 40);
    // The upper bound is exclusive: 0 and 32 keep steps 0 to 31, so the span 30 to 40 ends at 31.
    h.consolidate(0, 32);
    EXPECT_EQ(spansOf(h), (Spans{{0, 3}, {30, 31}}));
}

TEST(KxZoneHandler, DeferredClearingDeletesOnlyAtTheNextCleanUp)
{
    KxZoneHandler h(nullptr, 1, true);
    EXPECT_FALSE(h.tryCleanUp());
    addSpan(h, 0, 1);
    addSpan(h, 4, 5);
    h.clearZones(true);
    // Clearing twice must not list a zone twice, or the clean-up would delete it two times.
    h.clearZones(true);
    ASSERT_EQ(h.zones.size(), 2u);
    EXPECT_TRUE(h.zones[0]->removed && h.zones[1]->removed);
    EXPECT_EQ(h.removeList.size(), 2u);
    EXPECT_TRUE(h.tryCleanUp());
    EXPECT_TRUE(h.zones.empty());
    EXPECT_TRUE(h.removeList.empty());
}

TEST(KxZoneHandler, BusyZonesWaitInTheRemoveList)
{
    KxZoneHandler h(nullptr, 1, true);
    KxZone* busy = addSpan(h, 0, 1);
    addSpan(h, 4, 5);
    busy->busy = true;
    h.clearZones(false);
    EXPECT_EQ(h.zones, std::vector<KxZone*>{busy});
    EXPECT_EQ(h.removeList, std::vector<KxZone*>{busy});
    // True here does not mean that anything was deleted: the busy zone stays in both lists until
    // its flag drops.
    EXPECT_TRUE(h.tryCleanUp());
    EXPECT_EQ(h.zones.size(), 1u);
    busy->busy = false;
    EXPECT_TRUE(h.tryCleanUp());
    EXPECT_TRUE(h.zones.empty());
}

TEST(KxZoneHandler, RemovingAZoneListedForDeletionLeavesNoStaleEntry)
{
    KxZoneHandler h(nullptr, 1, true);
    KxZone* z = addSpan(h, 0, 1);
    h.clearZones(true);
    // remZone deletes the zone at once here and must also take the pointer out of removeList, or a
    // later tryCleanUp would follow it into freed memory.
    h.remZone(z);
    EXPECT_TRUE(h.zones.empty());
    EXPECT_TRUE(h.removeList.empty());
}

TEST(KxZoneHandler, ARaisedAudioLockPostponesDeletionAndWarns)
{
    KxZoneHandler h(nullptr, 1, true);
    KxZone* z = addSpan(h, 0, 1);
    macos::clearRecordedNotices();
    h.setAudioLock(true);
    h.remZone(z); // waits about one second
    EXPECT_EQ(h.zones.size(), 1u);
    EXPECT_EQ(h.removeList, std::vector<KxZone*>{z});
    EXPECT_FALSE(h.tryCleanUp());
    const auto notices = macos::recordedNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text, "Can't delete Zone. Reduce CPU Usage and try again.");
    h.setAudioLock(false);
    EXPECT_TRUE(h.tryCleanUp());
    EXPECT_TRUE(h.zones.empty());
}

TEST(KxZone, SettersNotifyEveryListenerInOrderAndStayInsideTheSteps)
{
    KxZone z;
    CountingListener a, b;
    z.addZoneListener(&a);
    z.addZoneListener(&b);
    z.addZoneListener(&a);
    EXPECT_TRUE(z.hasZoneListener(&b));
    z.setHiLoKey(-4, 300);
    EXPECT_EQ(z.lo, 0);
    EXPECT_EQ(z.hi, 127);
    z.setLo(5);
    z.setHi(9);
    // Three setter calls, setHiLoKey counting once, reach a twice each and b once: 6 and 3.
    // Removing a below takes out one registration only, so the next change adds one call, giving
    // 7.
    EXPECT_EQ(a.seen.size(), 6u);
    EXPECT_EQ(b.seen.size(), 3u);
    z.removeZoneListener(&a);
    z.setLo(6);
    EXPECT_EQ(a.seen.size(), 7u);
    z.removeZoneListener(&b);
    EXPECT_FALSE(z.hasZoneListener(&b));
    EXPECT_EQ(z.getType(), 0);
}

TEST(KxZoneHandler, ChunkHoldsVersionMagicCountAndTypedZoneRecords)
{
    KxZoneHandler h(nullptr, 1, true);
    addSpan(h, 2, 5);
    addSpan(h, 8, 8);
    h.zones[1]->removed = true; // removed zones are stored too
    const std::vector<uint32_t> expected = {1, 520860, 2, 0, 0, 2, 5, 0, 0, 8, 8};
    EXPECT_EQ(chunkWords(h), expected);

    KxChunk chunk;
    loadWords(chunk, expected);
    KxZoneHandler copy(nullptr, 1, true);
    EXPECT_EQ(copy.read(chunk, false), 1);
    EXPECT_EQ(spansOf(copy), (Spans{{2, 5}, {8, 8}}));
    EXPECT_EQ(chunk.pos, expected.size());
}

TEST(KxZoneHandler, ReadsOlderAndSpecialChunks)
{
    struct Case {
        const char* what;
        std::vector<uint32_t> words;
        bool defaultZone;
        int result;
        Spans spans;
    };
    // Each zone record is a type, a version, lo and hi. In the last row the first record is
    // complete and its zone stays, although the read as a whole reports 3.
    const Case cases[] = {
        {"version 0 has no magic word", {0, 1, 0, 0, 3, 6}, false, 1, {{3, 6}}},
        {"no zones", {1, 520860, 0}, false, 1, {}},
        {"no zones, default zone wanted", {1, 520860, 0}, true, 1, {{0, 3}}},
        {"bad magic", {1, 520861, 0}, false, 3, {}},
        {"bad zone version", {1, 520860, 1, 0, 1, 3, 6}, false, 3, {}},
        {"second zone bad", {1, 520860, 2, 0, 0, 1, 2, 0, 7, 3, 4}, false, 3, {{1, 2}}},
    };
    for (const Case& c : cases) {
        KxChunk chunk;
        loadWords(chunk, c.words);
        KxZoneHandler h(nullptr, 1, true);
        h.noDefaultZone = !c.defaultZone;
        EXPECT_EQ(h.read(chunk, false), c.result) << c.what;
        EXPECT_EQ(spansOf(h), c.spans) << c.what;
    }
    KxChunk chunk;
    loadWords(chunk, {3, 1, 2});
    KxZone z;
    // Read on its own, a zone starts with its version, since the type word in front belongs to the
    // handler's part. The unknown version 3 stops the read after that one word.
    EXPECT_EQ(z.read(chunk, false), 4);
    EXPECT_EQ(chunk.pos, 1u);
}

TEST(KxZoneHandler, HostileChunksLoadWithinTheTablesOrAreRefused)
{
    // The bounds wrap at 128 and are valid, so only the number of zones is out of range; 128 of
    // the 200 are kept.
    std::vector<uint32_t> manyZones = {1, 520860, 200};
    for (int i = 0; i < 200; ++i)
        manyZones.insert(manyZones.end(), {0, 0, word(i % 128), word(i % 128)});
    struct Case {
        const char* what;
        std::vector<uint32_t> words;
        int result;
        size_t zones;
    };
    // In the row with the huge count, not even the first record is loaded, although its four words
    // are complete.
    const Case cases[] = {
        {"negative and huge bounds", {1, 520860, 1, 0, 0, word(-5), word(1000000)}, 1, 1},
        {"more zones than a lane holds", manyZones, 1, 128},
        {"a count the data cannot hold", {1, 520860, 0x7fffffff, 0, 0, 1, 2}, 3, 0},
        {"a negative count", {1, 520860, word(-3)}, 1, 0},
        {"truncated record", {1, 520860, 1, 0, 0, 4}, 3, 0},
        {"empty chunk", {}, 3, 0},
    };
    for (const Case& c : cases) {
        KxChunk chunk;
        loadWords(chunk, c.words);
        KxFloatZoneHandler h(nullptr, 1, true);
        EXPECT_EQ(h.read(chunk, false), c.result) << c.what;
        EXPECT_EQ(h.zones.size(), c.zones) << c.what;
        for (const KxZone* z : h.zones) {
            EXPECT_GE(z->lo, 0) << c.what;
            EXPECT_LE(z->hi, 127) << c.what;
        }
        EXPECT_LE(h.zoneCount.load(), 128.0f);
    }
    KxChunk chunk;
    loadWords(chunk, {1, 520860, 1, 0, 0, word(-5), word(1000000)});
    KxFloatZoneHandler h(nullptr, 1, true);
    h.read(chunk, false);
    EXPECT_EQ(spansOf(h), (Spans{{0, 127}}));
    EXPECT_EQ(h.stepZone[127].load(), 1.0f);
}

TEST(KxZoneHandler, SkipModeConsumesTheZonesAndChangesNothing)
{
    KxChunk chunk;
    loadWords(chunk, {1, 520860, 2, 0, 0, 1, 2, 0, 0, 5, 6, 99});
    KxZoneHandler h(nullptr, 1, true);
    addSpan(h, 40, 41);
    EXPECT_EQ(h.read(chunk, true), 1);
    EXPECT_EQ(spansOf(h), (Spans{{40, 41}}));
    EXPECT_EQ(chunk.getInt(), 99);
}

TEST(KxZoneHandler, TheSharedGeneratorStepsExactlyAsStatedIncludingNegativeValues)
{
    const int expected[] = {1086639778, 956007971, 155515978, -1875839301, 2125989746,
                            1678927315, -201549798, 1283943275, 1321129538, -754573437};
    int r = 64523;
    for (int value : expected) {
        r = kxNextRandStart(r);
        EXPECT_EQ(r, value);
    }
}

TEST(KxZoneHandler, RandomLanesFollowTheGeneratorFromItsSeed)
{
    KxLIB::randStart = 64523;
    KxFloatZoneHandler h(nullptr, 1, true);
    addSpan(h, 50, 60);
    h.randomize(32);
    // The first draw happens to leave no zones, but it still clears the span 50 to 60 and advances
    // the generator.
    EXPECT_TRUE(h.zones.empty());
    EXPECT_EQ(KxLIB::randStart.load(), 1026096418); // 1 + 32 steps
    h.randomize(32);
    h.randomize(32);
    EXPECT_EQ(spansOf(h), (Spans{{0, 1}, {3, 3}, {5, 8}}));
    EXPECT_EQ(KxLIB::randStart.load(), -704131126);
    // Numbers start over with a new draw: 5 to 8 is the third span and has number 3, although the
    // old span 50 to 60 had already used one.
    EXPECT_EQ(h.stepZone[6].load(), 3.0f);

    KxLIB::randStart = 64523;
    h.randomize(0);
    EXPECT_TRUE(h.zones.empty());
    EXPECT_EQ(KxLIB::randStart.load(), 1086639778);
}

TEST(KxZoneHandler, RandomLanesAreSortedDisjointAndInsideTheSteps)
{
    KxLIB::randStart = 12345;
    KxZoneHandler h(nullptr, 1, true);
    for (int run = 0; run < 200; ++run) {
        h.randomize(32);
        // Starts at -1 so that a span may begin at step 0. Comparing each start with the previous
        // end checks order and overlap in one go.
        int previousHi = -1;
        for (const KxZone* z : h.zones) {
            EXPECT_GT(z->lo, previousHi);
            EXPECT_LE(z->lo, z->hi);
            EXPECT_LE(z->hi, 31);
            previousHi = z->hi;
        }
    }
}

TEST(KxZoneHandler, PasteCopiesTheLiveZonesOfTheCopiedLane)
{
    // On the heap so that it can be deleted during the test, which must reset the copy pointer and
    // turn the last paste into a call that leaves target's zones alone.
    auto* source = new KxZoneHandler(nullptr, 1, true);
    addSpan(*source, 1, 2);
    addSpan(*source, 6, 9)->removed = true;
    source->copy();
    EXPECT_EQ(getCopyHandler(), source);
    KxZoneHandler target(nullptr, 1, true);
    addSpan(target, 20, 20);
    target.paste();
    EXPECT_EQ(spansOf(target), (Spans{{1, 2}}));
    source->paste(); // onto itself: nothing is lost
    EXPECT_EQ(source->zones.size(), 2u);
    delete source;
    EXPECT_EQ(getCopyHandler(), nullptr);
    target.paste();
    EXPECT_EQ(spansOf(target), (Spans{{1, 2}}));
}

TEST(KxZoneHandler, LaneWideClearReachesTheSameLayerOfTheSameInstanceOnly)
{
    KxSystemInfo mine(1, nullptr, nullptr, nullptr);
    KxSystemInfo other(1, nullptr, nullptr, nullptr);
    // d shares layer 3 with a but has another KxSystemInfo, and c shares the info but has layer 4;
    // both must survive the clear.
    KxZoneHandler a(&mine, 3, false), b(&mine, 3, false), c(&mine, 4, false), d(&other, 3, false);
    for (KxZoneHandler* h : {&a, &b, &c, &d})
        addSpan(*h, 0, 0);
    EXPECT_EQ(mine.initModules.size(), 3u);
    a.instanceInit(3);
    EXPECT_TRUE(a.zones.empty());
    EXPECT_TRUE(b.zones.empty());
    EXPECT_EQ(c.zones.size(), 1u);
    EXPECT_EQ(d.zones.size(), 1u);
    c.doFullInit();
    EXPECT_TRUE(c.zones.empty());
}

TEST(KxZoneHandler, RegistersAndUnregistersAsInitModule)
{
    KxSystemInfo info(1, nullptr, nullptr, nullptr);
    {
        KxZoneHandler registered(&info, 1, false);
        KxZoneHandler unregistered(&info, 1, true);
        ASSERT_EQ(info.initModules.size(), 1u);
        EXPECT_EQ(info.initModules[0], static_cast<KxInitInterface*>(&registered));
        const auto& all = getZoneHandlerInstanceList();
        // The flag keeps a handler out of initModules but not out of the global list, where both
        // stand in order of construction: registered is second from the end.
        EXPECT_EQ(all.end() - std::find(all.begin(), all.end(), &registered), 2);
    }
    EXPECT_TRUE(info.initModules.empty());
}

TEST(KxZoneHandler, PlainHandlerAnswersTheInterfaceDefaults)
{
    KxZoneHandler h(nullptr, 1, true);
    KxZoneHandlerInterface& i = h;
    // All bits set is the plain lane's answer; a KxFloatZoneHandler gives 0 for a key outside its
    // steps, so callers cannot test for one value alone.
    EXPECT_EQ(i.getZoneIdxForKey(3), ~0UL);
    EXPECT_EQ(i.getRedrawIdent(), 0);
    EXPECT_STREQ(i.getTypeString(2), "empty");
    EXPECT_FALSE(i.getViewOffset(-1));
    EXPECT_EQ(i.getStateOffset(), 0);
    EXPECT_EQ(i.getChunkInterface(), static_cast<KxChunkableClass*>(&h));
    EXPECT_FALSE(i.changed.load());
}

} // namespace
