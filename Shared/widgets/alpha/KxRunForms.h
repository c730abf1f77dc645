// The forms of a pixel routine that this processor can run: the plain
// per-pixel rule first, then the vector forms it has, the fastest last. A
// routine collects them once, on first use; nothing here allocates.
#pragma once

#include <cstddef>
#include <span>

namespace kxalpha {

template <typename Run>
struct RunForm {
    const char* name;
    Run run;
};

template <typename Run>
class RunForms {
public:
    explicit RunForms(Run plain) { add("plain", plain); }
    void add(const char* name, Run run) {
        if (count < kMost) list[count++] = {name, run};
    }
    std::span<const RunForm<Run>> all() const { return {list, count}; }

private:
    static constexpr size_t kMost = 4;
    RunForm<Run> list[kMost];
    size_t count = 0;
};

} // namespace kxalpha
