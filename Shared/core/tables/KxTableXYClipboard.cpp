// Pattern-wide commands and the clipboards of the step-table stack.
#include <algorithm>

#include "KxCopyHelper.h"
#include "KxTableXY.h"

void KxTableXY::doFullInit() { defaultize(); }

void KxTableXY::doDimensionalInit() { defaultize(); }

void KxTableXY::doDimensionalRandomize() { randomize(); }

void KxTableXY::doDimensionalMutate() { mutate(); }

void KxTableXY::doDimensionalLeftShift(unsigned long start, unsigned long end)
{
    // The scope is opened before the row pointer is fetched and lasts through the shift. If it
    // tests false, or there is no current row, the call does nothing.
    ReadScope scope(*this);
    if (KxTable* row = currentRowTable(); scope && row)
        row->leftShift(start, end);
}

void KxTableXY::doDimensionalRightShift(unsigned long start, unsigned long end)
{
    ReadScope scope(*this);
    if (KxTable* row = currentRowTable(); scope && row)
        row->rightShift(start, end);
}

KxInitInterface* KxTableXY::createClone()
{
    auto* clone = new KxTableXY(systemInfo, size, initLayer, true);
    // A clone outlives nothing of its instance: it never registers memory there.
    clone->flags.fetch_and(~kRegisterMemory);
    clone->setSizeY(sizeY);
    // A row is copied only where both stacks have it with values. A gap on either side leaves the
    // clone's row as its construction made it.
    for (unsigned long y = 0; y < sizeY && y < clone->sizeY; ++y) {
        const KxTable* from = rows[y];
        KxTable* to = clone->rows[y];
        if (!from || !to || !from->values || !to->values)
            continue;
        const unsigned long n = std::min(from->size, to->size);
        for (unsigned long x = 0; x <= n; ++x)
            to->store(x, from->load(x));
    }
    const unsigned long row = currentRow.load();
    // Rounds down to the first row of the group, so that a dimensional paste can add 0 to rowGroup
    // - 1 to it: row 6 with groups of 4 becomes 4. Testing for less than 2 also keeps a group size
    // of 0 away from the modulo.
    clone->currentRow = rowGroup < 2 ? row : row - row % rowGroup;
    clone->setInitLayer(initLayer);
    clone->copyKey = copyKey;
    clone->dimensionalCopyKey = dimensionalCopyKey;
    return clone;
}

KxInitInterface* KxTableXY::copy(unsigned long start, unsigned long end)
{
    // Remembered before the key test, because pasteFrom uses this row when the stack has no key.
    copiedRow = currentRow.load();
    if (copyKey == kNoKey)
        return nullptr;
    KxCopyHelper& helper = getStaticTableCopyHelper();
    helper.doCopy(this, start, end);
    auto* clone = dynamic_cast<KxTableXY*>(helper.clones.empty() ? nullptr : helper.clones.back());
    // createClone rounds the row down to its group, but a plain copy concerns one row. The exact
    // row is put back because pasteFrom reads its source row from the clone.
    if (clone)
        clone->currentRow = currentRow.load();
    return clone;
}

void KxTableXY::paste(unsigned long start, unsigned long end)
{
    pasteFrom(getStaticTableCopyHelper(), copyKey, start, end, false);
}

void KxTableXY::doDimensionalCopy(unsigned long start, unsigned long end)
{
    copiedRow = currentRow.load();
    if (dimensionalCopyKey != kNoKey)
        getStaticTableDimensionalCopyHelper().doDimensionalCopy(this, start, end);
}

void KxTableXY::doDimensionalPaste(unsigned long start, unsigned long end)
{
    pasteFrom(getStaticTableDimensionalCopyHelper(), dimensionalCopyKey, start, end, true);
}

void KxTableXY::pasteFrom(KxCopyHelper& helper, unsigned long key, unsigned long start, unsigned long end,
                          bool dimensional)
{
    const unsigned long row = currentRow.load();
    // The zero range drops start and end: within one stack pasteRange takes whole rows, and
    // pasting onto the copied row itself changes nothing.
    if (key == kNoKey) {
        // Without a key the stack pastes inside itself, from the row copied last.
        pasteRange(*this, copiedRow, row, 0, 0);
        return;
    }
    const KxTableXY* clone = nullptr;
    // The first entry with the key decides. If it is not a KxTableXY, the cast gives null and
    // nothing is pasted.
    for (KxInitInterface* entry : helper.clones) {
        if (entry && (dimensional ? entry->dimensionalCopyKey : entry->copyKey) == key) {
            clone = dynamic_cast<const KxTableXY*>(entry);
            break;
        }
    }
    if (!clone)
        return;
    if (!dimensional) {
        pasteRange(*clone, clone->currentRow.load(), row, start, end);
        return;
    }
    if (rowGroup == 0)
        return;
    const unsigned long sourceRow = clone->currentRow.load();
    // With groups of 4 and current row 6, rows 4 to 7 are written from sourceRow to sourceRow + 3.
    const unsigned long destRow = row - row % rowGroup;
    for (unsigned long g = 0; g < rowGroup; ++g)
        pasteRange(*clone, sourceRow + g, destRow + g, start, end);
}

// Tiles the source range of one row over the destination range of another.
void KxTableXY::pasteRange(const KxTableXY& source, unsigned long sourceRow, unsigned long destRow,
                           unsigned long start, unsigned long end)
{
    KxTable* from = source.rowAt(sourceRow);
    KxTable* to = rowAt(destRow);
    if (!from || !to || from == to)
        return;
    const bool ownRange = &source == this;
    unsigned long d0 = 0;
    unsigned long d1 = size;
    // Equal start and end mean no selection, so the whole row is the target. Ranges exclude their
    // end: 4 to 99 on a row of 16 fills steps 4 to 15.
    if (!ownRange && start != end) {
        d0 = start;
        d1 = std::min(end, size);
    }
    unsigned long s0 = 0;
    unsigned long s1 = source.size;
    if (!ownRange && source.copyStart != source.copyEnd) {
        s0 = source.copyStart;
        s1 = std::min(source.copyEnd, source.size);
    }
    // The loop reads a source step before it tests the source end, so an empty source range has to
    // stop here.
    if (d1 <= d0 || s1 <= s0)
        return;
    unsigned long s = s0;
    // Source steps 0 to 3 over target steps 4 to 9 give 0, 1, 2, 3, 0, 1.
    for (unsigned long x = d0; x < d1; ++x) {
        to->setValue(x, from->getValue(s));
        if (++s >= s1)
            s = s0;
    }
}
