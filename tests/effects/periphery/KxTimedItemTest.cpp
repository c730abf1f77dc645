// The timed item lists: sorted insertion, lookup by position, copies with their
// pairs, and the loop shifts that move a pattern and rotate its end pairs.
#include "KxTimedItem.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// The tag tells items apart where positions are equal or change. Copying goes through clone, so
// the copy constructor has to carry the tag along.
struct Item : KxTimedItem {
    explicit Item(double p, int tag = 0) : KxTimedItem(p), tag(tag) {}
    Item(const Item&) = default;
    Item* clone() const override { return new Item(*this); }
    int tag;
};

// Owns the whole chain and deletes it from first. A test must therefore store the new head
// whenever a call returns one, or the destructor starts from the wrong item.
struct List {
    KxTimedItem* first = nullptr;
    ~List() { deleteList(first); }
    // Appends an item; an end item names the start item it pairs with.
    Item* add(double p, Item* startItem = nullptr, int tag = 0)
    {
        auto* item = new Item(p, tag);
        item->partner = startItem;
        // Appends without sorting, so callers pass positions in rising order themselves.
        if (!first)
            first = item;
        else
            insertAfter(getLast(first), item);
        return item;
    }
    void pair(double a, double b, int startTag = 0, int endTag = 0)
    {
        // The pairing goes one way: the end item points to its start item, while the start item's
        // partner stays null.
        Item* s = add(a, nullptr, startTag);
        add(b, s, endTag);
    }
};

// The results are compared exactly, which works because the tests use only whole and half
// positions, and doubles hold these without rounding.
std::vector<double> positions(KxTimedItem* first)
{
    std::vector<double> out;
    for (; first; first = first->nextTimed())
        out.push_back(first->position);
    return out;
}

std::vector<int> tags(KxTimedItem* first)
{
    std::vector<int> out;
    // The cast is valid only because these tests put nothing but Item objects into their lists.
    for (; first; first = first->nextTimed())
        out.push_back(static_cast<Item*>(first)->tag);
    return out;
}

// The links agree both ways and the first item has no predecessor.
void expectWellLinked(KxTimedItem* first)
{
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->prev, nullptr);
    for (KxLinkedItem* item = first; item->next; item = item->next)
        EXPECT_EQ(item->next->prev, item);
}

TEST(TimedItemList, NullListsGiveNullOrZeroOrNothing)
{
    EXPECT_EQ(getFirst(nullptr), nullptr);
    EXPECT_EQ(getLast(nullptr), nullptr);
    EXPECT_EQ(getNumItems(nullptr), 0u);
    EXPECT_EQ(getItemIndex(nullptr, nullptr), 0u);
    EXPECT_EQ(getItemByCount(nullptr, 0), nullptr);
    EXPECT_EQ(deleteItem(nullptr), nullptr);
    EXPECT_EQ(removeItem(nullptr), nullptr);
    EXPECT_EQ(getItemAfterPos(nullptr, 0.0), nullptr);
    EXPECT_EQ(getItemAtPos(nullptr, 0.0), nullptr);
    EXPECT_EQ(getItemAfterPosBeforePos(nullptr, 0.0, 1.0), nullptr);
    EXPECT_EQ(getItemsBetweenPos(nullptr, 0.0, 1.0), nullptr);
    EXPECT_EQ(copyList(nullptr), nullptr);
    EXPECT_EQ(doLeftShift(nullptr, 4.0), nullptr);
    EXPECT_EQ(doRightShift(nullptr, 4.0), nullptr);
    shiftPosition(nullptr, 1.0, false);
    // The callback fails the test if it is called at all, so a null list must lead to no visit.
    walkthrough(nullptr, [](KxTimedItem*, void*) { FAIL(); }, nullptr);
    deleteList(nullptr);
    quantize(nullptr, kSync1_4);
    quantizeItem(nullptr, kSync1_4);
    checkAndDump(nullptr);
}

TEST(TimedItemList, CountsIndexesAndUnlinks)
{
    List list;
    Item* a = list.add(1.0, nullptr, 1);
    Item* b = list.add(2.0, nullptr, 2);
    Item* c = list.add(3.0, nullptr, 3);
    // Lives on the stack and is never linked in, so the list does not delete it. Its index comes
    // back as 3, the item count, which means not found.
    Item outside(9.0);
    EXPECT_EQ(getNumItems(list.first), 3u);
    EXPECT_EQ(getItemIndex(list.first, a), 0u);
    EXPECT_EQ(getItemIndex(list.first, c), 2u);
    EXPECT_EQ(getItemIndex(list.first, &outside), 3u);
    EXPECT_EQ(getItemByCount(list.first, 1), b);
    EXPECT_EQ(getItemByCount(list.first, 3), nullptr);
    EXPECT_EQ(getFirst(c), a);
    EXPECT_EQ(getLast(a), c);

    // Removing the first item hands back the new first; the item keeps its own links.
    list.first = static_cast<KxTimedItem*>(removeItem(a));
    EXPECT_EQ(list.first, b);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(b->prev, nullptr);
    // removeItem only unlinks, so the item still has to be deleted here; deleteItem below does
    // both.
    delete a;
    list.first = static_cast<KxTimedItem*>(deleteItem(c));
    EXPECT_EQ(tags(list.first), (std::vector<int>{2}));
    list.first = static_cast<KxTimedItem*>(deleteItem(b));
    EXPECT_EQ(list.first, nullptr);

    // insertBefore reports the list's first item from wherever it inserts.
    List other;
    Item* x = other.add(1.0, nullptr, 1);
    Item* y = other.add(2.0, nullptr, 2);
    // Inserting in the middle leaves x as the head, so the result needs no storing. Inserting
    // before x below makes a new head, which must be stored.
    EXPECT_EQ(insertBefore(y, new Item(1.5, 3)), x);
    EXPECT_EQ(tags(other.first), (std::vector<int>{1, 3, 2}));
    other.first = static_cast<KxTimedItem*>(insertBefore(x, new Item(0.5, 4)));
    EXPECT_EQ(tags(other.first), (std::vector<int>{4, 1, 3, 2}));
    expectWellLinked(other.first);
}

TEST(TimedItemList, SortedInsertionPutsAnItemAfterThoseAtItsPosition)
{
    struct Case {
        double position;
        std::vector<int> order;
        bool newFirst;
    };
    // The new item has tag 9. At 2.0 it lands behind tag 2, which has the same position, and only
    // 0.5, ahead of all others, gives a new head.
    const Case cases[] = {
        {2.0, {1, 2, 9, 3}, false},
        {0.5, {9, 1, 2, 3}, true},
        {1.0, {1, 9, 2, 3}, false},
        {3.0, {1, 2, 3, 9}, false},
        {7.0, {1, 2, 3, 9}, false},
    };
    for (const auto& c : cases) {
        List list;
        list.add(1.0, nullptr, 1);
        list.add(2.0, nullptr, 2);
        list.add(3.0, nullptr, 3);
        auto* x = new Item(c.position, 9);
        list.first = insertTimedItem(list.first, x);
        EXPECT_EQ(tags(list.first), c.order) << c.position;
        EXPECT_EQ(list.first == x, c.newFirst) << c.position;
        expectWellLinked(list.first);
    }
    List empty;
    auto* only = new Item(1.0);
    empty.first = insertTimedItem(nullptr, only);
    EXPECT_EQ(empty.first, only);
}

TEST(TimedItemList, LooksItemsUpByPosition)
{
    List list;
    list.add(1.0, nullptr, 1);
    list.add(2.0, nullptr, 2);
    list.add(2.0, nullptr, 3);
    list.add(4.0, nullptr, 4);
    auto tagOf = [](KxTimedItem* item) { return item ? static_cast<Item*>(item)->tag : -1; };
    EXPECT_EQ(tagOf(getItemAfterPos(list.first, 1.5)), 2);
    EXPECT_EQ(tagOf(getItemAfterPos(list.first, 4.5)), -1);
    // Two items sit at 2.0, and the lookup returns the earlier one, tag 2.
    EXPECT_EQ(tagOf(getItemAtPos(list.first, 2.0)), 2);
    EXPECT_EQ(tagOf(getItemAtPos(list.first, 3.0)), -1);
    EXPECT_EQ(tagOf(getItemAfterPosBeforePos(list.first, 2.5, 4.5)), 4);
    // The upper bound is exclusive: the item at 4.0 is found with a limit of 4.5 but not with 4.0.
    EXPECT_EQ(tagOf(getItemAfterPosBeforePos(list.first, 2.5, 4.0)), -1);
}

TEST(TimedItemList, CopiesKeepOrHandOverPartners)
{
    List list;
    Item* start = list.add(1.0, nullptr, 1);
    Item* end = list.add(2.0, start, 2);
    list.add(3.0, nullptr, 3);

    List copy;
    copy.first = copyList(list.first);
    EXPECT_EQ(tags(copy.first), (std::vector<int>{1, 2, 3}));
    expectWellLinked(copy.first);
    // The copied end item points to the copied start item, not to the one in the source list.
    EXPECT_EQ(copy.first->nextTimed()->partner, copy.first);

    // A partner outside the list points past the copy's end: none.
    Item stranger(0.0);
    end->partner = &stranger;
    List orphan;
    orphan.first = copyList(list.first);
    EXPECT_EQ(orphan.first->nextTimed()->partner, nullptr);
    // Restored because the range check below expects the copied end item to point at start.
    end->partner = start;

    List range;
    // The item at 3.0 is left out, as the upper bound is exclusive here too.
    range.first = getItemsBetweenPos(list.first, 1.5, 3.0);
    EXPECT_EQ(tags(range.first), (std::vector<int>{2}));
    EXPECT_EQ(range.first->partner, start); // left pointing at the source
    expectWellLinked(range.first);
    EXPECT_EQ(getItemsBetweenPos(list.first, 3.5, 9.0), nullptr);

    int visited = 0;
    // The callback is a plain function pointer and cannot capture, so the counter travels through
    // the void pointer.
    walkthrough(list.first, [](KxTimedItem*, void* n) { ++*static_cast<int*>(n); }, &visited);
    EXPECT_EQ(visited, 3);
}

TEST(TimedItemList, ShiftPositionStopsAtZeroUnlessNegativesAreAllowed)
{
    List list;
    list.add(1.5);
    list.add(3.0);
    // The first item would land on -0.5 and is held at 0.0, while the second goes from 3.0 to 1.0.
    // Each item is limited by itself, so their distance shrinks from 1.5 to 1.0.
    shiftPosition(list.first, -2.0, false);
    EXPECT_EQ(positions(list.first), (std::vector<double>{0.0, 1.0}));
    shiftPosition(list.first, -2.0, true);
    EXPECT_EQ(positions(list.first), (std::vector<double>{-2.0, -1.0}));
}

// One pair, shifted twice in a loop of 4: steps of at most one unit, then the rotation.
TEST(TimedItemList, AShiftedPairStepsThenRotates)
{
    using Shift = KxTimedItem* (*)(KxTimedItem*, double);
    struct Case {
        const char* name;
        Shift shift;
        double start, end;
        std::vector<double> once, twice;
    };
    // In the first row the start is only 0.5 from zero, so the pair moves by 0.5 instead of 1.
    // Once it stands at 0.0, the next shift takes it to the loop's end, from 0.0 and 1.0 to 3.0
    // and 4.0. The right shift mirrors this with the end item and position 4.0.
    const Case cases[] = {
        {"left to 0, then to the end", doLeftShift, 0.5, 1.5, {0.0, 1.0}, {3.0, 4.0}},
        {"left by one unit", doLeftShift, 2.5, 3.0, {1.5, 2.0}, {0.5, 1.0}},
        {"right to the end, then to 0", doRightShift, 2.5, 3.5, {3.0, 4.0}, {0.0, 1.0}},
        {"right by one unit", doRightShift, 0.0, 0.5, {1.0, 1.5}, {2.0, 2.5}},
    };
    for (const auto& c : cases) {
        List list;
        list.pair(c.start, c.end);
        list.first = c.shift(list.first, 4.0);
        EXPECT_EQ(positions(list.first), c.once) << c.name;
        // Continues from the result of the first shift, not from the starting positions.
        list.first = c.shift(list.first, 4.0);
        EXPECT_EQ(positions(list.first), c.twice) << c.name;
    }

    // No pair at the front: unchanged.
    List loose;
    loose.add(0.5);
    loose.add(1.5);
    // These items have no partner, so both shifts hand back the same head with nothing moved.
    EXPECT_EQ(doLeftShift(loose.first, 4.0), loose.first);
    EXPECT_EQ(doRightShift(loose.first, 4.0), loose.first);
    EXPECT_EQ(positions(loose.first), (std::vector<double>{0.5, 1.5}));
}

TEST(TimedItemList, ShiftsRotateWholePairsAcrossTheLoop)
{
    List left;
    left.pair(0.0, 1.0, 1, 2);
    left.pair(2.0, 3.0, 3, 4);
    // The pair at 0.0 goes to the back, to 3.0 and 4.0, which is one unit left plus the loop
    // length of 4. The other pair moves from 2.0 and 3.0 to 1.0 and 2.0 and becomes the head.
    left.first = doLeftShift(left.first, 4.0);
    EXPECT_EQ(tags(left.first), (std::vector<int>{3, 4, 1, 2}));
    EXPECT_EQ(positions(left.first), (std::vector<double>{1.0, 2.0, 3.0, 4.0}));
    expectWellLinked(left.first);

    List right;
    right.pair(0.0, 1.0, 1, 2);
    right.pair(2.0, 3.0, 3, 4);
    right.pair(3.0, 4.0, 5, 6);
    // The last pair ends at 4.0, so it wraps to the front at 0.0 and 1.0 while the others move one
    // unit right. Its end item and the next start item then share 1.0, with the end item first.
    right.first = doRightShift(right.first, 4.0);
    EXPECT_EQ(tags(right.first), (std::vector<int>{5, 6, 1, 2, 3, 4}));
    EXPECT_EQ(positions(right.first), (std::vector<double>{0.0, 1.0, 1.0, 2.0, 3.0, 4.0}));
    expectWellLinked(right.first);
}

} // namespace
