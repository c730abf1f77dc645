// The program-change loader's loop on the calling thread: while the GUI is busy it loads
// nothing, and once the GUI is free it loads the newest request.
#include "KxProgramLoader.h"
#include "KxThreadHelper.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct LoopRig {
    std::atomic<std::int32_t> running{1}; // as the worker finds it: started by a request
    std::atomic<std::int32_t> requested{-1};
    std::atomic<std::int32_t> guiBusy{0};
    std::atomic<int> life{KxProgramLoader::kLifeRunning};
    KxThreadHelper thread;
    KxProgramLoader loader{running, requested, guiBusy, life, thread};
    std::vector<int> loaded;
    std::vector<std::int32_t> busyAtLoad;

    void run() {
        loader.run([this](int program) {
            loaded.push_back(program);
            busyAtLoad.push_back(guiBusy.load());
        });
    }
};

} // namespace

TEST(ProgramLoader, WhileTheGuiIsBusyNothingLoadsThenTheLastRequestLoads) {
    LoopRig rig;
    rig.requested.store(3);
    rig.guiBusy.store(1);
    int turns = 0;
    rig.loader.waitTurn = [&rig, &turns] {
        ++turns;
        EXPECT_TRUE(rig.loaded.empty());
        // Further requests arrive while the editor is busy; the refresh ends at turn 4.
        if (turns == 2) rig.requested.store(5);
        if (turns == 3) rig.requested.store(9);
        if (turns == 4) rig.guiBusy.store(0);
    };
    rig.run();
    EXPECT_EQ(turns, 4);
    EXPECT_EQ(rig.loaded, (std::vector<int>{9}));
    EXPECT_EQ(rig.busyAtLoad, (std::vector<std::int32_t>{0}));
    EXPECT_EQ(rig.running.load(), 0);
}

TEST(ProgramLoader, AFreeGuiIsNotWaitedFor) {
    LoopRig rig;
    rig.requested.store(4);
    int turns = 0;
    rig.loader.waitTurn = [&turns] { ++turns; };
    rig.run();
    EXPECT_EQ(turns, 0);
    EXPECT_EQ(rig.loaded, (std::vector<int>{4}));
}

TEST(ProgramLoader, TheEndOfLifeEndsTheWaitWithoutALoad) {
    LoopRig rig;
    rig.requested.store(2);
    rig.guiBusy.store(1);
    rig.loader.waitTurn = [&rig] { rig.life.store(KxProgramLoader::kLifeEnding); };
    rig.run();
    EXPECT_TRUE(rig.loaded.empty());
}
