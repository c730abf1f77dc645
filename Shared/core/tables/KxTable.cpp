/*
 * Holds a resizable table of floats that some threads read and write while another may replace the
 * array. Entry access goes through a ReadScope, which is refused during a rebuild, so readers get
 * 0 and writers drop their value instead of waiting. A rebuild takes ownership, raises kBusy,
 * waits for the counted scopes to leave and then swaps the array. The array has one entry beyond
 * size, a guard that lets interpolation from the last step run on into the first.
 */
#include "KxTable.h"

#include <cmath>

#include "KxAligned.h"
#include "KxMemoryManager.h"
#include "KxSystemInfo.h"

namespace {
// Points at the live source table, not at a snapshot, so paste takes the values it has at that
// moment.
KxTable* copytable = nullptr;

// The whole part of a position when it addresses one of `size` steps.
bool stepIndex(float x, unsigned long size, unsigned long& index)
{
    // Written as negated comparisons so that NaN is rejected as well, before the conversion to an
    // integer.
    if (!(x >= 0.0f) || !(x < static_cast<float>(size)))
        return false;
    index = static_cast<unsigned long>(x);
    return index < size;
}
} // namespace

KxTable* getCopyTable() { return copytable; }

KxTable::KxTable(KxSystemInfo& info, unsigned long n) : systemInfo(info), loopEnd(static_cast<float>(n))
{
    kind = kKind;
    setSize(n, kxTableReset);
    flags.fetch_or(kConstructorFlags);
}

KxTable::~KxTable()
{
    // The clipboard must not keep pointing at a destroyed table.
    freeValues();
    if (copytable == this)
        copytable = nullptr;
}

// ---- reader / rebuild handshake ----------------------------------------------------

KxTable::ReadScope::ReadScope(const KxTable& table) : table_(table)
{
    // Count first, then test the flag. beginRebuild raises the flag first and then tests the
    // count, so at least one side notices the other; in the reverse order a reader could slip in
    // while the array is being freed.
    table_.activeReaders_.fetch_add(1);
    if (!(table_.flags.load() & kBusy)) {
        ok_ = true;
        counted_ = true;
        return;
    }
    // Withdraw the count so the rebuild can go on. The rebuilding thread itself is still admitted,
    // uncounted, which lets setSize call defaultize and setValue.
    table_.activeReaders_.fetch_sub(1);
    ok_ = table_.rebuiltByThisThread();
}

KxTable::ReadScope::~ReadScope()
{
    // Release order makes this reader's accesses finish before the rebuild sees the count fall to
    // zero.
    if (counted_)
        table_.activeReaders_.fetch_sub(1, std::memory_order_release);
}

bool KxTable::rebuiltByThisThread() const
{
    // Relaxed is enough: a thread sees its own last store, and another thread's id merely compares
    // unequal.
    return rebuildOwner_.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

void KxTable::beginRebuild()
{
    const std::thread::id me = std::this_thread::get_id();
    // A nested rebuild by the owner only deepens the count; waiting for ownership here would wait
    // for itself.
    if (rebuildOwner_.load() == me) {
        ++rebuildDepth_;
        flags.fetch_or(kBusy);
        noteChange();
        return;
    }
    // Two editing threads (editor and preset loader) take turns; readers never wait.
    std::thread::id none;
    while (!rebuildOwner_.compare_exchange_weak(none, me)) {
        // A failed exchange wrote the current owner into none; without the reset the next try
        // could take ownership away from that thread.
        none = std::thread::id();
        std::this_thread::yield();
    }
    flags.fetch_or(kBusy);
    noteChange();
    // From here on no counted reader holds the old array. The calling thread must not hold a
    // counted ReadScope of this table, or this loop never ends.
    while (activeReaders_.load() != 0)
        std::this_thread::yield();
    rebuildDepth_ = 1;
}

void KxTable::endRebuild(bool clearBusy)
{
    // Only the outermost call lowers the flag and gives up ownership.
    if (--rebuildDepth_ > 0)
        return;
    rebuildDepth_ = 0;
    if (clearBusy)
        flags.fetch_and(~kBusy);
    // Whatever the rebuild did to the values, readers that keep values read again.
    noteChange();
    rebuildOwner_.store(std::thread::id());
}

float KxTable::load(unsigned long i) const
{
    // Atomic access to the single float lets setValue and getValue run at the same time without a
    // data race; neighbouring entries may still come from different moments.
    return std::atomic_ref<float>(values[i]).load(std::memory_order_relaxed);
}

void KxTable::store(unsigned long i, float v)
{
    std::atomic_ref<float>(values[i]).store(v, std::memory_order_relaxed);
    noteChange();
}

float KxTable::relativeOf(float v) const
{
    const float r = (v - min) / std::fabs(max - min);
    // Also catches the NaN of 0 / 0 when v, min and max are equal. With the range -1..1, v = 0
    // gives 0.5.
    if (!(r > 0.0f))
        return 0.0f;
    return r > 1.0f ? 1.0f : r;
}

float KxTable::clampToRange(float v) const
{
    if (v > max)
        return max;
    if (v < min)
        return min;
    return v;
}

void KxTable::freeValues()
{
    if (!values)
        return;
    // Deregister while the pointer is still valid, so the memory manager keeps no entry for freed
    // memory.
    if ((flags.load() & kRegisterMemory) && systemInfo.memoryManager)
        systemInfo.memoryManager->removeResetMemory(values);
    KxDeAlocAligned(values);
    values = nullptr;
}

// ---- size --------------------------------------------------------------------------

void KxTable::setSize(unsigned long n, KxTableCopyMode mode)
{
    // An equal size returns whatever the mode, so kxTableReset does not restore defaults here.
    if (n == size)
        return;
    beginRebuild();
    if (n == 0) {
        freeValues();
        size = 0;
        endRebuild(false); // stays busy until the next resize to a real size
        return;
    }
    // Allocated before the old array is released, so a failed allocation leaves the old values and
    // size in place.
    float* fresh = KxAlocAlignedFloat(n + 1);
    if (!fresh) {
        endRebuild();
        return;
    }
    // Every entry starts at the default: a resample or keep without old values, and
    // the defaultize below, then find defined values everywhere.
    for (unsigned long k = 0; k <= n; ++k)
        fresh[k] = defaultValue;
    const unsigned long oldSize = size;
    if (values && mode == kxTableResample) {
        // Takes the entry at or below each position, without interpolation. Going from 4 to 8
        // steps reads entries 0, 0, 1, 1, 2, 2, 3, 3 and then the old guard.
        const float step = static_cast<float>(oldSize) / static_cast<float>(n);
        const float cap = static_cast<float>(oldSize);
        float p = 0.0f;
        for (unsigned long k = 0; k <= n; ++k) {
            // Rounding in the repeated addition could carry p past the old guard.
            const float at = p < cap ? p : cap;
            fresh[k] = values[static_cast<unsigned long>(at)];
            p += step;
        }
    } else if (values && mode == kxTableKeep) {
        const unsigned long keep = oldSize < n ? oldSize : n;
        for (unsigned long k = 0; k < keep; ++k)
            fresh[k] = values[k];
    }
    freeValues();
    values = fresh;
    size = n;
    if ((flags.load() & kRegisterMemory) && systemInfo.memoryManager)
        systemInfo.memoryManager->addResetMemory(values, (n + 1) * sizeof(float));
    // Needs values and size already set, because setValue checks both.
    if (mode != kxTableKeep && mode != kxTableResample)
        defaultize();
    lengthInBeats = static_cast<float>(n) * systemInfo.tickLength / systemInfo.samplesPerBeat;
    for (unsigned long k = 0; k <= n; ++k)
        values[k] = clampToRange(values[k]);
    endRebuild();
}

void KxTable::defaultize()
{
    if (!values)
        return;
    if (defaultValue == -0.33f && max > 1.0f) {
        // A counting table: 0, 1, 2, ... wrapping at the context's count.
        const float wrap = systemInfo.countWrap;
        float c = 0.0f;
        // The last round, step == size, is refused by setValue; the guard was already written
        // along with entry 0.
        for (unsigned long step = 0; step <= size; ++step) {
            setValue(step, c);
            // A count of 100 means no wrapping; a count of 4 gives 0, 1, 2, 3, 0, 1.
            if (wrap == 100.0f)
                c = c + 1.0f;
            else
                c = (c + 1.0f < wrap) ? c + 1.0f : 0.0f;
        }
        return;
    }
    for (unsigned long step = 0; step <= size; ++step)
        setValue(step, defaultValue);
}

// ---- one-slot clipboard -------------------------------------------------------------

void KxTable::copy() { copytable = this; }

void KxTable::paste()
{
    if (!copytable || copytable == this || copytable->size != size || size == 0)
        return;
    // Reading this way moves the source's read position, and kRepeatNudge on this table can still
    // alter pasted repeats.
    for (unsigned long i = 0; i < size; ++i)
        setValue(i, copytable->getValue(i));
}

// ---- readers -----------------------------------------------------------------------

float KxTable::getValue(unsigned long i)
{
    // Stored before the checks, so getValue() without an argument follows even a refused index.
    readPos.store(static_cast<float>(i), std::memory_order_relaxed);
    ReadScope scope(*this);
    if (!scope || !values || i >= size)
        return 0.0f;
    return load(i);
}

float KxTable::getValue(float x)
{
    if (!(flags.load(std::memory_order_relaxed) & kInterpolate)) {
        if (!(x >= 0.0f) || !(x < 1.8e19f))
            return 0.0f;
        return getValue(static_cast<unsigned long>(x));
    }
    ReadScope scope(*this);
    unsigned long i = 0;
    if (!scope || !values || !stepIndex(x, size, i))
        return 0.0f;
    readPos.store(x, std::memory_order_relaxed);
    const float a = load(i);
    // For the last step this is the guard: with size 4 and x = 3.25, values 2 and 4 give 2.5.
    const float b = load(i + 1);
    return a + (b - a) * (x - static_cast<float>(i));
}

float KxTable::getValue() const
{
    const float x = readPos.load(std::memory_order_relaxed);
    ReadScope scope(*this);
    unsigned long i = 0;
    if (!scope || !values || !stepIndex(x, size, i))
        return 0.0f;
    // Interpolates whether or not kInterpolate is set; after a read by whole index the fraction is
    // 0.
    const float a = load(i);
    const float b = load(i + 1);
    return a + (b - a) * (x - static_cast<float>(i));
}

float KxTable::peekValue(unsigned long i) const
{
    // Unlike getValue, this leaves the read position alone.
    ReadScope scope(*this);
    if (!scope || !values || i >= size)
        return 0.0f;
    return load(i);
}

float KxTable::getValueRelative(unsigned long i) const
{
    ReadScope scope(*this);
    if (!scope || !values || i >= size)
        return 0.0f;
    return relativeOf(load(i));
}

float KxTable::getValueRelative(float x) const
{
    ReadScope scope(*this);
    unsigned long i = 0;
    if (!scope || !values || !stepIndex(x, size, i))
        return 0.0f;
    // Without kInterpolate the position is whole, its fraction is 0 and entry i alone counts.
    const float p = (flags.load(std::memory_order_relaxed) & kInterpolate) ? x : static_cast<float>(i);
    const float a = load(i);
    const float b = load(i + 1);
    const float r = ((b - a) * (p - std::floor(p)) + (a - min)) / std::fabs(max - min);
    if (!(r > 0.0f))
        return 0.0f;
    return r > 1.0f ? 1.0f : r;
}

// ---- writers -----------------------------------------------------------------------

void KxTable::setValue(unsigned long i, float v)
{
    ReadScope scope(*this);
    if (!scope || !values || i >= size)
        return;
    if (flags.load(std::memory_order_relaxed) & kRepeatNudge) {
        // The table is treated as a cycle, so entry 0 is compared with the last step.
        const float previous = load(i == 0 ? size - 1 : i - 1);
        if (v == previous)
            v = (v <= max - 0.0001f) ? v + 0.0001f : v - 0.0001f;
    }
    store(i, v);
    // Keeps the guard equal to entry 0.
    if (i == 0)
        store(size, v);
}

void KxTable::setValue(float v)
{
    ReadScope scope(*this);
    const float x = writePos.load(std::memory_order_relaxed);
    unsigned long i = 0;
    if (!scope || !values || !stepIndex(x, size, i))
        return;
    store(i, v);
    if (x == 0.0f)
        store(size, v);
}

void KxTable::setValueFloat(float v) { KxTable::setValue(v); }

void KxTable::setValueInteger(float v)
{
    const float whole = std::trunc(v + 0.5f);
    // NaN and infinity leave the table unchanged.
    if (std::isfinite(whole))
        setValueFloat(whole);
}

void KxTable::setValueRelative(unsigned long i, float r)
{
    ReadScope scope(*this);
    if (!scope || !values || i >= size)
        return;
    if (!(r > 0.0f))
        r = 0.0f;
    else if (r > 1.0f)
        r = 1.0f;
    const float width = std::fabs(max - min);
    const unsigned f = flags.load(std::memory_order_relaxed);
    float v;
    if (f & kIntegerMode) {
        // The extra 1 gives each whole number an equal share of r: for 0..3, r = 0.6 gives 2,
        // while r = 1 gives 4 and is clamped to 3.
        v = clampToRange(std::trunc((width + 1.0f) * r) + min);
    } else {
        v = width * r + min;
        if ((f & kRepeatNudge) && v == load(i == 0 ? size - 1 : i - 1))
            v = v + 0.0001f;
    }
    store(i, v);
    if (i == 0)
        store(size, v);
}

void KxTable::setValueRelative(float x, float r)
{
    // This outer scope holds size steady between the index check and the write. If a rebuild
    // begins in between, the nested scope is refused and the value is dropped.
    ReadScope scope(*this);
    unsigned long i = 0;
    if (scope && stepIndex(x, size, i))
        KxTable::setValueRelative(i, r);
}
