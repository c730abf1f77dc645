// The memory one loaded audio file may take, over every buffer a loader keeps or
// fills for it: a quarter of the machine's physical memory, at most 2 GiB. A
// compressed file of a few hundred kilobytes can decode to billions of frames; a
// file whose frames need more than this is refused before anything is allocated
// for it, instead of taking the memory the host and its other plug-ins live in.
#pragma once

#include <cstdint>

class KxSampleMemoryBudget {
public:
    static constexpr std::uint64_t kCeiling = std::uint64_t{2} << 30;
    // The share of physical memory one file may take: 1/kShare of it.
    static constexpr std::uint64_t kShare = 4;
    // Where physical memory cannot be told: a quarter of the ceiling.
    static constexpr std::uint64_t kUnknownMachine = kCeiling / 4;

    // [any thread] The budget in bytes: the one a test holds, else the machine's.
    static std::uint64_t bytes();
    // [any thread] The budget this machine gives: its physical memory / kShare, at
    // most kCeiling.
    static std::uint64_t forMachine();

    // [main thread] Tests only: the budget is bytes while this object lives (0: the
    // machine's), and what it was before once it is destroyed.
    explicit KxSampleMemoryBudget(std::uint64_t bytes);
    ~KxSampleMemoryBudget();
    KxSampleMemoryBudget(const KxSampleMemoryBudget&) = delete;
    KxSampleMemoryBudget& operator=(const KxSampleMemoryBudget&) = delete;

private:
    std::uint64_t previous;
};
