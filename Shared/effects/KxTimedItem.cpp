/*
 * Splices, searches, copies and rotates chains of items by rewriting their prev and next pointers.
 * The position functions walk forward and rely on the ascending order that insertTimedItem
 * maintains. The copying functions build new items with clone, which the caller then owns and can
 * free with deleteList. The two shifts work in place and may make another item the head, so the
 * caller must keep the returned pointer.
 */
#include "KxTimedItem.h"

#include <algorithm>

void insertAfter(KxLinkedItem* a, KxLinkedItem* b)
{
    if (!a || !b)
        return;
    // b takes over a's old successor before a->next is overwritten, or the rest of the list would
    // be lost. b's former links are overwritten, so it must come in as a single item.
    b->prev = a;
    b->next = a->next;
    if (a->next)
        a->next->prev = b;
    a->next = b;
}

// a may stand anywhere in its list: the result is found by walking back from b, not assumed to be
// b.
KxLinkedItem* insertBefore(KxLinkedItem* a, KxLinkedItem* b)
{
    if (!b)
        return getFirst(a);
    if (!a)
        return getFirst(b);
    b->next = a;
    b->prev = a->prev;
    if (a->prev)
        a->prev->next = b;
    a->prev = b;
    return getFirst(b);
}

KxLinkedItem* getFirst(KxLinkedItem* x)
{
    while (x && x->prev)
        x = x->prev;
    return x;
}

KxLinkedItem* getLast(KxLinkedItem* x)
{
    while (x && x->next)
        x = x->next;
    return x;
}

void deleteList(KxLinkedItem* first)
{
    while (first) {
        // The link is read before the delete, since the item's memory is gone afterwards.
        KxLinkedItem* next = first->next;
        delete first;
        first = next;
    }
}

namespace {
// Joins x's neighbours; the first item of what remains.
KxLinkedItem* unlink(KxLinkedItem* x)
{
    KxLinkedItem* prev = x->prev;
    KxLinkedItem* next = x->next;
    if (prev)
        prev->next = next;
    if (next)
        next->prev = prev;
    // Without a predecessor x was the head, so its successor takes over, or null if x was alone.
    return prev ? getFirst(prev) : next;
}
} // namespace

KxLinkedItem* deleteItem(KxLinkedItem* x)
{
    if (!x)
        return nullptr;
    KxLinkedItem* first = unlink(x);
    delete x;
    return first;
}

KxLinkedItem* removeItem(KxLinkedItem* x)
{
    return x ? unlink(x) : nullptr;
}

unsigned int getNumItems(KxLinkedItem* first)
{
    unsigned int n = 0;
    for (; first; first = first->next)
        ++n;
    return n;
}

unsigned int getItemIndex(KxLinkedItem* first, KxLinkedItem* x)
{
    unsigned int n = 0;
    for (; first && first != x; first = first->next)
        ++n;
    return n;
}

KxLinkedItem* getItemByCount(KxLinkedItem* first, unsigned int n)
{
    for (; first && n > 0; --n)
        first = first->next;
    return first;
}

KxTimedItem* insertTimedItem(KxTimedItem* first, KxTimedItem* x)
{
    if (!x)
        return first;
    if (!first)
        return x;
    // Strictly less here and >= in the loop below put equal positions in order of arrival:
    // inserting 1 into 0, 1, 2 places it between the old 1 and the 2.
    if (x->position < first->position)
        return static_cast<KxTimedItem*>(insertBefore(first, x));
    KxTimedItem* at = first;
    while (x->position >= at->position) {
        if (!at->next) {
            insertAfter(at, x);
            return first;
        }
        at = at->nextTimed();
    }
    return static_cast<KxTimedItem*>(insertBefore(at, x));
}

KxTimedItem* getItemAfterPos(KxTimedItem* first, double p)
{
    for (; first; first = first->nextTimed()) {
        // An item exactly at p counts as well, which makes the ranges built on this function
        // include their start.
        if (first->position >= p)
            return first;
    }
    return nullptr;
}

KxTimedItem* getItemAtPos(KxTimedItem* first, double p)
{
    for (; first; first = first->nextTimed()) {
        if (first->position == p)
            return first;
    }
    return nullptr;
}

KxTimedItem* getItemAfterPosBeforePos(KxTimedItem* first, double from, double to)
{
    // Only the first item at or after from needs testing: in a sorted list, if it is not below to,
    // no later one is. An empty or reversed range gives null.
    KxTimedItem* item = getItemAfterPos(first, from);
    return item && item->position < to ? item : nullptr;
}

KxTimedItem* getItemsBetweenPos(KxTimedItem* first, double from, double to)
{
    KxTimedItem* start = getItemAfterPosBeforePos(first, from, to);
    if (!start)
        return nullptr;
    KxTimedItem* copy = start->clone();
    KxTimedItem* last = copy;
    for (KxTimedItem* item = start->nextTimed(); item; item = item->nextTimed()) {
        // The walk does not stop at the first item outside the range, so a later one that lies
        // below to is still copied.
        if (item->position < to) {
            KxTimedItem* next = item->clone();
            insertAfter(last, next);
            last = next;
        }
    }
    return copy;
}

KxTimedItem* copyList(KxTimedItem* first)
{
    if (!first)
        return nullptr;
    KxTimedItem* copy = first->clone();
    KxTimedItem* last = copy;
    for (KxTimedItem* item = first->nextTimed(); item; item = item->nextTimed()) {
        KxTimedItem* next = item->clone();
        insertAfter(last, next);
        last = next;
    }
    // Partners are mapped by their place in the list, in a second pass, because a partner may come
    // later than the item and its copy would not exist yet. A partner outside the list gives an
    // index equal to the item count, for which getItemByCount returns null, so no copy points back
    // at an original.
    KxTimedItem* target = copy;
    for (KxTimedItem* item = first; item; item = item->nextTimed(), target = target->nextTimed()) {
        if (item->partner) {
            const unsigned int k = getItemIndex(first, item->partner);
            target->partner = static_cast<KxTimedItem*>(getItemByCount(copy, k));
        }
    }
    return copy;
}

void shiftPosition(KxTimedItem* first, double delta, bool allowNegative)
{
    for (; first; first = first->nextTimed()) {
        first->position += delta;
        // The clamp can gather several items at 0; their order in the chain stays as it was.
        if (!allowNegative && first->position < 0.0)
            first->position = 0.0;
    }
}

namespace {
// Both shifts act only on a list that starts with a start item and its end item.
bool startsWithPair(KxTimedItem* first)
{
    return first && !first->prev && first->next && first->nextTimed()->partner == first;
}

void moveAll(KxTimedItem* first, double delta)
{
    for (; first; first = first->nextTimed())
        first->position = std::max(first->position + delta, 0.0);
}
} // namespace

KxTimedItem* doLeftShift(KxTimedItem* first, double loopLength)
{
    if (!startsWithPair(first))
        return first;
    KxTimedItem* second = first->nextTimed();
    const double p = first->position;
    const double s = second->position;
    const unsigned int count = getNumItems(first);
    // A lone pair wraps by itself, with no relinking. In a loop of 8, a pair at 0 and 1.5 moves to
    // 6.5 and 8, keeping its length.
    if (count == 2 && p <= 0.0) {
        first->position = p + loopLength - s;
        second->position = loopLength;
        return first;
    }
    // The first pair goes to the loop's end and the others close up by its length s. In a loop of
    // 16, pairs 0 to 2 and 3 to 5 become 1 to 3 and 14 to 16.
    if (count >= 3 && p == 0.0) {
        for (KxTimedItem* item = second; item; item = item->nextTimed())
            item->position -= s;
        first->position = loopLength - s;
        second->position = loopLength;
        // The link between first and second is kept, so the pair travels as a unit: it is cut off
        // behind second and hung on the tail, and third becomes the head.
        KxTimedItem* third = second->nextTimed();
        KxLinkedItem* last = getLast(third);
        third->prev = nullptr;
        second->next = nullptr;
        last->next = first;
        first->prev = last;
        return third;
    }
    // A start at 2.5 moves to 1.5, while one at 0.4 moves only to 0, where the next call can
    // rotate.
    moveAll(first, -std::min(p, 1.0));
    return first;
}

KxTimedItem* doRightShift(KxTimedItem* first, double loopLength)
{
    if (!startsWithPair(first))
        return first;
    auto* last = static_cast<KxTimedItem*>(getLast(first));
    const double q = last->position;
    const unsigned int count = getNumItems(first);
    // The reverse of the lone pair's left shift: 6.5 and 8 in a loop of 8 become 0 and 1.5.
    if (count == 2 && q == loopLength) {
        last->position = loopLength - first->position;
        first->position = 0.0;
        return first;
    }
    // The last two items are taken as the pair that moves to the front. In a loop of 16, pairs 3
    // to 5 and 14 to 16 give t = 2 and become 0 to 2 and 5 to 7. At least three items guarantee
    // that beforeLast has a predecessor to cut from.
    if (count >= 3 && q == loopLength) {
        KxTimedItem* beforeLast = last->prevTimed();
        const double t = loopLength - beforeLast->position;
        for (KxTimedItem* item = first; item; item = item->nextTimed())
            item->position += t;
        last->position = t;
        beforeLast->position = 0.0;
        beforeLast->prev->next = nullptr;
        beforeLast->prev = nullptr;
        last->next = first;
        first->prev = last;
        return beforeLast;
    }
    moveAll(first, std::min(loopLength - q, 1.0));
    return first;
}

void walkthrough(KxTimedItem* first, void (*fn)(KxTimedItem*, void*), void* context)
{
    if (!fn)
        return;
    // The next link is read after fn returns, so fn must not free the item it is given.
    for (; first; first = first->nextTimed())
        fn(first, context);
}

void quantizeItem(KxTimedItem*, KxSyncTypes) {}
void quantize(KxTimedItem*, KxSyncTypes) {}
void checkAndDump(KxTimedItem*) {}
