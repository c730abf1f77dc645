// The editor side's wait ends on what one poll saw. The audio side may raise its flag
// again right after a poll saw it low (its next entry then backs out on its own), so a
// second look after the wait must not turn a seen-low flag into a give-up.
#include "KxWaitForAudio.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A flag whose successive loads follow a script (its last value repeats).
struct ScriptedFlag
{
    std::vector<bool> script;
    mutable std::size_t loads = 0;
    bool load() const
    {
        const bool v = script[std::min(loads, script.size() - 1)];
        ++loads;
        return v;
    }
};

struct WaitCase
{
    std::vector<bool> script;
    int steps;
    bool low;
    int pauses;
};

} // namespace

TEST(WaitForAudio, EndsOnThePollThatSawTheFlagLow)
{
    const std::vector<WaitCase> cases = {
        {{false}, 3, true, 0},
        // Low on the second poll, high again at once: still a success.
        {{true, false, true}, 5, true, 1},
        {{true, true, true, false, true}, 5, true, 3},
        // High throughout: every poll waits, then one last look.
        {{true}, 4, false, 4},
        // Low only on the last look after the final pause.
        {{true, true, false}, 2, true, 2},
        {{true}, 0, false, 0},
    };
    for (const WaitCase& c : cases) {
        ScriptedFlag flag{c.script};
        int pauses = 0;
        EXPECT_EQ(kxmedia::waitUntilLow(flag, c.steps, [&] { ++pauses; }), c.low) << c.script.size();
        EXPECT_EQ(pauses, c.pauses) << c.script.size();
    }
}
