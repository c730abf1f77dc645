// The pattern a zone container's engine lane plays: stored by the pattern selection on
// whichever thread it runs, read by the audio thread at every control tick. Every store is
// counted process-wide after it lands, so a reader that finds the count where it was knows
// that no container's pattern moved since it last looked, without loading each one.
#pragma once

#include <atomic>

class KxEnginePattern {
public:
    // [any thread] Lock-free, allocation-free.
    unsigned long load(std::memory_order order = std::memory_order_seq_cst) const { return value.load(order); }
    // [any thread] Lock-free, allocation-free; counted in `stores` once the value is in.
    void store(unsigned long pattern, std::memory_order order = std::memory_order_seq_cst)
    {
        value.store(pattern, order);
        stores.fetch_add(1, std::memory_order_release);
    }
    KxEnginePattern& operator=(unsigned long pattern)
    {
        store(pattern);
        return *this;
    }

    // Stores into any container's engine pattern, counted after each. Read at every
    // control tick: hidden, the module reaches it without a table between.
    [[gnu::visibility("hidden")]] static inline std::atomic<unsigned> stores{0};

private:
    std::atomic<unsigned long> value{0};
};
