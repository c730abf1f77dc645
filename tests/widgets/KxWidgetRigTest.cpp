// The widget rig itself: its plug-in reaches the rig's fake host, its editor
// records key grabs, idle ticks move the manual clock, and gestures reach a
// control through the frame.
#include "KxWidgetProbe.h"
#include "KxWidgetRig.h"

#include "KxSystemInfo.h"

#include <gtest/gtest.h>

using namespace kxtest;

TEST(WidgetRig, ThePluginCallsTheRigsHostAndTheEditorRecordsKeyGrabs) {
    WidgetRig rig;
    EXPECT_TRUE(rig.host.calls().empty()); // the vendor query of the construction is cleared
    rig.plugin.updateDisplay();
    EXPECT_EQ(rig.host.count(audioMasterUpdateDisplay), 1u);
    EXPECT_EQ(rig.frame->effect, &rig.plugin);
    EXPECT_EQ(rig.frame->getKxEditor(), &rig.editor);
    EXPECT_EQ(rig.plugin.getSysInfo()->undoManager, &rig.plugin.undo);
    rig.editor.grabAllKeys(true);
    rig.editor.grabAllKeys(false);
    EXPECT_EQ(rig.editor.grabCalls, (std::vector<bool>{true, false}));
    EXPECT_FALSE(rig.editor.grabAllKeysFlag);
}

TEST(WidgetRig, IdleTicksMoveTheFrameClockAndUpdateTheControls) {
    ProbeLog log; // outlives the probe, which the rig's frame deletes
    WidgetRig rig;
    auto* probe = new Probe("p", CRect(10, 10, 50, 50), rig.frame.get(), &log);
    rig.frame->addView(probe);
    const std::int64_t before = rig.frame->clock;
    rig.idle(3, 20.0);
    EXPECT_EQ(probe->updates, 3);
    EXPECT_EQ(rig.frame->clock - before, 60);
}

TEST(WidgetRig, GesturesReachTheControlUnderThePointer) {
    ProbeLog log; // outlives the probe, which the rig's frame deletes
    WidgetRig rig;
    auto* probe = new Probe("p", CRect(10, 10, 50, 50), rig.frame.get(), &log);
    rig.frame->addView(probe);
    rig.drag(CPoint(20, 20), {CPoint(25, 20)});
    rig.click(CPoint(30, 30));
    EXPECT_EQ(log.events, (std::vector<std::string>{"p down 0", "p move 0", "p up 0", "p down 0", "p up 0"}));
    CPoint where;
    ASSERT_TRUE(rig.frame->getCurrentMouseLocation(where));
    EXPECT_EQ(where, CPoint(30, 30));
    EXPECT_EQ(rig.pixel(CPoint(20, 20)), probe->color);
}
