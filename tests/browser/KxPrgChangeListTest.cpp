// The program-change list: its row geometry, clicks, slots exchanged by a drag,
// presets dropped from the result list (with undo and the host's refresh) and
// the scrolling while something is dragged over it.
#include "KxBrowserListRig.h"

#include "KxChunk.h"

#include <gtest/gtest.h>

using namespace kxtest;

namespace {

// Sends mouse, wheel and idle events through a rig holding a result list and a program list, then
// checks the 128 slots, the undo steps, the host refreshes and the listener's values. A press and
// release on one row selects a slot; with a move in between it becomes a drag, which exchanges two
// slots or loads a preset's file into one. The scroll value is a fraction that determines the
// first visible row, and so which slot a view row stands for.
class ProgramListTest : public BrowserListTest {
protected:
    // Names slot i "Slot i" with i + 1 words of its own.
    void nameSlots() {
        // Sizes differ so that the word count shows whose data a slot holds, not just whose name.
        // Slot 3 gets four words, 3000 to 3003.
        for (int i = 0; i < 128; ++i) {
            auto& slot = db.midiPrgList.slots[static_cast<size_t>(i)];
            slot.name = "Slot " + std::to_string(i);
            slot.data = std::make_unique<KxChunk>();
            slot.data->allocateWords(static_cast<uint32_t>(i + 1));
            for (int w = 0; w <= i; ++w) slot.data->words[w] = static_cast<uint32_t>(1000 * i + w);
            slot.data->length = static_cast<uint32_t>(i + 1);
        }
    }
    // A preset with its file in Presets/Bank/, listed in the result list.
    unsigned presetWithFile(const std::string& name) {
        const unsigned index = addPreset(name, "ann", 0, "Bank");
        // The last field varies with the index, so files of different presets differ in size. The
        // first preset gets 3, which the drop test relies on.
        preset("Bank/" + name + ".kxe", PresetFileSpec{1, 9, 110108, 3 + static_cast<int>(index)});
        // Lists the presets anew; without it the new one would have no row to drag.
        results->setResult(nullptr);
        return index;
    }
    // Drags the result list's row k out and releases it on the program list's view row.
    void dropOnRow(int resultRowK, int programRowK) {
        const CPoint from = resultRow(resultRowK);
        rig->press(from);
        // The sideways move turns the press into a drag while staying on the same row.
        rig->move(CPoint(from.x + 10, from.y));
        rig->release(programRow(programRowK));
    }
    std::string slotName(int slot) const { return db.midiPrgList.slots[static_cast<size_t>(slot)].name; }
    uint32_t slotWords(int slot) const { return db.midiPrgList.slots[static_cast<size_t>(slot)].storedWords(); }
};

} // namespace

TEST_F(ProgramListTest, GeometryOfTwentyVisibleRows) {
    EXPECT_EQ(programs->visibleRows(), 20);
    EXPECT_EQ(programs->getVirtualHeight(), 128 * 14);
    // 128 rows less the 20 visible leave 108 as the last first row, so 0.5 gives 54. Values
    // outside 0 to 1 are clamped.
    const std::pair<float, int> cases[] = {{0.0f, 0}, {0.5f, 54}, {1.0f, 108}, {2.0f, 108}, {-1.0f, 0}};
    for (const auto& [scroll, first] : cases) {
        programs->scrollValue = scroll;
        EXPECT_EQ(programs->firstVisibleRow(), first) << scroll;
    }
    EXPECT_FLOAT_EQ(programs->absToRel(54), 0.5f);
    EXPECT_EQ(programs->ypixtoindex(29), 2);
}

TEST_F(ProgramListTest, AClickReportsTheSlotOfTheRow) {
    rig->click(programRow(4)); // the row showing "5"
    EXPECT_EQ(rig->listener.values, (std::vector<float>{4.0f}));
    EXPECT_EQ(programs->getValue(), 4.0f);
    programs->scrollValue = 1.0f;
    // Cleared so that the next expectation sees the second click alone.
    rig->listener.clear();
    rig->click(CPoint(300, 14)); // on the border of rows 0 and 1: the upper one
    EXPECT_EQ(rig->listener.values, (std::vector<float>{108.0f}));
    EXPECT_EQ(rig->host.count(audioMasterUpdateDisplay), 0u);
}

TEST_F(ProgramListTest, DraggingOneSlotOntoAnotherExchangesThemInOneUndoStep) {
    nameSlots();
    rig->press(programRow(3));
    rig->move(CPoint(300, 60));
    rig->release(programRow(10));
    EXPECT_EQ(slotName(3), "Slot 10");
    EXPECT_EQ(slotName(10), "Slot 3");
    // The data travels with the name: slot 3 held four words.
    EXPECT_EQ(slotWords(10), 4u);
    // Both slots change in a single step, so one undo has to bring both back.
    EXPECT_EQ(rig->plugin.steps(), 1u);
    EXPECT_EQ(rig->host.count(audioMasterUpdateDisplay), 1u);
    EXPECT_TRUE(rig->listener.values.empty());
    EXPECT_EQ(programs->draggedSlot, -1);

    rig->plugin.undo.doUndo();
    EXPECT_EQ(slotName(3), "Slot 3");
    EXPECT_EQ(slotName(10), "Slot 10");
}

TEST_F(ProgramListTest, APresetDroppedOnARowFillsThatSlotAndUndoRestoresIt) {
    nameSlots();
    const unsigned lead = presetWithFile("Lead");
    // The only preset has index 0 and also stands in row 0, so its index can serve as the row.
    dropOnRow(static_cast<int>(lead), 7);
    EXPECT_EQ(slotName(7), "Lead");
    EXPECT_EQ(slotWords(7), static_cast<uint32_t>(presetFileWords(3)));
    EXPECT_EQ(rig->plugin.steps(), 1u);
    EXPECT_EQ(rig->host.count(audioMasterUpdateDisplay), 1u);
    EXPECT_EQ(programs->dropRow, -1);
    EXPECT_EQ(results->draggedEntry, -1);

    rig->plugin.undo.doUndo();
    EXPECT_EQ(slotName(7), "Slot 7");
    EXPECT_EQ(slotWords(7), 8u);
}

TEST_F(ProgramListTest, ADropWhoseFileIsMissingOrDoesNotLoadKeepsTheSlotButRefreshesTheHost) {
    nameSlots();
    addPreset("Ghost", "ann", 0, "Bank"); // no file
    const unsigned broken = addPreset("Broken", "ann", 0, "Bank");
    writeFile(presets() + "Bank/Broken.kxe", "not a preset");
    results->setResult(nullptr); // Broken, Ghost
    for (const int row : {0, 1}) {
        rig->host.clear();
        // Set by hand so that the -1 expected below proves that the failed drop clears the mark.
        programs->dropRow = 5;
        dropOnRow(row, 5);
        EXPECT_EQ(slotName(5), "Slot 5") << row;
        EXPECT_EQ(slotWords(5), 6u);
        EXPECT_EQ(rig->host.count(audioMasterUpdateDisplay), 1u);
        EXPECT_EQ(programs->dropRow, -1);
    }
    // Confirms that the rows follow the names, not the order of adding: row 0 was the unreadable
    // file and row 1 the missing one.
    EXPECT_EQ(db.result[0], broken);
}

TEST_F(ProgramListTest, ADropOutsideEveryRowLoadsNothing) {
    nameSlots();
    presetWithFile("Lead");
    const CPoint from = resultRow(0);
    rig->press(from);
    rig->move(CPoint(from.x + 10, from.y));
    // Neither slot nor undo history may change when the release hits no row.
    rig->release(CPoint(395, 20)); // right of the program list
    EXPECT_EQ(rig->plugin.steps(), 0u);
    for (int i = 0; i < 128; ++i) ASSERT_EQ(slotName(i), "Slot " + std::to_string(i));
}

TEST_F(ProgramListTest, TheWheelScrollsRowsAndClampsAtBothEnds) {
    struct Case {
        int first;
        float distance;
        long buttons;
        int expected;
    };
    // A plain notch moves one row and Shift moves 20: 50 becomes 70, while 100 would reach 120 and
    // stops at 108.
    const Case cases[] = {{0, 1.0f, 0, 0}, {0, -1.0f, 0, 1}, {50, -1.0f, kShift, 70}, {100, -1.0f, kShift, 108},
                          {10, 1.0f, kShift, 0}};
    for (const Case& c : cases) {
        // The small addition keeps rounding from landing on the row before. It is worth about 0.01
        // of a row, too little to reach the next one.
        programs->scrollValue = programs->absToRel(c.first) + 1e-4f;
        ASSERT_EQ(programs->firstVisibleRow(), c.first);
        EXPECT_TRUE(rig->wheel(programRow(2), c.distance, c.buttons));
        EXPECT_EQ(programs->firstVisibleRow(), c.expected) << c.first << " " << c.distance;
    }
}

TEST_F(ProgramListTest, ADragHeldOverTheTopRowScrollsUpARowPerTickToTheTop) {
    addNumbered(3);
    programs->scrollValue = programs->absToRel(3) + 1e-4f;
    const CPoint from = resultRow(0);
    rig->press(from);
    rig->move(CPoint(from.x + 10, from.y));
    rig->move(programRow(0));
    std::vector<int> firsts;
    // Starting at row 3, three ticks reach the top and the other two must stay there.
    for (int tick = 0; tick < 5; ++tick) {
        rig->idle();
        firsts.push_back(programs->firstVisibleRow());
    }
    EXPECT_EQ(firsts, (std::vector<int>{2, 1, 0, 0, 0}));
    rig->move(programRow(19)); // the last row: down a row per tick
    rig->idle(2);
    EXPECT_EQ(programs->firstVisibleRow(), 2);
    rig->move(programRow(8)); // in between: stays
    rig->idle(2);
    EXPECT_EQ(programs->firstVisibleRow(), 2);
    rig->release(CPoint(395, 295));
    // Button state 0 makes this a plain hover over the row that scrolled during the drag.
    rig->move(programRow(0), 0);
    rig->idle(2);
    EXPECT_EQ(programs->firstVisibleRow(), 2); // nothing dragged: no scrolling
}

TEST_F(ProgramListTest, ACancelClearsTheMouseFlagAndRedraws) {
    rig->press(programRow(1));
    EXPECT_TRUE(programs->mouseActive);
    // The idle lets the redraw caused by the press pass, so that the dirty state below comes from
    // the cancel.
    rig->idle();
    programs->onMouseCancelled(0);
    EXPECT_FALSE(programs->mouseActive);
    EXPECT_TRUE(programs->isDirty());
}
