/*
 * Answers from one atomic override shared by the process, or from a machine figure computed once.
 */
#include "KxSampleMemoryBudget.h"

#include <algorithm>
#include <atomic>
#include <unistd.h>

namespace {

// 0: the machine's budget.
std::atomic<std::uint64_t> held{0};

} // namespace

std::uint64_t KxSampleMemoryBudget::forMachine()
{
    static const std::uint64_t machine = [] {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        if (pages <= 0 || pageSize <= 0)
            return kUnknownMachine;
        const auto physical = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
        // 8 GiB or more hits the 2 GiB ceiling; 4 GiB gives 1 GiB.
        return std::min(physical / kShare, kCeiling);
    }();
    return machine;
}

std::uint64_t KxSampleMemoryBudget::bytes()
{
    const std::uint64_t set = held.load();
    return set != 0 ? set : forMachine();
}

KxSampleMemoryBudget::KxSampleMemoryBudget(std::uint64_t bytes) : previous(held.exchange(bytes)) {}

// Holders must be destroyed in reverse order of construction, or an outdated value is put back.
KxSampleMemoryBudget::~KxSampleMemoryBudget()
{
    held.store(previous);
}
