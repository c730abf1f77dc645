// The numbers a lane's step table gives its zones, which the engine takes as their
// identity (a step whose number changes starts a new zone): an edit keeps the number of
// every zone whose first and last step it left as they were, gives every other zone a
// number that neither the table before nor the one after holds, and publishes the table
// once; a load numbers the zones 1..n in list order.
#include "KxZoneHandlerContainer.h"

#include "KxChunk.h"
#include "KxChunkWords.h"
#include "KxFloatZoneHandler.h"
#include "KxLIB.h"
#include "KxUndoManager.h"
#include "KxZone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace {

using Container = KxZoneHandlerContainer<KxFloatZoneHandler>;
using Span = std::pair<int, int>;

constexpr int kSteps = 32;

KxZone* addSpan(KxZoneHandler& h, int lo, int hi)
{
    KxZone* z = h.createZone(0);
    z->setHiLoKey(lo, hi);
    EXPECT_TRUE(h.addZone(z));
    return z;
}

KxZone* zoneAt(KxZoneHandler& h, int lo)
{
    for (KxZone* z : h.zones)
        if (z->lo == lo)
            return z;
    return nullptr;
}

// Pastes a lane that holds these spans.
void pasteSpans(KxFloatZoneHandler& h, const std::vector<Span>& spans)
{
    KxFloatZoneHandler other(nullptr, 1, true);
    for (const auto& [lo, hi] : spans)
        addSpan(other, lo, hi);
    h.copyFrom(&other);
}

// What every step shows: its number in the table and the span of the zone over it.
struct StepView {
    float number;
    std::optional<Span> span;
};

std::vector<StepView> view(const KxFloatZoneHandler& h)
{
    std::vector<StepView> steps;
    for (int s = 0; s < kSteps; ++s) {
        std::optional<Span> span;
        for (const KxZone* z : h.zones)
            if (z->lo <= s && s <= z->hi)
                span = Span{z->lo, z->hi};
        steps.push_back({h.stepZoneAt(static_cast<unsigned long>(s)), span});
    }
    return steps;
}

// A lane as a load leaves it: [4, 7] numbered 1, [8, 15] numbered 2.
void loadTwoZones(KxFloatZoneHandler& h)
{
    KxFloatZoneHandler source(nullptr, 1, true);
    addSpan(source, 4, 7);
    addSpan(source, 8, 15);
    KxChunk chunk;
    kxtest::loadWords(chunk, kxtest::chunkWords(source));
    ASSERT_EQ(h.read(chunk, false), 1);
}

TEST(KxZoneNumbers, AnEditKeepsTheNumberOfEveryZoneWhoseSpanItLeftAndGivesTheOthersUnusedOnes)
{
    struct Case {
        const char* edit;
        std::function<void(KxFloatZoneHandler&)> apply;
    };
    const Case cases[] = {
        {"a zone drawn before the others", [](KxFloatZoneHandler& h) { addSpan(h, 0, 1); }},
        {"a zone drawn after the others", [](KxFloatZoneHandler& h) { addSpan(h, 20, 21); }},
        {"the first zone deleted", [](KxFloatZoneHandler& h) { h.remZone(zoneAt(h, 4)); }},
        {"the first zone's end moved", [](KxFloatZoneHandler& h) { zoneAt(h, 4)->setHi(6); }},
        {"the second zone's end moved", [](KxFloatZoneHandler& h) { zoneAt(h, 8)->setHi(16); }},
        {"the second zone's start moved", [](KxFloatZoneHandler& h) { zoneAt(h, 8)->setLo(9); }},
        {"the second zone moved whole", [](KxFloatZoneHandler& h) { zoneAt(h, 8)->setHiLoKey(16, 23); }},
        {"a zone drawn before, then the first one deleted",
         [](KxFloatZoneHandler& h) {
             addSpan(h, 0, 1);
             h.remZone(zoneAt(h, 4));
         }},
        {"the lane pasted from a copy of itself",
         [](KxFloatZoneHandler& h) {
             KxFloatZoneHandler copy(nullptr, 1, true);
             copy.copyFrom(&h);
             h.copyFrom(&copy);
         }},
        {"the lane pasted from one with a zone before and the second zone",
         [](KxFloatZoneHandler& h) { pasteSpans(h, {{0, 2}, {8, 15}}); }},
        {"the lane pasted from one whose zones are shifted",
         [](KxFloatZoneHandler& h) { pasteSpans(h, {{5, 8}, {9, 16}}); }},
        {"every zone deleted", [](KxFloatZoneHandler& h) { h.clearZones(false); }},
        {"every zone marked for a deferred deletion", [](KxFloatZoneHandler& h) { h.clearZones(true); }},
    };
    for (const Case& c : cases) {
        KxFloatZoneHandler h(nullptr, 1, true);
        loadTwoZones(h);
        // One window edit first, so that the numbers no longer follow the list order.
        addSpan(h, 0, 1);
        h.remZone(zoneAt(h, 0));
        const std::vector<StepView> before = view(h);
        c.apply(h);
        const std::vector<StepView> after = view(h);
        std::set<float> numbersBefore, numbersAfter;
        for (int s = 0; s < kSteps; ++s) {
            const StepView& b = before[static_cast<std::size_t>(s)];
            const StepView& a = after[static_cast<std::size_t>(s)];
            numbersBefore.insert(b.number);
            numbersAfter.insert(a.number);
            EXPECT_EQ(a.number == 0.0f, !a.span) << c.edit << ", step " << s;
            if (a.span == b.span) {
                EXPECT_EQ(a.number, b.number) << c.edit << ", step " << s << " kept its zone";
            } else if (a.span) {
                EXPECT_NE(a.number, b.number) << c.edit << ", step " << s << " has a new zone";
            }
        }
        // A zone new to the table holds a number that no zone held before.
        for (int s = 0; s < kSteps; ++s) {
            const StepView& a = after[static_cast<std::size_t>(s)];
            bool spanBefore = false;
            for (const StepView& b : before)
                spanBefore = spanBefore || b.span == a.span;
            if (a.span && !spanBefore) {
                EXPECT_EQ(numbersBefore.count(a.number), 0u) << c.edit << ", step " << s;
            }
        }
        // Numbers name zones one to one and stay small.
        std::set<std::pair<float, Span>> pairs;
        for (const StepView& a : after)
            if (a.span)
                pairs.insert({a.number, *a.span});
        std::set<float> distinct;
        for (const auto& p : pairs)
            distinct.insert(p.first);
        EXPECT_EQ(distinct.size(), pairs.size()) << c.edit;
        for (float n : numbersAfter)
            EXPECT_LE(n, 2.0f * static_cast<float>(h.zones.size() + 3)) << c.edit;
    }
}

TEST(KxZoneNumbers, AZoneResizedAgainAndAgainTakesSmallNumbersAndNeverTheOneItJustHad)
{
    KxFloatZoneHandler h(nullptr, 1, true);
    loadTwoZones(h);
    KxZone* second = zoneAt(h, 8);
    float last = h.stepZoneAt(8);
    for (int i = 0; i < 1000; ++i) {
        second->setHi(i % 2 == 0 ? 16 : 15);
        const float now = h.stepZoneAt(8);
        EXPECT_NE(now, last) << i;
        EXPECT_GE(now, 2.0f) << i; // 1 stays with the first zone
        EXPECT_LE(now, 3.0f) << i;
        EXPECT_EQ(h.stepZoneAt(4), 1.0f) << i;
        last = now;
    }
}

TEST(KxZoneNumbers, ALoadNumbersTheZonesInListOrderWhateverTheLaneHeldBefore)
{
    Container c(nullptr, 1, 12, true);
    KxFloatZoneHandler& lane = *c.lanes[0];
    // Drawn from right to left: the window's numbers do not follow the list order.
    addSpan(lane, 20, 23);
    addSpan(lane, 8, 15);
    addSpan(lane, 0, 1);
    ASSERT_NE(lane.stepZoneAt(0), 1.0f);

    KxChunk chunk;
    kxtest::loadWords(chunk, kxtest::chunkWords(c));
    ASSERT_EQ(c.read(chunk, false), 1);
    EXPECT_EQ(lane.stepZoneAt(0), 1.0f);
    EXPECT_EQ(lane.stepZoneAt(12), 2.0f);
    EXPECT_EQ(lane.stepZoneAt(21), 3.0f);
    EXPECT_EQ(lane.stepZoneAt(17), 0.0f);
}

TEST(KxZoneNumbers, AnUndoOrRedoOfTheLanesKeepsTheNumbersOfTheZonesItLeaves)
{
    Container c(nullptr, 1, 12, true);
    KxFloatZoneHandler& lane = *c.lanes[0];
    // Drawn from right to left: [8, 15] is 1 and [2, 3] is 2, not their places in the list.
    addSpan(lane, 8, 15);
    addSpan(lane, 2, 3);
    ASSERT_EQ(lane.stepZoneAt(12), 1.0f);
    ASSERT_EQ(lane.stepZoneAt(2), 2.0f);
    KxUndoManager undo;
    undo.createUndo(&c);
    addSpan(lane, 0, 1);
    undo.doUndo();
    ASSERT_EQ(zoneAt(lane, 0), nullptr);
    EXPECT_EQ(lane.stepZoneAt(12), 1.0f);
    EXPECT_EQ(lane.stepZoneAt(2), 2.0f);
    undo.doRedo();
    ASSERT_NE(zoneAt(lane, 0), nullptr);
    EXPECT_EQ(lane.stepZoneAt(12), 1.0f);
    EXPECT_EQ(lane.stepZoneAt(2), 2.0f);
    EXPECT_EQ(lane.stepZoneAt(0), 3.0f);
}

TEST(KxZoneNumbers, APasteARandomLaneAndALoadPublishTheLaneOnce)
{
    KxFloatZoneHandler source(nullptr, 1, true);
    for (int lo = 0; lo < kSteps; lo += 4)
        addSpan(source, lo, lo + 1);
    const std::vector<uint32_t> words = kxtest::chunkWords(source);

    const struct {
        const char* change;
        std::function<void(KxFloatZoneHandler&)> apply;
    } changes[] = {
        {"a paste", [&](KxFloatZoneHandler& h) { h.copyFrom(&source); }},
        {"a random lane", [](KxFloatZoneHandler& h) { h.randomize(kSteps); }},
        {"a load",
         [&](KxFloatZoneHandler& h) {
             KxChunk chunk;
             kxtest::loadWords(chunk, words);
             h.read(chunk, false);
         }},
    };
    // From this seed the third random lane holds three zones.
    KxLIB::randStart = 64523;
    KxFloatZoneHandler scratch(nullptr, 1, true);
    scratch.randomize(kSteps);
    scratch.randomize(kSteps);
    for (const auto& c : changes) {
        KxFloatZoneHandler h(nullptr, 1, true);
        addSpan(h, 2, 3);
        addSpan(h, 9, 11);
        const unsigned rebuilds = KxFloatZoneHandler::tableRebuilds.load();
        c.apply(h);
        EXPECT_EQ(KxFloatZoneHandler::tableRebuilds.load() - rebuilds, 1u) << c.change;
        EXPECT_GT(h.zones.size(), 1u) << c.change;
    }
}

} // namespace
