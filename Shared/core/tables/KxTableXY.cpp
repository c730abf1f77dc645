/*
 * Keeps an array of equally long step rows and lets the whole stack act as one table. Value reads
 * hold a read scope on the stack, take the row picked by currentRow and blend it with the one
 * after it by the fraction of posY; plain writes and shifts change the picked row alone. setPosY
 * moves both positions together. Replacing the row array or changing the row length runs inside a
 * rebuild of the stack, so row pointers stay valid for as long as a reader holds its scope.
 */
#include "KxTableXY.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "KxSystemInfo.h"

KxTableXY::KxTableXY(KxSystemInfo& info, unsigned long n, unsigned long layer, bool noInit)
    : KxTable(info, n), KxInitInterface(layer, noInit)
{
    if (!noInitModule)
        systemInfo.addInitModule(this);
    setSizeY(1);
    kind = kKind;
}

// Leaves the init-module list before the rows go, under the same condition as the constructor
// joined it, so that no pattern command reaches a stack without rows.
KxTableXY::~KxTableXY()
{
    if (!noInitModule) {
        systemInfo.removeInitModule(this);
    }
    deleteTables();
}

// ---- rows --------------------------------------------------------------------------

KxTable* KxTableXY::buildRow()
{
    auto* row = new (std::nothrow) KxTable(systemInfo, size);
    if (!row)
        return nullptr;
    row->min = min;
    row->max = max;
    row->defaultValue = 0.0f;
    row->defaultize();
    // Bit 0 is masked out because setSizeY calls this during the stack's own rebuild: a copied
    // busy bit would stay up, as no rebuild of the new row ends it, and the row would read 0.0.
    row->flags.store(flags.load() & ~kBusy);
    row->changes_ = changes_;
    return row;
}

void KxTableXY::countChangesInto(std::atomic<unsigned long>& counter)
{
    changes_ = &counter;
    for (unsigned long y = 0; y < sizeY.load(); ++y)
        rows[y]->changes_ = &counter;
}

void KxTableXY::setSizeY(unsigned long m)
{
    const unsigned long old = sizeY.load();
    if (m == 0 || m == old)
        return;
    beginRebuild();
    auto** fresh = new (std::nothrow) KxTable*[m];
    if (!fresh) {
        endRebuild();
        return;
    }
    // Kept rows move over as pointers, contents included. Going from 4 rows to 2 deletes rows 2
    // and 3; going from 2 to 4 keeps rows 0 and 1 and builds two new ones.
    const unsigned long keep = std::min(old, m);
    for (unsigned long y = 0; y < keep; ++y)
        fresh[y] = rows[y];
    for (unsigned long y = keep; y < m; ++y)
        fresh[y] = buildRow();
    for (unsigned long y = m; y < old; ++y)
        delete rows[y];
    delete[] rows;
    rows = fresh;
    sizeY = m;
    if (!(posY.load() < static_cast<float>(m)))
        posY = static_cast<float>(m) - 0.00000001f;
    if (currentRow.load() >= m)
        currentRow = m - 1;
    if (resizeCallback && resizeCallback->function)
        resizeCallback->function(resizeCallback->user, static_cast<float>(m));
    endRebuild();
}

void KxTableXY::deleteTables()
{
    beginRebuild();
    const unsigned long count = sizeY.load();
    for (unsigned long y = 0; y < count && rows; ++y)
        delete rows[y];
    delete[] rows;
    rows = nullptr;
    // With sizeY at 0, rowAt gives null for any index, so value reads return 0.0 and writes do
    // nothing until setSizeY builds rows again.
    sizeY = 0;
    endRebuild();
}

void KxTableXY::setSize(unsigned long n, KxTableCopyMode mode)
{
    // The outer rebuild spans the stack's own row and all the others, so nobody reading through
    // the stack meets rows of different lengths.
    beginRebuild();
    KxTable::setSize(n, mode);
    for (unsigned long y = 0; y < sizeY; ++y)
        if (rows[y])
            rows[y]->setSize(n, mode);
    endRebuild();
}

void KxTableXY::setBeats(float beats, KxTableCopyMode mode)
{
    // Stack and rows take the step count of the beat length together, so that every
    // row keeps the stack's step count.
    const float steps = std::trunc(systemInfo.samplesPerBeat * beats / systemInfo.tickLength);
    if (!(steps >= 0.0f) || !(steps < 4294967296.0f))
        return;
    setSize(static_cast<unsigned long>(steps), mode);
    lengthInBeats = beats;
}

void KxTableXY::setBars(float bars, KxTableCopyMode mode) { setBeats(4.0f * bars, mode); }

void KxTableXY::setDimension(unsigned long n, unsigned long m, KxTableCopyMode mode)
{
    setSize(n, mode);
    setSizeY(m);
}

void KxTableXY::setPosY(unsigned long y)
{
    if (y >= sizeY.load())
        return;
    posY = static_cast<float>(y);
    currentRow = y;
    // Counted after both stores, so a reader that sees the new count also sees the new row.
    noteChange();
}

void KxTableXY::setPosY(float y)
{
    if (!(y >= 0.0f) || !(y < static_cast<float>(sizeY.load())))
        return;
    posY = y;
    // A position of 2.25 selects row 2, and the 0.25 left in posY brings in a quarter of row 3.
    currentRow = static_cast<unsigned long>(y);
    noteChange();
}

KxTable* KxTableXY::getCurrentTable() { return currentRowTable(); }

float* KxTableXY::getYDataRaw()
{
    KxTable* row = currentRowTable();
    // The row keeps ownership and no scope outlasts this call, so the pointer is good only until
    // the row is resized or deleted.
    return row ? row->values : nullptr;
}

void KxTableXY::getYData(float* out)
{
    ReadScope scope(*this);
    KxTable* row = currentRowTable();
    if (!scope || !row || !out)
        return;
    for (unsigned long x = 0; x < size; ++x)
        out[x] = row->getValue(x);
}

void KxTableXY::setPushValues(const float* in)
{
    ReadScope scope(*this);
    KxTable* row = currentRowTable();
    if (!scope || !row || !in || !row->values)
        return;
    const unsigned long n = std::min(size, row->size);
    for (unsigned long x = 0; x < n; ++x)
        row->store(x, in[x]);
}

void KxTableXY::setPresetName(const char* text) { name = text ? text : ""; }

const char* KxTableXY::getPresetNamePtr() { return name.c_str(); }

void KxTableXY::setTouched()
{
    if (name.empty() || name.back() != '*')
        name += '*';
}

void KxTableXY::setIntegerMode(bool on)
{
    // The stack's own flag must change too: rows built later copy it and so start in the same
    // mode.
    KxTable::setIntegerMode(on);
    ReadScope scope(*this);
    if (!scope)
        return;
    for (unsigned long y = 0; y < sizeY; ++y)
        if (rows[y])
            rows[y]->setIntegerMode(on);
}

// ---- the current row, interpolated towards the next --------------------------------

KxTable* KxTableXY::nextRowTable() const
{
    const unsigned long y = currentRow.load(std::memory_order_relaxed);
    // The last row counts as its own next row, so blending there leaves the value as it is.
    KxTable* next = rowAt(y + 1);
    return next ? next : rowAt(y);
}

float KxTableXY::rowFraction() const
{
    const float p = posY.load(std::memory_order_relaxed);
    if (!(p >= 0.0f) || !std::isfinite(p))
        return 0.0f;
    return p - std::floor(p);
}

float KxTableXY::getCurrentRowValue(unsigned long step)
{
    ReadScope scope(*this);
    if (!scope)
        return 0.0f;
    KxTable* row = currentRowTable();
    return row ? row->getValue(step) : 0.0f;
}

// Reads the current row and the next one with `read` and weighs them by posY.
template <class Read>
float KxTableXY::acrossRows(Read read) const
{
    // One scope covers both row reads, so the row array cannot be replaced between them.
    ReadScope scope(*this);
    KxTable* r = currentRowTable();
    if (!scope || !r)
        return 0.0f;
    const float a = read(r);
    // On a whole row, the usual case, the next row cannot change the result: the engine
    // reads every table at every control tick, so it is not read at all.
    const float fraction = rowFraction();
    if (fraction == 0.0f)
        return a;
    const float b = read(nextRowTable());
    // With a = 0.2, b = 0.6 and posY = 1.25 this gives 0.2 + 0.4 * 0.25 = 0.3.
    return a + (b - a) * fraction;
}

// Rows a = whole part of y and a + 1 (a when it is the last), weighed by y's fraction.
template <class Read>
float KxTableXY::betweenRows(float y, Read read) const
{
    ReadScope scope(*this);
    if (!scope || !(y >= 0.0f) || !(y < static_cast<float>(sizeY.load())))
        return 0.0f;
    // The range test has to come first, since casting NaN or a too large float is undefined. In a
    // stack of 2 rows, y = 1.5 gives a = 1; there is no row 2, so the result is row 1 alone.
    const auto a = static_cast<unsigned long>(y);
    KxTable* ra = rowAt(a);
    KxTable* rb = rowAt(a + 1) ? rowAt(a + 1) : ra;
    if (!ra)
        return 0.0f;
    const float va = read(ra);
    return va + (read(rb) - va) * (y - static_cast<float>(a));
}

float KxTableXY::getValue(float x)
{
    // Stored before the busy test, so the position moves even when the result is 0.0; getValue()
    // without arguments reads at this position.
    readPos.store(x, std::memory_order_relaxed);
    return acrossRows([x](KxTable* row) { return row->getValue(x); });
}

float KxTableXY::getValue(unsigned long x)
{
    readPos.store(static_cast<float>(x), std::memory_order_relaxed);
    return acrossRows([x](KxTable* row) { return row->getValue(x); });
}

float KxTableXY::getValue() const
{
    const float x = readPos.load(std::memory_order_relaxed);
    return acrossRows([x](KxTable* row) { return row->getValue(x); });
}

float KxTableXY::peekValue(unsigned long x) const
{
    // The rows are peeked as well, so neither the stack's read position nor a row's moves.
    return acrossRows([x](KxTable* row) { return row->peekValue(x); });
}

float KxTableXY::getValueRelative(float x) const
{
    return acrossRows([x](KxTable* row) { return row->getValueRelative(x); });
}

float KxTableXY::getValueRelative(unsigned long x) const
{
    return acrossRows([x](KxTable* row) { return row->getValueRelative(x); });
}

void KxTableXY::setValue(unsigned long x, float v)
{
    ReadScope scope(*this);
    // Only the current row is written although reads blend: at posY 1.5, writing 1.0 while row 2
    // holds 0.0 at that step reads back as 0.5.
    if (KxTable* r = currentRowTable(); scope && r)
        r->setValue(x, v);
}

void KxTableXY::setValue(float v)
{
    ReadScope scope(*this);
    if (KxTable* r = currentRowTable(); scope && r)
        r->setValue(v);
}

void KxTableXY::setValueRelative(unsigned long x, float r)
{
    ReadScope scope(*this);
    if (KxTable* row = currentRowTable(); scope && row)
        row->setValueRelative(x, r);
}

void KxTableXY::setValueRelative(float x, float r)
{
    ReadScope scope(*this);
    if (KxTable* row = currentRowTable(); scope && row)
        row->setValueRelative(x, r);
}

void KxTableXY::upShift(unsigned long from, unsigned long to)
{
    ReadScope scope(*this);
    if (KxTable* r = currentRowTable(); scope && r)
        r->upShift(from, to);
}

void KxTableXY::downShift(unsigned long from, unsigned long to)
{
    ReadScope scope(*this);
    if (KxTable* r = currentRowTable(); scope && r)
        r->downShift(from, to);
}

// ---- two-dimensional access --------------------------------------------------------

float KxTableXY::getValue(unsigned long x, unsigned long y)
{
    readPos.store(static_cast<float>(x), std::memory_order_relaxed);
    ReadScope scope(*this);
    // A row beyond the stack falls back to row 0, unlike the overload with a float x and a whole
    // y, which gives 0.0.
    KxTable* row = rowAt(y) ? rowAt(y) : rowAt(0);
    return scope && row ? row->getValue(x) : 0.0f;
}

float KxTableXY::getValue(float x, float y)
{
    readPos.store(x, std::memory_order_relaxed);
    return betweenRows(y, [x](KxTable* row) { return row->getValue(x); });
}

float KxTableXY::getValue(unsigned long x, float y)
{
    readPos.store(static_cast<float>(x), std::memory_order_relaxed);
    return betweenRows(y, [x](KxTable* row) { return row->getValue(x); });
}

float KxTableXY::getValue(float x, unsigned long y)
{
    readPos.store(x, std::memory_order_relaxed);
    ReadScope scope(*this);
    KxTable* row = rowAt(y);
    return scope && row ? row->getValue(x) : 0.0f;
}

float KxTableXY::getValueRelative(float x, unsigned long y) const
{
    ReadScope scope(*this);
    KxTable* row = rowAt(y) ? rowAt(y) : rowAt(0);
    if (!scope || !row)
        return 0.0f;
    // The stack's own flag decides here: without the interpolate bit, x = 3.7 reads step 3.
    if (!(flags.load(std::memory_order_relaxed) & kInterpolate))
        x = std::floor(x);
    return row->getValueRelative(x);
}

float KxTableXY::getValueRelative(unsigned long x, unsigned long y) const
{
    ReadScope scope(*this);
    KxTable* row = rowAt(y) ? rowAt(y) : rowAt(0);
    return scope && row ? row->getValueRelative(x) : 0.0f;
}

void KxTableXY::setValue(unsigned long x, unsigned long y, float v)
{
    ReadScope scope(*this);
    if (KxTable* row = rowAt(y); scope && row)
        row->setValue(x, v);
}

void KxTableXY::setValueRelative(unsigned long x, unsigned long y, float r)
{
    ReadScope scope(*this);
    // The fallback to row 0 holds for this write too: a y beyond the stack changes row 0, while
    // the absolute setValue ignores it.
    KxTable* row = rowAt(y) ? rowAt(y) : rowAt(0);
    if (scope && row)
        row->setValueRelative(x, r);
}
