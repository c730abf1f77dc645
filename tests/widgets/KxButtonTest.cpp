// Buttons in their eleven modes: what a press, a move and a release report,
// the edit notifications and undo steps around them, strip frames by state,
// flash and hover, context menus and the light while a menu is open.
#include "CFRunLoop.h"
#include "KxButton.h"
#include "KxControlTestKit.h"
#include "KxOptionMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kxtest::RecordingListener;

// A button at (20, 20)-(60, 40) over a strip of 40 x 20 frames, in a frame
// with an undo manager, on the test clock.
struct ButtonRig {
    // The tag 9 is what a menu opened by the button later shows as its additionalId. undoMode is
    // set so that a press can leave an undo step, which the tests count through the plugin.
    explicit ButtonRig(int mode, bool withStrip = true) {
        button = new KxButton(CRect(20, 20, 60, 40), &listener, 9, frame.get(), nullptr, false, mode);
        if (withStrip) button->setBackground(strip.get());
        button->undoMode = undoWholeState;
        frame->addView(button);
    }
    // This is a real draw and not a mere query: it copies a bound float into the button and uses
    // up one step of a running flash, so the number of calls matters. The frame number is worked
    // out from the colour of a single pixel at (40, 30), the middle of the button. The qualified
    // call picks CFrame's own redrawAll.
    int shownFrame() {
        frame->CFrame::redrawAll();
        return kxtest::stripFrameOf(frame->getBackBuffer()->getPoint(CPoint(40, 30)), 32);
    }
    kxmac::ManualClock clock;
    kxtest::UndoPluginWithManager plugin;
    std::unique_ptr<CBitmap, void (*)(CBitmap*)> strip = kxtest::stripBitmap(32, 40, 20);
    // The frame is built with the plugin's address, so plugin has to be declared before it; it is
    // then also destroyed after it.
    std::unique_ptr<KxFrame> frame = kxtest::frameOf(200, 200, &plugin);
    RecordingListener listener;
    KxButton* button;
};

const std::vector<std::string> kReport{"begin", "changed", "end"};

// Each row is one press, move and release on a fresh rig, so values and undo steps cannot carry
// over. For example, mode 0 from 0 reports on the press and holds 1, stays silent on the move,
// then reports again and falls back to 0. Mode 8 is the reverse: its press is silent and leaves
// the value alone, and its release makes the change. Its undo step still falls on the press.
TEST(KxButton, EachModeReportsAsItsTableSays) {
    struct Case {
        int mode;
        float start;
        std::vector<std::string> press;
        float pressed;
        std::vector<std::string> move; // a move with no button held
        std::vector<std::string> release;
        float released;
        size_t undoSteps;
    };
    const std::vector<std::string> none;
    const Case cases[] = {
        {0, 0, kReport, 1, none, kReport, 0, 1},
        {1, 0, kReport, 1, none, none, 1, 1},
        {1, 1, kReport, 0, none, none, 0, 1},
        {2, 0, kReport, 1, none, none, 1, 1},
        {3, 0, kReport, 1, none, none, 1, 1},
        {4, 0, kReport, 1, none, kReport, 0, 1},
        {5, 0, kReport, 1, kReport, kReport, 0, 1},
        {6, 0, none, 1, none, kReport, 0, 1},
        {7, 0, kReport, 1, none, none, 1, 1},
        {7, 2, kReport, 0, none, none, 0, 1},
        {8, 0, none, 0, none, kReport, 1, 1},
        {8, 1, none, 1, none, kReport, 0, 1},
        {9, 0, kReport, 1, none, none, 1, 1},
        {10, 0, {"changed"}, 1, none, none, 1, 0},
    };
    for (const Case& c : cases) {
        ButtonRig rig(c.mode);
        // setValue must not report to the listener, otherwise the silent presses of modes 6 and 8
        // would find events below.
        rig.button->setValue(c.start);
        CPoint inside(30, 30);
        const CMouseEventResult down = rig.button->onMouseDown(inside, kLButton, 0);
        EXPECT_EQ(rig.listener.events, c.press) << "mode " << c.mode << " press";
        EXPECT_EQ(rig.button->getValue(), c.pressed) << "mode " << c.mode;
        EXPECT_EQ(rig.plugin.steps(), c.undoSteps) << "mode " << c.mode;
        rig.listener.clear();
        // Mode 10 is finished after the press. Its return value asks for no move or release, so
        // those columns of the table are not checked for it.
        if (c.mode == 10) {
            EXPECT_EQ(down, kMouseDownEventHandledButDontNeedMovedOrUpEvents);
            continue;
        }
        EXPECT_EQ(down, kMouseEventHandled) << "mode " << c.mode;
        rig.button->onMouseMoved(inside, 0, 0);
        EXPECT_EQ(rig.listener.events, c.move) << "mode " << c.mode << " move";
        rig.listener.clear();
        rig.button->onMouseUp(inside, 0, 0);
        EXPECT_EQ(rig.listener.events, c.release) << "mode " << c.mode << " release";
        EXPECT_EQ(rig.button->getValue(), c.released) << "mode " << c.mode;
        EXPECT_EQ(rig.plugin.steps(), c.undoSteps) << "one step per press, none on release";
    }
}

TEST(KxButton, ModeTenTellsLeftRightAndDoubleClicksApart) {
    for (const auto& [buttons, expected] : {std::pair<long, float>{kLButton, 1}, {kRButton, 2}, {kLButton | kDoubleClick, 3}}) {
        ButtonRig rig(10);
        rig.frame->injectMouseDown(CPoint(30, 30), buttons);
        EXPECT_EQ(rig.listener.values, std::vector<float>{expected});
    }
}

TEST(KxButton, ModeOneBoundToAFloatCyclesThroughItsStates) {
    for (const int states : {2, 3}) {
        ButtonRig rig(1);
        rig.button->stateCount = states;
        float bound = 0.0f;
        rig.button->valuePtr = &bound;
        // The button does not write to the float it is bound to. The listener has to store the new
        // value there, and the next press counts on from it: with three states 1, 2, then back to
        // 0.
        rig.listener.onChange = [&](CControl* c) { bound = c->getValue(); };
        std::vector<float> seen;
        for (int i = 0; i < 4; ++i) {
            rig.frame->injectMouseDown(CPoint(30, 30), kLButton);
            rig.frame->injectMouseUp(CPoint(30, 30), 0);
            seen.push_back(bound);
        }
        EXPECT_EQ(seen, states == 2 ? (std::vector<float>{1, 0, 1, 0}) : (std::vector<float>{1, 2, 0, 1}));
    }
}

TEST(KxButton, ModeOneWrapsABoundValueAtOrPastTheLastStateAndARightClickResetsThreeStates) {
    ButtonRig rig(1);
    float bound = 5.0f;
    rig.button->valuePtr = &bound;
    CPoint p(30, 30);
    rig.button->onMouseDown(p, kLButton, 0);
    EXPECT_EQ(rig.button->getValue(), 0.0f);
    rig.button->stateCount = 3;
    // With three states a plain left click would go from 1 to 2, so the 0 below can only come from
    // the right button.
    bound = 1.0f;
    rig.button->onMouseDown(p, kLButton | kRButton, 0);
    EXPECT_EQ(rig.button->getValue(), 0.0f);
}

TEST(KxButton, ModeEightAdvancesOnlyWhenReleasedInside) {
    ButtonRig rig(8);
    rig.frame->injectMouseDown(CPoint(30, 30), kLButton);
    rig.frame->injectMouseMoved(CPoint(150, 150), kLButton);
    EXPECT_FALSE(rig.button->hover);
    rig.frame->injectMouseUp(CPoint(150, 150), 0);
    EXPECT_TRUE(rig.listener.values.empty());
    EXPECT_EQ(rig.button->getValue(), 0.0f);
    rig.frame->injectMouseDown(CPoint(30, 30), kLButton);
    rig.frame->injectMouseMoved(CPoint(35, 30), kLButton);
    EXPECT_TRUE(rig.button->hover);
    rig.frame->injectMouseUp(CPoint(35, 30), 0);
    EXPECT_EQ(rig.listener.values, std::vector<float>{1.0f});
}

TEST(KxButton, ModeSevenRightClickTogglesToTwoWithoutAMenuAndOpensTheMenuWithOne) {
    ButtonRig rig(7);
    CPoint p(30, 30);
    EXPECT_EQ(rig.button->onMouseDown(p, kRButton, 0), kMouseEventHandled);
    EXPECT_EQ(rig.button->getValue(), 2.0f);
    rig.button->onMouseUp(p, 0, 0);
    auto* real = new KxOptionMenu(CRect(0, 0, 60, 20), nullptr, 5, rig.frame.get(), nullptr, menuHidden);
    real->addEntry("Midi Learn");
    rig.button->menu = real;
    // Back to 0, so that the last check can tell an untouched value from the 2 that a right click
    // sets when no menu is attached.
    rig.button->setValue(0.0f);
    EXPECT_EQ(rig.button->onMouseDown(p, kRButton, 0), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_TRUE(real->isOpen);
    // The menu is given the tag of the button that opened it, 9, beside its own 5.
    EXPECT_EQ(real->additionalId, 9);
    EXPECT_EQ(real->additionalIdOffset, 0);
    EXPECT_EQ(real->listRect.left, 31) << "at the pointer, one pixel in";
    EXPECT_EQ(rig.button->getValue(), 0.0f) << "the right click opened the menu instead";
}

TEST(KxButton, ARightClickOnAModeZeroButtonWithoutAMenuDoesNothing) {
    ButtonRig rig(0);
    CPoint p(30, 30);
    EXPECT_EQ(rig.button->onMouseDown(p, kRButton, 0), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_TRUE(rig.listener.events.empty());
    EXPECT_EQ(rig.plugin.steps(), 0u);
    CPoint outside(150, 150);
    EXPECT_EQ(rig.button->onMouseDown(outside, kLButton, 0), kMouseEventNotHandled);
}

TEST(KxButton, APressFlashesTheOnFrameForTwoDraws) {
    ButtonRig rig(3);
    // A count of 1 means the flash is enabled but idle. A press raises it to 3 and each draw takes
    // one off, so two draws show frame 1 whatever the bound float says. At 1 it rests again, and
    // the third draw follows the float. A count of 0 stays 0.
    rig.button->flashCount = 1;
    float bound = 0.0f;
    rig.button->valuePtr = &bound;
    CPoint p(30, 30);
    rig.button->onMouseDown(p, kLButton, 0);
    EXPECT_EQ(rig.button->flashCount, 3);
    EXPECT_EQ(rig.shownFrame(), 1);
    EXPECT_EQ(rig.button->getValue(), 0.33f);
    EXPECT_EQ(rig.shownFrame(), 1);
    EXPECT_EQ(rig.button->flashCount, 1);
    EXPECT_EQ(rig.shownFrame(), 0) << "the bound float still says off";
    ButtonRig plain(3);
    plain.button->onMouseDown(p, kLButton, 0);
    EXPECT_EQ(plain.button->flashCount, 0) << "no flash unless enabled";
}

TEST(KxButton, LayoutFlagsChooseNormalPressedAndHoverFrames) {
    struct Case {
        // Flag 1 adds a pressed frame and flag 2 a hover frame, stored next to the normal one for
        // each value. With flags 3 the frame is value x 3, plus 1 when pressed or 2 when hovered:
        // value 1 hovered gives 5. With just one of the two it is value x 2 + 1 in that state.
        // Flag 4 ignores the value and uses 0, 1 and 2 for normal, pressed and hovered. Flag 8
        // shows the value, except that a hovered button at 0 gets frame 2.
        int flags;
        float value;
        bool pressed;
        bool hovered;
        int frame;
    };
    const Case cases[] = {
        {0, 0, false, false, 0}, {0, 1, false, false, 1}, {0, 1, true, true, 1},
        {3, 1, false, false, 3}, {3, 1, true, false, 4},  {3, 1, false, true, 5},
        {3, 0, false, true, 2},  {1, 1, true, false, 3},  {2, 1, false, true, 3},
        {4, 1, false, false, 0}, {4, 0, true, false, 1},  {4, 1, false, true, 2},
        {8, 1, false, true, 1},  {8, 0, false, true, 2},  {8, 0, true, false, 0},
    };
    for (const Case& c : cases) {
        ButtonRig rig(2);
        rig.button->layoutFlags = c.flags;
        rig.button->setValue(c.value);
        rig.button->mouseDown = c.pressed;
        rig.button->hover = c.hovered;
        EXPECT_EQ(rig.shownFrame(), c.frame) << "flags " << c.flags << " value " << c.value << " pressed " << c.pressed
                                             << " hover " << c.hovered;
    }
}

TEST(KxButton, HoverRedrawsOnlyWithHoverFrames) {
    for (const int flags : {0, 2, 4, 8}) {
        ButtonRig rig(0);
        rig.button->layoutFlags = flags;
        // Dirty is cleared first so that the check sees only what the hover change itself caused.
        // hover is tracked with flags 0 as well; just the redraw is left out, since no frame would
        // differ.
        rig.button->setDirty(false);
        CPoint p(30, 30);
        rig.button->onMouseEntered(p, 0);
        EXPECT_TRUE(rig.button->hover);
        EXPECT_EQ(rig.button->isDirty(), flags != 0) << flags;
        rig.button->setDirty(false);
        rig.button->onMouseExited(p, 0);
        EXPECT_FALSE(rig.button->hover);
        EXPECT_EQ(rig.button->isDirty(), flags != 0) << flags;
    }
}

TEST(KxButton, AButtonIsLitWhileTheMenuItOpenedIsOpen) {
    ButtonRig rig(9);
    auto* menu = new KxOptionMenu(CRect(20, 40, 120, 60), nullptr, 5, rig.frame.get(), nullptr, menuHidden);
    for (const char* t : {"a", "b"}) menu->addEntry(t);
    // The links run both ways: menu lets the press open the list, and extraCallBack points back at
    // the button, which returns to 0 once the list closes.
    menu->extraCallBack = rig.button;
    rig.button->menu = menu;
    EXPECT_EQ(rig.frame->injectMouseDown(CPoint(30, 30), kLButton), kMouseEventNotHandled);
    EXPECT_TRUE(menu->isOpen);
    EXPECT_EQ(menu->listRect.top, 40) << "at the menu's own corner";
    EXPECT_EQ(rig.button->getValue(), 1.0f);
    EXPECT_EQ(rig.shownFrame(), 1);
    rig.frame->injectMouseDown(CPoint(190, 190), kLButton);
    EXPECT_FALSE(menu->isOpen);
    EXPECT_EQ(rig.button->getValue(), 0.0f);
    EXPECT_EQ(rig.shownFrame(), 0);
}

// As with strcmp, 0 means equal. With no caption or a null argument the answer is non-zero, so a
// missing text does not count as a match.
TEST(KxButton, CaptionsCompareOnlyWhenBothAreThere) {
    ButtonRig rig(0);
    EXPECT_NE(rig.button->cmpButtonText("Save"), 0) << "no caption";
    rig.button->setButtonText("Save");
    EXPECT_EQ(rig.button->cmpButtonText("Save"), 0);
    EXPECT_NE(rig.button->cmpButtonText("Load"), 0);
    EXPECT_NE(rig.button->cmpButtonText(""), 0);
    EXPECT_NE(rig.button->cmpButtonText(nullptr), 0);
    rig.button->setButtonText("");
    EXPECT_EQ(rig.button->cmpButtonText("Save"), 0) << "an empty caption is ignored";
    EXPECT_TRUE(rig.button->isTypeOf("KxBUTTON"));
    EXPECT_FALSE(rig.button->isTypeOf("KxButton"));
}

TEST(KxButton, UpdateRedrawsWhenTheBoundFloatOrConditionDiffers) {
    ButtonRig rig(1);
    float bound = 0.0f;
    rig.button->valuePtr = &bound;
    rig.button->setDirty(false);
    // Both the bound float and the button are at 0 here, so update has no reason to ask for a
    // redraw.
    rig.button->update(nullptr);
    EXPECT_FALSE(rig.button->isDirty());
    bound = 1.0f;
    rig.button->update(nullptr);
    EXPECT_TRUE(rig.button->isDirty());
    EXPECT_EQ(rig.button->getValue(), 0.0f) << "update does not copy the value";
    EXPECT_EQ(rig.shownFrame(), 1) << "draw does";
}

} // namespace
