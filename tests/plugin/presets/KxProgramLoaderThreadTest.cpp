// The program-change loader thread over real preset loads: the newest request is loaded next,
// none is lost, an unknown program ends the worker, and an owner destroyed during a load
// waits for it. Run under ThreadSanitizer by `./build.sh tsan`.
#include "KxPresetRig.h"
#include "KxPresetWords.h"

#include "KxChunk.h"
#include "KxProgramLoader.h"
#include "KxThreadHelper.h"

#include <gtest/gtest.h>

#include <future>
#include <map>
#include <memory>
#include <random>
#include <thread>

using namespace kxtest;

namespace {

// Presets for programs 0..9, each with its own name and values.
const std::map<int, std::vector<std::uint32_t>>& programPresets()
{
    static const std::map<int, std::vector<std::uint32_t>> presets = [] {
        std::map<int, std::vector<std::uint32_t>> out;
        PresetRig source;
        for (int p = 0; p < 10; ++p) {
            source.fillDistinct(0.05f + 0.09f * static_cast<float>(p));
            source.model.layerPresetNames[0] = "Program " + std::to_string(p);
            KxChunk chunk;
            source.host.save(chunk, 0, nullptr);
            out[p] = wordsOf(chunk);
        }
        return out;
    }();
    return presets;
}

// A plug-in object's share of the loader: the rig it loads into and the loader's words.
struct LoaderOwner
{
    LoaderOwner() { programPresets(); }
    // As the plug-in object's destructor: the end of life first, then the worker is waited for.
    ~LoaderOwner()
    {
        life.store(KxProgramLoader::kLifeEnding);
        thread.join();
    }

    static void entry(void* owner)
    {
        auto* self = static_cast<LoaderOwner*>(owner);
        self->loader.run([self](int program) { self->load(program); });
    }

    void load(int program)
    {
        const auto found = programPresets().find(program);
        if (found == programPresets().end())
            return;
        if (beforeLoad)
            beforeLoad(program);
        KxChunk chunk;
        setWords(chunk, found->second);
        if (!rig.host.load(chunk, 0, false, true, true, false, program))
            return;
        loaded.push_back(program);
        if (onLoad)
            onLoad(program);
    }

    void request(int program) { loader.requestProgram(program, &LoaderOwner::entry, this); }

    // Until the worker said it ends, and has ended.
    void waitIdle()
    {
        while (running.load() != 0)
            std::this_thread::yield();
        thread.join();
    }

    PresetRig rig;
    std::atomic<std::int32_t> running{0};
    std::atomic<int> life{KxProgramLoader::kLifeRunning};
    KxThreadHelper thread;
    std::atomic<std::int32_t> guiBusy{0};
    KxProgramLoader loader{running, rig.requestedProgram, guiBusy, life, thread};
    std::vector<int> loaded; // written by the worker only
    std::function<void(int)> onLoad;
    std::function<void(int)> beforeLoad; // on the worker, after it read the request
};

// Holds the worker inside its next load until released.
struct LoadGate
{
    explicit LoadGate(PresetRig& rig)
    {
        auto passOn = rig.host.setParameter;
        rig.host.setParameter = [this, passOn](int id, float value) {
            if (armed.exchange(false)) {
                entered.set_value();
                release.get_future().wait();
            }
            passOn(id, value);
        };
    }
    std::atomic<bool> armed{true};
    std::promise<void> entered;
    std::promise<void> release;
};

} // namespace

TEST(ProgramLoaderThread, ChangesDuringALoadLoadTheNewestNext)
{
    LoaderOwner owner;
    LoadGate gate(owner.rig);
    std::future<void> inLoad = gate.entered.get_future();
    owner.request(5);
    inLoad.wait();
    owner.request(6);
    owner.request(7);
    owner.request(8);
    EXPECT_EQ(owner.running.load(), 1);
    gate.release.set_value();
    owner.waitIdle();
    EXPECT_EQ(owner.loaded, (std::vector<int>{5, 8}));
    EXPECT_EQ(owner.rig.requestedProgram.load(), -1);
    EXPECT_EQ(owner.rig.model.layerPresetNames[0], "Program 8");
}

TEST(ProgramLoaderThread, ARequestArrivingBetweenTheWorkersReadAndTheLoadIsLoadedNext)
{
    LoaderOwner owner;
    bool once = true;
    owner.beforeLoad = [&owner, &once](int program) {
        if (program == 5 && once) {
            once = false;
            owner.request(6);
        }
    };
    owner.request(5);
    owner.waitIdle();
    EXPECT_EQ(owner.loaded, (std::vector<int>{5, 6}));
    EXPECT_EQ(owner.rig.requestedProgram.load(), -1);
}

TEST(ProgramLoaderThread, UnknownProgramEndsTheWorkerWithoutLoading)
{
    LoaderOwner owner;
    owner.request(77);
    owner.waitIdle();
    EXPECT_TRUE(owner.loaded.empty());
    EXPECT_TRUE(owner.rig.parameterLog.empty());
    EXPECT_EQ(owner.running.load(), 0);
}

TEST(ProgramLoaderThread, TheSameProgramAfterAFinishedWorkerLoadsAgain)
{
    LoaderOwner owner;
    owner.request(2);
    owner.waitIdle();
    owner.request(2);
    owner.waitIdle();
    EXPECT_EQ(owner.loaded, (std::vector<int>{2, 2}));
}

TEST(ProgramLoaderThread, AWorkerThatCannotStartLeavesTheRunningFlagDown)
{
    LoaderOwner owner;
    int starts = 0;
    owner.loader.startThread = [&starts](void (*)(void*), void*) {
        ++starts;
        return false;
    };
    owner.request(3);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(owner.running.load(), 0);
    EXPECT_EQ(owner.rig.requestedProgram.load(), 3);
}

TEST(ProgramLoaderThread, NoWorkerStartsOnceDestructionBegan)
{
    LoaderOwner owner;
    owner.life.store(KxProgramLoader::kLifeEnding);
    owner.request(1);
    EXPECT_EQ(owner.running.load(), 0);
    EXPECT_FALSE(owner.thread.hasThread());
}

TEST(ProgramLoaderThread, DestructionDuringALoadWaitsForItAndLoadsNothingMore)
{
    std::vector<int> loaded; // outlives the owner
    auto owner = std::make_unique<LoaderOwner>();
    LoaderOwner* raw = owner.get();
    raw->onLoad = [&loaded](int program) { loaded.push_back(program); };
    LoadGate gate(raw->rig);
    std::future<void> inLoad = gate.entered.get_future();
    raw->request(4);
    inLoad.wait();
    raw->request(9);
    // The destructor marks the end and then waits for the worker, which is still inside the
    // load of program 4: the owner lives until the gate opens.
    std::thread destroyer([&owner] { owner.reset(); });
    while (raw->life.load() != KxProgramLoader::kLifeEnding)
        std::this_thread::yield();
    gate.release.set_value();
    destroyer.join();
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(loaded, std::vector<int>{4});
}

TEST(ProgramLoaderThread, StressOfRequestsLosesNone)
{
    LoaderOwner owner;
    std::mt19937 random(99);
    std::thread midi([&owner, &random] {
        for (int i = 0; i < 3000; ++i) {
            const int program = static_cast<int>(random() % 12); // 10 and 11 have no preset
            owner.request(program);
            if (i % 64 == 0)
                std::this_thread::yield();
        }
        owner.request(3);
    });
    midi.join();
    owner.waitIdle();
    ASSERT_FALSE(owner.loaded.empty());
    EXPECT_EQ(owner.loaded.back(), 3);
    EXPECT_EQ(owner.rig.model.layerPresetNames[0], "Program 3");
    EXPECT_EQ(owner.running.load(), 0);
}

TEST(ProgramLoaderThread, StressOfOwnersDestroyedWhileTheirWorkerRuns)
{
    for (int round = 0; round < 40; ++round) {
        auto owner = std::make_unique<LoaderOwner>();
        owner->request(round % 10);
        owner->request((round + 1) % 10);
        owner.reset();
    }
    SUCCEED();
}
