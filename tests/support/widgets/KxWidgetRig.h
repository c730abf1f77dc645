// One fake editor window for widget tests: a frame on the manual clock, owned by
// an editor that records its key grabs, over a plug-in base with an undo manager
// whose host callback is a FakeHost. Controls built on rig.frame.get() are
// driven with the frame's own injected events and idle ticks, so a test sees
// what a user would: routing, modal controls, per-tick updates and pixels.
//
//   kxtest::WidgetRig rig(300, 200);
//   auto* list = new MyList(CRect(10, 10, 150, 150), &rig.listener, 1, rig.frame.get());
//   rig.frame->addView(list);             // the frame deletes its controls
//   rig.click(CPoint(20, 30));
//   rig.idle(3);                          // three ticks, 10 ms apart
//   EXPECT_EQ(rig.listener.count("changed"), 1);
//   EXPECT_EQ(rig.host.count(audioMasterUpdateDisplay), 0u);
//
// One include brings the whole widget kit; beside the rig's members a test uses:
// - frameOf, RecordingListener, MenuRecorder, stripBitmap / stripColour,
//   blockBitmap, solidBitmap, glyphStrip, shownAt and UndoPluginWithManager
//   (KxControlTestKit.h, KxDrawingFixtures.h); Probe and ProbeLog
//   (KxWidgetProbe.h), a control that logs what reaches it;
// - the frame's inject* calls and setCurrentMouseLocation (rig.frame), drags
//   through a CDragContainer the test builds (CDragContainer.h), the scripted
//   file chooser CNewFileSelector::setAnswerer (CNewFileSelector.h);
// - NoticeRecorder (message boxes), TempHome / TempHomeTest (a private home
//   and preferences), AllocationGuard (no allocation in a scope) and
//   matchesGolden (golden PNGs under tests/<area>/goldens/).
// Members are built in declaration order: host, plug-in, editor, clock,
// listener, frame; the frame (and every control still registered) goes first,
// the plug-in deletes the editor as the kit's effect base does.
// The rig's FakeHost is the one that answers while the rig lives; its record
// starts empty (the plug-in's vendor query at construction is cleared).
#pragma once

#include "CDragContainer.h"
#include "CFRunLoop.h"
#include "CNewFileSelector.h"
#include "KxAllocGuard.h"
#include "KxControlTestKit.h"
#include "KxEditorBase.h"
#include "KxFakeHost.h"
#include "KxFrame.h"
#include "KxGoldenImage.h"
#include "KxNoticeRecorder.h"
#include "KxTestHome.h"
#include "KxWidgetProbe.h"

#include <memory>
#include <vector>

namespace kxtest {

// The library's editor base that records every grabAllKeys call in order.
class KeyGrabEditor : public KxEditorBase {
public:
    explicit KeyGrabEditor(KxPluginBase* plugin) : KxEditorBase(plugin) {}
    void grabAllKeys(bool on) override {
        grabCalls.push_back(on);
        KxEditorBase::grabAllKeys(on);
    }
    std::vector<bool> grabCalls;
};

class WidgetRig {
public:
    explicit WidgetRig(int width = 400, int height = 300)
        : plugin(host.callback()), editor(*new KeyGrabEditor(&plugin)),
          frame(frameOf(width, height, &plugin, &editor)) {
        host.clear();
    }
    WidgetRig(const WidgetRig&) = delete;
    WidgetRig& operator=(const WidgetRig&) = delete;

    // Runs count idle ticks of the frame, moving the clock by msPerTick before each.
    void idle(int count = 1, double msPerTick = 10.0) {
        for (int i = 0; i < count; ++i) {
            clock.advanceMs(msPerTick);
            frame->idle();
        }
    }

    // Pointer gestures through the frame (the frame's pointer location follows).
    CMouseEventResult press(CPoint where, long buttons = kLButton) {
        return frame->injectMouseDown(where, buttons);
    }
    CMouseEventResult move(CPoint where, long buttons = kLButton) {
        return frame->injectMouseMoved(where, buttons);
    }
    CMouseEventResult release(CPoint where, long buttons = kLButton) {
        return frame->injectMouseUp(where, buttons);
    }
    // A press and a release at the same point.
    void click(CPoint where, long buttons = kLButton) {
        press(where, buttons);
        release(where, buttons);
    }
    // A press at from, moves to each point of path, and a release at the last (or at from).
    void drag(CPoint from, const std::vector<CPoint>& path, long buttons = kLButton) {
        press(from, buttons);
        for (const CPoint& p : path) move(p, buttons);
        release(path.empty() ? from : path.back(), buttons);
    }
    bool wheel(CPoint where, float distance, long buttons = 0) {
        return frame->injectWheel(where, distance, buttons);
    }

    // The window's pixel at p once everything pending is drawn.
    CColor pixel(CPoint p) { return shownAt(*frame, p); }

    FakeHost host;
    UndoPluginWithManager plugin; // host callback: host.callback()
    KeyGrabEditor& editor;        // the frame's editor, owned by the plug-in (as the kit's are)
    kxmac::ManualClock clock;     // getCurrentMilliSecond and the frame clock
    RecordingListener listener;   // a listener for the controls under test; outlives them
    std::unique_ptr<KxFrame> frame;
};

} // namespace kxtest
