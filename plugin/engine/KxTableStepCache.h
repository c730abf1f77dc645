// The value one step of a table stack gave at the last control tick. The engine reads
// its tables at every tick while steps move on a few times per beat and the tables
// change only when someone edits them: the step is read again only when the step, the
// stack, or the stack's change count moved. Reading a stack costs two reader
// handshakes with whoever may be rebuilding it; a kept value costs one atomic load.
#pragma once

#include "KxTableXY.h"

#include <atomic>

class KxTableStepCache
{
public:
    // [audio thread] What `read(table)` gives for `step`, as a read at this moment would
    // give it; the stack's read position is set to the step either way.
    template <class Read>
    float get(KxTableXY& table, unsigned long step, Read read)
    {
        const unsigned long changes = table.changeCount();
        if (table_ == &table && step_ == step && changes_ == changes) {
            table.readPos.store(static_cast<float>(step), std::memory_order_relaxed);
            reread_ = false;
            return value_;
        }
        reread_ = true;
        // The count is taken before the read: a change that lands during the read moves
        // it on, and the next tick reads again.
        value_ = read(table);
        table_ = &table;
        step_ = step;
        changes_ = changes;
        return value_;
    }

    // Whether the last get() read the stack rather than giving the kept value.
    bool reread() const { return reread_; }

private:
    bool reread_ = false;
    const KxTableXY* table_ = nullptr;
    unsigned long step_ = 0;
    unsigned long changes_ = 0;
    float value_ = 0.0f;
};
