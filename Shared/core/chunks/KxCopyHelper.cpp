/*
 * Holds the clipboard's clones and owns them: they are deleted when replaced, on clear and with
 * the helper. Both kinds of copy go through replace and share one vector, differing only in the
 * key they compare.
 */
#include "KxCopyHelper.h"

#include "KxInitInterface.h"

KxCopyHelper::~KxCopyHelper() { clear(); }

void KxCopyHelper::clear()
{
    // Taken out of the vector first: a clone's destructor may look at clipboards.
    std::vector<KxInitInterface*> old;
    old.swap(clones);
    for (KxInitInterface* clone : old)
        delete clone;
}

void KxCopyHelper::doCopy(KxInitInterface* object, unsigned long start, unsigned long end)
{
    replace(object, start, end, false);
}

void KxCopyHelper::doDimensionalCopy(KxInitInterface* object, unsigned long start, unsigned long end)
{
    replace(object, start, end, true);
}

void KxCopyHelper::replace(KxInitInterface* object, unsigned long start, unsigned long end,
                           bool dimensional)
{
    if (!object)
        return;
    // A later copy finds a clone by the key on the clone itself, so createClone must carry both
    // keys over.
    const unsigned long key = dimensional ? object->dimensionalCopyKey : object->copyKey;
    for (auto it = clones.begin(); it != clones.end(); ++it) {
        KxInitInterface* old = *it;
        if (old && (dimensional ? old->dimensionalCopyKey : old->copyKey) == key) {
            // Removed before it is deleted, so its destructor no longer finds it here; the loop
            // must then stop, as the iterator is invalid.
            clones.erase(it);
            delete old;
            break;
        }
    }
    // The old clone is already gone, so object must not be that clone.
    KxInitInterface* clone = object->createClone();
    if (clone) {
        clone->copyStart = start;
        clone->copyEnd = end;
    }
    clones.push_back(clone);
}
