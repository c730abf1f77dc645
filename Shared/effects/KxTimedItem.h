// Intrusive doubly linked lists of items, and of items placed at a position in
// beats: the lists that record and play back gestures in time. A list is known
// by its first item; every function that can change the first item returns the
// new one. Each takes a null list and then returns null or 0, or does nothing.
// Lists are not locked: one thread at a time, [any thread].
#pragma once

#include "KxSyncTypes.h"

class KxLinkedItem {
public:
    KxLinkedItem() = default;
    virtual ~KxLinkedItem() = default;
    // A new copy of the item, never null, unlinked (prev and next null).
    virtual KxLinkedItem* clone() const = 0;

    KxLinkedItem* prev = nullptr;
    KxLinkedItem* next = nullptr;

protected:
    // Copies carry the item's own data, never its links.
    KxLinkedItem(const KxLinkedItem&) {}
    KxLinkedItem& operator=(const KxLinkedItem&) = delete;
};

class KxTimedItem : public KxLinkedItem {
public:
    KxTimedItem() = default;
    explicit KxTimedItem(double position) : position(position) {}
    KxTimedItem* clone() const override = 0;

    KxTimedItem* nextTimed() const { return static_cast<KxTimedItem*>(next); }
    KxTimedItem* prevTimed() const { return static_cast<KxTimedItem*>(prev); }

    double position = 0.0;
    // The start item of the pair this item ends, or null. Copies keep it as is;
    // copyList re-points it into the copy.
    KxTimedItem* partner = nullptr;

protected:
    KxTimedItem(const KxTimedItem& other) : KxLinkedItem(other), position(other.position), partner(other.partner) {}
};

void insertAfter(KxLinkedItem* a, KxLinkedItem* b);
KxLinkedItem* insertBefore(KxLinkedItem* a, KxLinkedItem* b);
KxLinkedItem* getFirst(KxLinkedItem* x);
KxLinkedItem* getLast(KxLinkedItem* x);
void deleteList(KxLinkedItem* first);
KxLinkedItem* deleteItem(KxLinkedItem* x);
// Unlinks x from its neighbours; x keeps its own prev and next.
KxLinkedItem* removeItem(KxLinkedItem* x);
unsigned int getNumItems(KxLinkedItem* first);
// The number of items when x is not in the list.
unsigned int getItemIndex(KxLinkedItem* first, KxLinkedItem* x);
KxLinkedItem* getItemByCount(KxLinkedItem* first, unsigned int n);

// Sorted insertion; an item goes after those at the same position.
KxTimedItem* insertTimedItem(KxTimedItem* first, KxTimedItem* x);
KxTimedItem* getItemAfterPos(KxTimedItem* first, double p);
KxTimedItem* getItemAtPos(KxTimedItem* first, double p);
KxTimedItem* getItemAfterPosBeforePos(KxTimedItem* first, double from, double to);
// Copies of the items in [from, to); partners stay as they were.
KxTimedItem* getItemsBetweenPos(KxTimedItem* first, double from, double to);
// Copies of every item, partners re-pointed into the copy.
KxTimedItem* copyList(KxTimedItem* first);
void shiftPosition(KxTimedItem* first, double delta, bool allowNegative);
// Moves the pattern earlier by up to one unit until its first pair starts at 0,
// then rotates that pair to the loop's end.
KxTimedItem* doLeftShift(KxTimedItem* first, double loopLength);
// Moves the pattern later by up to one unit until its last pair ends at the
// loop's end, then rotates that pair to the front.
KxTimedItem* doRightShift(KxTimedItem* first, double loopLength);
void walkthrough(KxTimedItem* first, void (*fn)(KxTimedItem*, void*), void* context);
// Quantising and dumping are not offered: these do nothing.
void quantizeItem(KxTimedItem* item, KxSyncTypes sync);
void quantize(KxTimedItem* first, KxSyncTypes sync);
void checkAndDump(KxTimedItem* first);
