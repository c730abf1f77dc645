/*
 * Drives an undo manager against a test plug-in and checks which steps it keeps and what comes
 * back. createUndo records the state before an edit in one of four forms: a value cell, a
 * parameter number, a chunkable object or the whole plug-in state. doUndo captures the current
 * state where a redo needs it, restores the recorded one and moves position back by one; doRedo
 * moves it forward. Entries below position can be undone, those from position on can be redone.
 */
#include "KxChunk.h"
#include "KxChunkableClass.h"
#include "KxLIB.h"
#include "KxUndoManager.h"
#include "KxUndoTestPlugin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A chunkable object such as a zone lane: a few steps that a view edits.
struct Lane : KxChunkableClass {
    std::vector<int> steps = {0, 0, 0, 0};
    int writes = 0;
    // A pass with countOnly set only measures the size, so it is left out of writes and one stored
    // snapshot adds one.
    void write(KxChunk& c) override {
        if (!c.countOnly) ++writes;
        c.addInt(0x1A4E);
        for (int s : steps) c.addInt(s);
    }
    // Reads into a copy first, so a wrong first word or a short chunk returns 3 and leaves steps
    // as they were. With skip the words are consumed but not kept.
    int read(KxChunk& c, bool skip) override {
        if (c.getInt() != 0x1A4E) return 3;
        std::vector<int> r(steps.size());
        for (int& s : r) s = c.getInt();
        if (c.hasError()) return 3;
        if (!skip) steps = r;
        return 1;
    }
};

class UndoTest : public ::testing::Test {
protected:
    void SetUp() override {
        KxLIB::setPresetVersion(9);
        undo.setPluginBase(&plugin);
    }
    std::vector<float> undoValues() const {
        std::vector<float> v;
        for (const auto& e : undo.entries) v.push_back(e->undoValue);
        return v;
    }

    // Declared before undo, which holds its address: members are destroyed in reverse order, so
    // the plug-in outlives the manager.
    kxtest::UndoTestPlugin plugin;
    KxUndoManager undo;
};

} // namespace

// The list holds at most 99 steps. The hundredth push (k = 99) drops the step with value 0, so 1
// to 99 remain; after 250 pushes the oldest left is 250 - 99 = 151.
TEST_F(UndoTest, AHundredPushesKeepNinetyNineStepsWithoutTheFirst) {
    float cell = 0.0f;
    for (int k = 0; k < 100; ++k) {
        cell = static_cast<float>(k);
        undo.createUndo(1, &cell);
        // position has to shrink together with the list when the oldest step is dropped, or it
        // would point past the end.
        EXPECT_EQ(undo.position, undo.entries.size());
    }
    ASSERT_EQ(undo.entries.size(), 99u);
    EXPECT_EQ(undo.position, 99u);
    EXPECT_EQ(undo.entries.front()->undoValue, 1.0f);
    EXPECT_EQ(undo.entries.back()->undoValue, 99.0f);
    for (int k = 100; k < 250; ++k) {
        cell = static_cast<float>(k);
        undo.createUndo(1, &cell);
    }
    ASSERT_EQ(undo.entries.size(), 99u);
    EXPECT_EQ(undo.entries.front()->undoValue, 151.0f); // always the oldest goes
    EXPECT_EQ(undo.entries.back()->undoValue, 249.0f);
}

TEST_F(UndoTest, APushAfterAnUndoDiscardsTheRedoTail) {
    float cell = 1.0f;
    undo.createUndo(2, &cell);
    cell = 2.0f;
    undo.createUndo(2, &cell);
    cell = 3.0f;
    // With two steps and position 2, the undo applies the second step's 2 and leaves position 1.
    // The next push cuts the list back to one step before adding 3, which gives {1, 3}.
    undo.doUndo();
    EXPECT_EQ(undo.position, 1u);
    EXPECT_EQ(plugin.getParameter(2), 2.0f);
    undo.createUndo(2, &cell);
    EXPECT_EQ(undoValues(), (std::vector<float>{1.0f, 3.0f}));
    EXPECT_EQ(undo.position, 2u);
    const size_t calls = plugin.parameterCalls.size();
    undo.doRedo(); // nothing left to redo
    EXPECT_EQ(plugin.parameterCalls.size(), calls);
    EXPECT_EQ(undo.position, 2u);
}

TEST_F(UndoTest, NothingToUndoOrRedoChangesNothing) {
    undo.doUndo();
    undo.doRedo();
    EXPECT_EQ(undo.position, 0u);
    float cell = 0.5f;
    undo.createUndo(0, &cell);
    undo.doRedo(); // position equals the count
    EXPECT_EQ(undo.position, 1u);
    undo.doUndo();
    undo.doUndo(); // position 0
    EXPECT_EQ(undo.position, 0u);
    // Of the five undo and redo calls, only the undo at position 1 reached the plug-in.
    EXPECT_EQ(plugin.parameterCalls.size(), 1u);
    EXPECT_EQ(plugin.saves + plugin.loads, 0);
}

TEST_F(UndoTest, AnObjectStepCapturesTheRedoStateOnceAndAlternates) {
    Lane lane;
    lane.steps = {1, 2, 3, 4};
    undo.createUndo(&lane);
    lane.steps = {9, 9, 9, 9};
    for (int round = 0; round < 3; ++round) {
        undo.doUndo();
        EXPECT_EQ(lane.steps, (std::vector<int>{1, 2, 3, 4}));
        lane.steps[0] = 100 + round; // changes after the undo are not captured again
        undo.doRedo();
        EXPECT_EQ(lane.steps, (std::vector<int>{9, 9, 9, 9}));
    }
    EXPECT_EQ(lane.writes, 2); // the snapshot and one redo capture
    EXPECT_EQ(plugin.saves, 0);
}

TEST_F(UndoTest, RedoOfAParameterStepRestoresTheValueAtItsUndo) {
    undo.singleValueParams = {3};
    plugin.setParameter(3, 0.2f);
    // The L suffix picks the overload that takes only a parameter number. Because 3 is listed in
    // singleValueParams, the step stores one float read from the plug-in instead of a whole-state
    // snapshot.
    undo.createUndo(3L);
    ASSERT_EQ(undo.entries.size(), 1u);
    EXPECT_EQ(undo.entries[0]->index, 3);
    EXPECT_EQ(undo.entries[0]->target, nullptr);
    EXPECT_EQ(undo.entries[0]->undoValue, 0.2f);
    plugin.setParameter(3, 0.5f);
    plugin.setParameter(3, 0.6f);
    undo.doUndo();
    EXPECT_EQ(plugin.getParameter(3), 0.2f);
    plugin.setParameter(3, 0.9f);
    undo.doRedo();
    EXPECT_EQ(plugin.getParameter(3), 0.6f);
    undo.doUndo(); // captured again at every undo
    undo.doRedo();
    EXPECT_EQ(plugin.getParameter(3), 0.6f);
    EXPECT_EQ(plugin.saves, 0);
}

TEST_F(UndoTest, AValueCellStepRestoresThroughTheParameterIntake) {
    float cell = 0.25f;
    undo.createUndo(6, &cell);
    cell = 0.75f;
    undo.doUndo();
    ASSERT_FALSE(plugin.parameterCalls.empty());
    EXPECT_EQ(plugin.parameterCalls.back(), (std::pair<int, float>{6, 0.25f}));
    // The redo value was read from the cell during the undo, whereas the restore itself went to
    // the plug-in as a parameter call.
    EXPECT_EQ(undo.entries[0]->redoValue, 0.75f);
    undo.doRedo();
    EXPECT_EQ(plugin.parameterCalls.back(), (std::pair<int, float>{6, 0.75f}));
}

TEST_F(UndoTest, AWholeStateStepRestoresTheStateInTheHooksOrder) {
    plugin.state.values[0] = 0.1f;
    plugin.state.name = "before";
    undo.createUndo();
    ASSERT_EQ(undo.entries.size(), 1u);
    EXPECT_EQ(undo.entries[0]->index, -1);
    plugin.state.values[0] = 0.9f;
    plugin.state.name = "after";

    std::vector<std::string> order;
    // Runs during the load and writes down how many backups and notifications came before it: 1/0
    // means the backup was done and the notification was still to come.
    plugin.onChange = [&] { order.push_back("load " + std::to_string(plugin.backups) + "/" + std::to_string(plugin.notifications.size())); };
    undo.doUndo();
    EXPECT_EQ(plugin.state.values[0], 0.1f);
    EXPECT_EQ(plugin.state.name, "before");
    EXPECT_EQ(order, std::vector<std::string>{"load 1/0"}); // backup, load, notify, restore
    EXPECT_EQ(plugin.notifications, std::vector<int>{0});
    EXPECT_EQ(plugin.restores, 1);
    EXPECT_EQ(plugin.saves, 2); // the step and its redo capture

    undo.doRedo();
    EXPECT_EQ(plugin.state.values[0], 0.9f);
    EXPECT_EQ(plugin.state.name, "after");
    undo.doUndo();
    EXPECT_EQ(plugin.saves, 2); // the redo state is captured once
    EXPECT_EQ(plugin.state.name, "before");
}

TEST_F(UndoTest, StepsOfferedWhileBusyAreDiscarded) {
    Lane lane;
    float cell = 0.0f;
    plugin.state.name = "one";
    undo.createUndo();
    plugin.state.name = "two";
    // The restore itself makes the editor record steps; none may land.
    plugin.onChange = [&] {
        undo.createUndo();
        undo.createUndo(&lane);
        undo.createUndo(4, &cell);
        undo.createUndo(4L);
    };
    undo.doUndo();
    EXPECT_EQ(undo.entries.size(), 1u);
    EXPECT_EQ(undo.position, 0u);
    undo.doRedo();
    EXPECT_EQ(undo.entries.size(), 1u);
    EXPECT_EQ(undo.position, 1u);
    EXPECT_EQ(plugin.state.name, "two");

    plugin.onChange = nullptr;
    // Setting the flag by hand acts like a running undo: both the push and the undo return with
    // list and position unchanged.
    undo.busy = true;
    undo.createUndo(4, &cell);
    undo.doUndo(); // an undo that is already running is not entered again
    EXPECT_EQ(undo.entries.size(), 1u);
    EXPECT_EQ(undo.position, 1u);
    undo.busy = false;
}

TEST_F(UndoTest, DisabledManagersRecordNoWholeStateSteps) {
    undo.disabled = true;
    undo.createUndo();
    undo.createUndo(12L); // not a single-value parameter: a whole-state step
    EXPECT_TRUE(undo.entries.empty());
    EXPECT_EQ(plugin.saves, 0);
    Lane lane;
    undo.createUndo(&lane);
    EXPECT_EQ(undo.entries.size(), 1u);
}

TEST_F(UndoTest, CompressedSnapshotsRestoreAndRememberTheirSize) {
    undo.compress = true;
    plugin.state.name = std::string(3000, 'a');
    undo.createUndo();
    ASSERT_EQ(undo.entries.size(), 1u);
    const KxUndoEntry& e = *undo.entries[0];
    EXPECT_EQ(e.undoChunk->words, nullptr);
    // 3000 name bytes fill 750 words, and 15 more words go with them: 765 * 4 = 3060 bytes. This
    // is the size before compression, which the restore needs to inflate the data.
    const uint32_t stateBytes = (5 + 1 + 8 + 1 + 750) * 4;
    EXPECT_EQ(e.undoCompressed.size, stateBytes);
    EXPECT_EQ(undo.sizeHint, stateBytes);
    EXPECT_LT(e.undoCompressed.data.size(), 200u);

    plugin.state.name = "short";
    undo.doUndo();
    EXPECT_EQ(plugin.state.name, std::string(3000, 'a'));
    EXPECT_EQ(undo.sizeHint, stateBytes); // a redo capture does not change it
    undo.doRedo();
    EXPECT_EQ(plugin.state.name, "short");
}

TEST_F(UndoTest, ACompressedSnapshotThatDoesNotInflateLeavesTheStateAndCountsAsUndone) {
    undo.compress = true;
    plugin.state.name = "kept";
    undo.createUndo();
    // With the size off by one word the snapshot is refused and the name stays. position still
    // moves to 0, so a bad step does not block the steps before it.
    undo.entries[0]->undoCompressed.size += 4; // no longer its inflated size
    plugin.state.name = "now";
    undo.doUndo();
    EXPECT_EQ(plugin.state.name, "now");
    EXPECT_EQ(plugin.refusedLoads, 1);
    EXPECT_EQ(undo.position, 0u);
}

TEST_F(UndoTest, DeletingTheLastPointShortensTheHistory) {
    float cell = 0.0f;
    undo.createUndo(0, &cell);
    undo.createUndo(0, &cell);
    // Two steps, position 1. The first delete removes the redo step and leaves position alone, the
    // second takes the last step and pulls position to 0, the third finds an empty list.
    undo.doUndo();
    undo.deleteLastUndoPoint();
    EXPECT_EQ(undo.entries.size(), 1u);
    EXPECT_EQ(undo.position, 1u);
    undo.deleteLastUndoPoint();
    undo.deleteLastUndoPoint();
    EXPECT_TRUE(undo.entries.empty());
    EXPECT_EQ(undo.position, 0u);
}
