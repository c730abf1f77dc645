/*
 * Exercises a container of step lanes, each lane a KxFloatZoneHandler that mirrors its zones in
 * float tables. Edits go through the container to the lane picked by current, while the engine
 * getters read the tables of the lane picked by engineCurrent; an index outside the lanes yields
 * null or zero. Chunks are compared word by word, then damaged or resized to show that loading
 * refills the constructed lanes without changing their number. The dimensional copy tests rely on
 * state outside the containers, namely clones matched by dimensionalCopyKey, so each uses keys of
 * its own.
 */
#include "KxZoneHandlerContainer.h"

#include "KxChunkWords.h"
#include "KxCopyHelper.h"
#include "KxFloatZoneHandler.h"
#include "KxLIB.h"
#include "KxSystemInfo.h"
#include "KxZone.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

using kxtest::chunkWords;
using kxtest::loadWords;
using kxtest::word;

namespace {

using Container = KxZoneHandlerContainer<KxFloatZoneHandler>;
using Spans = std::vector<std::pair<int, int>>;

Spans spansOf(const KxZoneHandler* h)
{
    Spans out;
    for (const KxZone* z : h->zones)
        out.emplace_back(z->lo, z->hi);
    return out;
}

// setHiLoKey takes the low end first, despite its name. The handler owns the zone once addZone
// accepts it. Given a container, the zone ends up in its current lane.
void addSpan(KxZoneHandlerInterface& h, int lo, int hi)
{
    KxZone* z = h.createZone(0);
    z->setHiLoKey(lo, hi);
    ASSERT_TRUE(h.addZone(z));
}

std::vector<float> stepZones(const KxFloatZoneHandler& h, int steps)
{
    std::vector<float> out;
    for (int s = 0; s < steps; ++s)
        out.push_back(h.stepZone[s].load());
    return out;
}

TEST(KxFloatZoneHandler, TablesGiveTheZoneOfEveryStep)
{
    KxFloatZoneHandler h(nullptr, 1, true);
    addSpan(h, 8, 8);
    addSpan(h, 0, 3);
    // The spans stand in list order; each zone keeps the number it was drawn with.
    EXPECT_EQ(stepZones(h, 10), (std::vector<float>{2, 2, 2, 2, 0, 0, 0, 0, 1, 0}));
    // Unlike stepZone, these two tables go by list position: index 0 is the span 0 to 3, although
    // it was drawn second and carries number 2.
    EXPECT_EQ(h.zoneLo[0].load(), 0.0f);
    EXPECT_EQ(h.zoneLo[1].load(), 8.0f);
    EXPECT_EQ(h.zoneHi[0].load(), 3.0f);
    EXPECT_EQ(h.zoneHi[1].load(), 8.0f);
    EXPECT_EQ(h.zoneCount.load(), 2.0f);
    // The result is the zone's number as in stepZone, not its place in the list; the two just
    // coincide here. A key outside the steps gives 0.
    EXPECT_EQ(h.getZoneIdxForKey(8), 1u);
    EXPECT_EQ(h.getZoneIdxForKey(500), 0u);

    h.zones[1]->setHi(9); // a span change rebuilds at once, with a number new to the lane
    EXPECT_EQ(stepZones(h, 10), (std::vector<float>{2, 2, 2, 2, 0, 0, 0, 0, 3, 3}));

    h.clearZones(false);
    EXPECT_EQ(stepZones(h, 128), std::vector<float>(128, 0.0f));
    EXPECT_EQ(h.zoneCount.load(), 0.0f);
    // Clearing leaves the old bounds behind, so a reader must take zoneCount first and ignore
    // entries from that index on.
    EXPECT_EQ(h.zoneLo[1].load(), 8.0f);
    EXPECT_EQ(h.zoneHi[1].load(), 9.0f);
}

TEST(KxFloatZoneHandler, ViewAndStateOffsets)
{
    KxFloatZoneHandler lane(nullptr, 1, true);
    EXPECT_FALSE(lane.getViewOffset(-1));
    EXPECT_TRUE(lane.getViewOffset(0));
    lane.setStateOffset(-4);
    EXPECT_EQ(lane.getStateOffset(), 0);
    lane.setStateOffset(5);
    EXPECT_EQ(lane.getStateOffset(), 5);
    Container container(nullptr, 1, 12, true);
    EXPECT_TRUE(container.getViewOffset(-1));
}

TEST(KxZoneHandlerContainer, LaneCountsOutside1To63GiveNoLanes)
{
    // The lanes array has 64 entries, and those past laneCount stay null. A count of 64 gives no
    // lanes at all instead of being cut to 63.
    const std::pair<unsigned long, unsigned long> cases[] = {{0, 0}, {1, 1}, {12, 12}, {63, 63}, {64, 0}};
    for (auto [count, lanes] : cases) {
        Container c(nullptr, 1, count, true);
        EXPECT_EQ(c.laneCount, lanes) << count;
        for (unsigned long i = 0; i < 64; ++i)
            EXPECT_EQ(c.lanes[i] != nullptr, i < lanes) << count;
    }
    // Without a lane to forward to, each of these calls still returns a neutral answer; getZones
    // points to an empty list and is not null.
    Container empty(nullptr, 1, 0, true);
    EXPECT_EQ(empty.keyToZone(0), nullptr);
    EXPECT_FALSE(empty.addZone(nullptr));
    EXPECT_TRUE(empty.getZones()->empty());
    EXPECT_EQ(empty.getCurrentHandlerEngine(), nullptr);
    EXPECT_EQ(empty.getEngineStepZone(0), 0.0f);
}

TEST(KxZoneHandlerContainer, ForwardsToTheCurrentLaneAndTheEngineReadsItsOwn)
{
    Container c(nullptr, 1, 12, true);
    c.current = 2;
    addSpan(c, 4, 6);
    EXPECT_EQ(c.getNumZones(), 1u);
    EXPECT_EQ(c.getRedrawIdent(), 2);
    EXPECT_EQ(c.lanes[2]->zones.size(), 1u);
    EXPECT_EQ(c.getZoneIdxForKey(5), 1u);
    EXPECT_EQ(c.getChunkInterface(), static_cast<KxChunkableClass*>(&c));
    // The engine getters go by this index alone: with 40 below they read nothing, although current
    // still names lane 2.
    c.engineCurrent = 2;
    EXPECT_EQ(c.getCurrentHandlerEngine(), c.lanes[2]);
    EXPECT_EQ(c.getEngineStepZone(5), 1.0f);
    EXPECT_EQ(c.getEngineZoneLo(0), 4.0f);
    EXPECT_EQ(c.getEngineZoneHi(0), 6.0f);
    EXPECT_EQ(c.getEngineStepZone(200), 0.0f);
    c.engineCurrent = 40; // not a lane: nothing is read
    EXPECT_EQ(c.getEngineStepZone(5), 0.0f);
    c.current = 99;
    EXPECT_EQ(c.keyToZone(5), nullptr);
    EXPECT_EQ(c.getNumZones(), 0u);
}

// Fills the lanes by moving current along, since addZone reaches only that lane, and puts it back
// to 0 at the end. Lanes beyond the list stay empty.
std::unique_ptr<Container> containerWith(const std::vector<Spans>& lanes)
{
    auto c = std::make_unique<Container>(nullptr, 1, 12, true);
    for (size_t i = 0; i < lanes.size(); ++i) {
        c->current = i;
        for (auto [lo, hi] : lanes[i])
            addSpan(*c, lo, hi);
    }
    c->current = 0;
    return c;
}

TEST(KxZoneHandlerContainer, ChunkHoldsMagicVersionLanesAndTheCurrentLane)
{
    auto c = containerWith({{{0, 3}}, {}, {{5, 5}, {9, 12}}});
    c->current = 2;
    const std::vector<uint32_t> words = chunkWords(*c);
    // The header is magic, version, lane count and current lane. Each lane follows as version,
    // magic and zone count, with the first two in the reverse order of the header, then four words
    // per zone ending in lo and hi. An empty lane thus takes three words, and the whole chunk 4 +
    // 7 + 3 + 11 + 9 * 3 = 52.
    std::vector<uint32_t> expected = {512795, 1, 12, 2, 1, 520860, 1, 0, 0, 0, 3, 1, 520860, 0,
                                      1, 520860, 2, 0, 0, 5, 5, 0, 0, 9, 12};
    for (int lane = 3; lane < 12; ++lane)
        expected.insert(expected.end(), {1, 520860, 0});
    EXPECT_EQ(words, expected);

    Container copy(nullptr, 1, 12, true);
    KxFloatZoneHandler* const lane0 = copy.lanes[0];
    KxChunk chunk;
    loadWords(chunk, words);
    EXPECT_EQ(copy.read(chunk, false), 1);
    EXPECT_EQ(copy.lanes[0], lane0); // the lanes are kept
    EXPECT_EQ(copy.current.load(), 0u); // the stored current lane is not applied
    EXPECT_EQ(spansOf(copy.lanes[0]), (Spans{{0, 3}}));
    EXPECT_EQ(spansOf(copy.lanes[2]), (Spans{{5, 5}, {9, 12}}));
    EXPECT_EQ(chunkWords(copy)[3], 0u);
}

std::vector<uint32_t> laneChunks(int count, int lo, int hi)
{
    std::vector<uint32_t> out = {512795, 1, word(count), 0};
    for (int i = 0; i < count; ++i)
        out.insert(out.end(), {1, 520860, 1, 0, 0, word(lo), word(hi)});
    return out;
}

TEST(KxZoneHandlerContainer, OtherLaneCountsFillTheConstructedLanes)
{
    struct Case {
        const char* what;
        std::vector<uint32_t> words;
        int result;
        size_t loadedLanes;
    };
    std::vector<uint32_t> fewer = laneChunks(3, 1, 2);
    std::vector<uint32_t> more = laneChunks(20, 1, 2);
    more.push_back(4242);
    std::vector<uint32_t> truncated = laneChunks(20, 1, 2);
    // The last lane has 7 words and keeps 4, so its zone breaks off. The read fails although the
    // 12 lanes the container can hold are complete, because surplus lanes are parsed too.
    truncated.resize(truncated.size() - 3);
    const Case cases[] = {
        {"three lanes", fewer, 1, 3},
        {"twenty lanes", more, 1, 12},
        {"no lanes", {512795, 1, 0, 0}, 1, 0},
        {"a negative lane count", {512795, 1, word(-7), 0}, 1, 0},
        {"a huge lane count", {512795, 1, 0x7fffffff, 0, 1, 520860, 0}, 3, 1},
        {"truncated lanes", truncated, 3, 12},
        {"truncated header", {512795, 1}, 3, 0},
    };
    for (const Case& c : cases) {
        // Each lane starts with a span that no chunk here contains, so a lane the chunk does not
        // supply must show up as emptied, not as untouched.
        auto container = containerWith(std::vector<Spans>(12, Spans{{20, 21}}));
        KxChunk chunk;
        loadWords(chunk, c.words);
        EXPECT_EQ(container->read(chunk, false), c.result) << c.what;
        ASSERT_EQ(container->laneCount, 12u) << c.what;
        if (c.result != 1)
            continue;
        for (size_t i = 0; i < 12; ++i) {
            ASSERT_NE(container->lanes[i], nullptr);
            const Spans expected = i < c.loadedLanes ? Spans{{1, 2}} : Spans{};
            EXPECT_EQ(spansOf(container->lanes[i]), expected) << c.what << " lane " << i;
        }
    }
    auto container = containerWith({});
    KxChunk chunk;
    loadWords(chunk, more);
    container->read(chunk, false);
    EXPECT_EQ(chunk.getInt(), 4242); // the extra lanes were read past
}

TEST(KxZoneHandlerContainer, SkipModeConsumesEveryLaneAndChangesNothing)
{
    auto source = containerWith({{{1, 1}}, {{2, 2}}});
    std::vector<uint32_t> words = chunkWords(*source);
    // A marker word behind the chunk: reading it next proves that the skipping read stopped
    // exactly at the end.
    words.push_back(77);
    auto target = containerWith({{{40, 44}}});
    KxChunk chunk;
    loadWords(chunk, words);
    EXPECT_EQ(target->read(chunk, true), 1);
    EXPECT_EQ(spansOf(target->lanes[0]), (Spans{{40, 44}}));
    EXPECT_EQ(chunk.getInt(), 77);
}

TEST(KxZoneHandlerContainer, LoadedZonesAreCutToTheStepCount)
{
    auto c = containerWith({});
    // With 32 steps the last one is 31, so the stored span 30 to 40 loads as 30 to 31.
    c->setMax(32);
    KxChunk chunk;
    loadWords(chunk, laneChunks(1, 30, 40));
    c->read(chunk, false);
    EXPECT_EQ(spansOf(c->lanes[0]), (Spans{{30, 31}}));
}

TEST(KxZoneHandlerContainer, DimensionalPasteCopiesTheLaneAsItWasAtTheCopy)
{
    KxSystemInfo info(1, nullptr, nullptr, nullptr);
    Container c(&info, 1, 12, false);
    c.dimensionalCopyKey = 601;
    c.current = 2;
    addSpan(c, 3, 7);
    c.doDimensionalCopy(0, 0);
    EXPECT_EQ(c.copiedLane, 2u);
    addSpan(c, 10, 11); // after the copy
    c.current = 5;
    c.doDimensionalPaste(0, 0);
    EXPECT_EQ(spansOf(c.lanes[5]), (Spans{{3, 7}}));
    EXPECT_EQ(c.lanes[5]->stepZone[4].load(), 1.0f);
    EXPECT_EQ(spansOf(c.lanes[2]), (Spans{{3, 7}, {10, 11}}));
}

TEST(KxZoneHandlerContainer, CopyAndPasteAcrossRowsStayInsideOneInstance)
{
    KxSystemInfo mine(1, nullptr, nullptr, nullptr);
    KxSystemInfo other(1, nullptr, nullptr, nullptr);
    Container a(&mine, 1, 12, false), b(&mine, 1, 12, false), foreign(&other, 1, 12, false);
    a.dimensionalCopyKey = 701;
    b.dimensionalCopyKey = 702;
    foreign.dimensionalCopyKey = 703;
    for (Container* c : {&a, &b, &foreign})
        c->current = 1;
    addSpan(a, 1, 1);
    addSpan(b, 2, 3);
    addSpan(foreign, 4, 4);
    // One call copies lane 1 of both containers that share this KxSystemInfo. The later paste on b
    // reaches a as well, and each gets back its own spans; the differing keys tell the clones
    // apart.
    a.copyDimensional(0, 0);
    for (Container* c : {&a, &b, &foreign}) {
        c->current = 6;
        addSpan(*c, 50, 50);
    }
    b.pasteDimensional(0, 0);
    EXPECT_EQ(spansOf(a.lanes[6]), (Spans{{1, 1}}));
    EXPECT_EQ(spansOf(b.lanes[6]), (Spans{{2, 3}}));
    EXPECT_EQ(spansOf(foreign.lanes[6]), (Spans{{50, 50}}));
}

TEST(KxZoneHandlerContainer, AClipboardCloneOutlivesItsInstance)
{
    auto* info = new KxSystemInfo(1, nullptr, nullptr, nullptr);
    auto* source = new Container(info, 1, 12, false);
    source->dimensionalCopyKey = 801;
    source->current = 3;
    addSpan(*source, 8, 9);
    source->copyDimensional(0, 0);
    // The container goes first: its destructor takes it out of the info's module list, which must
    // still exist at that point.
    delete source;
    delete info;

    KxSystemInfo next(1, nullptr, nullptr, nullptr);
    Container target(&next, 1, 12, false);
    target.dimensionalCopyKey = 801;
    target.current = 0;
    target.pasteDimensional(0, 0);
    EXPECT_EQ(spansOf(target.lanes[0]), (Spans{{8, 9}}));
    target.lanes[0]->instanceInit(KxInitInterface::kNoKey); // passes the clone's lanes by
    target.copyDimensional(0, 0);                             // replaces the clone
}

TEST(KxZoneHandlerContainer, InitCommandsClearAndRequestARedraw)
{
    auto c = containerWith({{{1, 2}}, {{3, 4}}});
    c->current = 1;
    c->doDimensionalInit();
    EXPECT_TRUE(c->changed.load());
    EXPECT_TRUE(c->lanes[1]->zones.empty());
    EXPECT_EQ(c->lanes[0]->zones.size(), 1u);
    c->changed = false;
    c->dimensionalEnabled = false;
    c->doFullInit();
    EXPECT_FALSE(c->changed.load());
    EXPECT_EQ(c->lanes[0]->zones.size(), 1u);
    c->dimensionalEnabled = true;
    c->doFullInit();
    EXPECT_TRUE(c->changed.load());
    EXPECT_TRUE(c->lanes[0]->zones.empty());
}

TEST(KxZoneHandlerContainer, RandomiseDrawsTheCurrentLaneOverTheStepCount)
{
    auto c = containerWith({});
    c->setMax(32);
    c->current = 4;
    // The generator state is static and shared, so the seed must be set here. Three draws over 32
    // steps give the same spans and final state as three randomize(32) calls on a bare lane, the
    // last draw replacing the earlier ones.
    KxLIB::randStart = 64523;
    for (int i = 0; i < 3; ++i)
        c->doDimensionalRandomize();
    EXPECT_EQ(spansOf(c->lanes[4]), (Spans{{0, 1}, {3, 3}, {5, 8}}));
    EXPECT_EQ(KxLIB::randStart.load(), -704131126);
}

TEST(KxZoneHandlerContainer, ContainersAndLanesRegisterAsInitModules)
{
    KxSystemInfo info(1, nullptr, nullptr, nullptr);
    {
        Container c(&info, 1, 12, false);
        EXPECT_EQ(info.initModules.size(), 13u);
        EXPECT_EQ(info.initModules.back(), static_cast<KxInitInterface*>(&c));
        EXPECT_EQ(c.lanes[0]->initLayer, KxInitInterface::kNoKey);
        c.copy();
        EXPECT_EQ(getCopyZoneHandlerContainer(), static_cast<KxZoneHandlerInterface*>(&c));
        c.paste();
    }
    EXPECT_TRUE(info.initModules.empty());
    // Leaving the block destroyed the container, which must clear both its module entries and the
    // copy pointer that named it.
    EXPECT_EQ(getCopyZoneHandlerContainer(), nullptr);
}

} // namespace
