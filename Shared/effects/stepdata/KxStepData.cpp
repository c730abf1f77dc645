/*
 * Shared helpers for the step tables: checks on record heads and sizes, random draws, step ranges
 * for pastes and shifts, and access to the static clipboards. They hold no table data; callers
 * pass sizes and keys in, and apply the resulting ranges to their own cells.
 */
#include "KxStepData.h"

#include <algorithm>

#include "KxChunk.h"
#include "KxCopyHelper.h"
#include "KxInitInterface.h"
#include "KxLibraryStartup.h"
#include "KxRandStart.h"

namespace kxstep {

// Consumes two words and answers 0 to go on, 3 for a read error or another magic, and 4 for a
// version other than 1.
int readHead(KxChunk& chunk, int magic)
{
    const int kind = chunk.getInt();
    const int version = chunk.getInt();
    if (chunk.hasError() || kind != magic)
        return 3;
    return version == 1 ? 0 : 4;
}

bool sizesFit(KxChunk& chunk, std::initializer_list<int> sizes, std::uint64_t wordsPerCell, bool readWords,
              std::uint64_t cap)
{
    std::uint64_t limit = cap;
    if (readWords)
        limit = std::min<std::uint64_t>(limit, chunk.wordsRemaining());
    // Every factor is below 2^31 and the running product stays at or below the
    // limit (below 2^32), so no product overflows.
    std::uint64_t product = wordsPerCell;
    for (int size : sizes) {
        if (size < 1)
            return false;
        // For sizes 16 and 8 at 2 words per cell the product runs 2, 32, 256, and the check after
        // each factor stops at the first excess.
        product *= static_cast<std::uint64_t>(size);
        if (product > limit)
            return false;
    }
    return true;
}

// A draw of 0 gives 0.5; the same draw gives half as much in drawHalfUnit.
float drawUnit() { return static_cast<float>(kxAdvanceRandStart()) * 2.3283064e-10f + 0.5f; }

float drawHalfUnit() { return static_cast<float>(kxAdvanceRandStart()) * 1.1641532e-10f + 0.25f; }

// Equal bounds mean the whole table, on either side; otherwise the end is cut to the steps
// available. With 16 steps, a = 4 and b = 20 give 4 to 16.
PasteRanges pasteRanges(std::uint64_t a, std::uint64_t b, std::uint64_t steps, std::uint64_t start,
                        std::uint64_t end, std::uint64_t sourceSteps)
{
    PasteRanges r;
    if (a == b) {
        r.to = 0;
        r.toEnd = steps;
    } else {
        r.to = a;
        r.toEnd = std::min(b, steps);
    }
    if (start == end) {
        r.from = 0;
        r.fromEnd = sourceSteps;
    } else {
        r.from = start;
        r.fromEnd = std::min(end, sourceSteps);
    }
    return r;
}

void copyToClipboard(KxInitInterface& object, KxStaticCopyHelper which, bool dimensional, unsigned long a,
                     unsigned long b)
{
    if ((dimensional ? object.dimensionalCopyKey : object.copyKey) == KxInitInterface::kNoKey)
        return;
    KxCopyHelper& helper = kxStaticCopyHelper(which);
    if (dimensional)
        helper.doDimensionalCopy(&object, a, b);
    else
        helper.doCopy(&object, a, b);
}

KxInitInterface* findClone(KxStaticCopyHelper which, bool dimensional, unsigned long key)
{
    if (key == KxInitInterface::kNoKey)
        return nullptr;
    // The first entry with the key wins, and the caller gets the list's own object, not a copy.
    for (KxInitInterface* entry : kxStaticCopyHelper(which).clones)
        if (entry && (dimensional ? entry->dimensionalCopyKey : entry->copyKey) == key)
            return entry;
    return nullptr;
}

bool shiftRange(std::uint64_t a, std::uint64_t b, std::uint64_t steps, std::uint64_t& end)
{
    // With 16 steps, b = 0 or b = 20 both give end 16; a = 16 then leaves nothing to shift.
    end = std::min(b != 0 ? b : steps, steps);
    return a < end;
}

} // namespace kxstep
