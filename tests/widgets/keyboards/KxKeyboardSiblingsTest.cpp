/*
 * Covers two keyboard widgets that write their requests to a KxKeyboardNoteBlock. A rig puts the
 * widget in a window; clicks then become note-ons and note-offs, button controls passed to
 * valueChanged shift octaves or switch latching, and idle ticks make the widget read its float
 * sources. No consumer runs here, so the tests set the sounding mask by hand and requests stay in
 * the lists until something clears them.
 */
#include "KxKeyboardTestKit.h"
#include "KxKeyboardView2.h"
#include "KxKeyboardView3.h"
#include "KxWidgetRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using kxtest::noteOffKeys;
using kxtest::noteOnKeys;

// Builds a bare control without a listener to act as a button. The caller owns it and must delete
// it; the tests wrap it in a unique_ptr.
KxControl* buttonOf(long tag, float value) {
    auto* b = new KxControl(CRect(0, 0, 10, 10), nullptr, tag, nullptr);
    b->setValue(value);
    return b;
}

// 25 plain white keys of 10 pixels from base 36, black keys 60 % high and 6 pixels wide.
struct PlainRig {
    kxtest::WidgetRig rig{300, 120};
    KxKeyboardNoteBlock block;
    KxKeyboardView3* keyboard;
    PlainRig() {
        keyboard = new KxKeyboardView3(CRect(0, 0, 250, 100), &rig.listener, 5, rig.frame.get());
        keyboard->noteBlock = &block;
        rig.frame->addView(keyboard);
    }
    void button(long tag, float value) {
        std::unique_ptr<KxControl> b(buttonOf(tag, value));
        keyboard->valueChanged(b.get());
    }
};

// The spans noted below fit count x 1.72 + 1, and the base falls by whole octaves until base plus
// span stays under 128. For 60 keys the span is 104.2: 36 gives 140.2, 24 gives 128.2 and 12 gives
// 116.2.
TEST(KxKeyboardView3, SixtyWhiteKeysPullTheBaseDownToTwelve) {
    PlainRig r;
    EXPECT_EQ(r.keyboard->controlType, kKxPlainControl);
    r.keyboard->setNumWhiteKeys(60.0f);
    EXPECT_EQ(r.keyboard->whiteKeyCount, 60);
    EXPECT_EQ(r.keyboard->baseNote, 12);
    float count = 25.0f;
    r.keyboard->whiteKeyCountSource = &count;
    r.keyboard->baseNote = 84;
    r.rig.idle();
    EXPECT_EQ(r.keyboard->whiteKeyCount, 25);
    EXPECT_EQ(r.keyboard->baseNote, 72) << "84 + 44 reaches 128, 72 + 44 does not";
    count = 40.0f;
    r.rig.idle();
    EXPECT_EQ(r.keyboard->baseNote, 48) << "a span of 69.8";
    // 75 is the number of white keys among the 128 MIDI notes. Converting a NaN or a huge float to
    // int is undefined in C++, so the limits have to apply before the conversion, and draw must
    // cope with whatever count results.
    for (float stray : {1.0e9f, -5.0f, std::nanf("")}) {
        r.keyboard->setNumWhiteKeys(stray);
        EXPECT_GE(r.keyboard->whiteKeyCount, 0);
        EXPECT_LE(r.keyboard->whiteKeyCount, 75);
        CDrawContext context(260, 110);
        r.keyboard->draw(&context);
    }
}

TEST(KxKeyboardView3, KeysFollowTheWhiteStripsAndTheBlackZone) {
    PlainRig r;
    struct Case {
        CPoint at;
        int key;
        bool black;
    };
    // The black C sharp covers x 7 to 13 above y 60, so 9 and 11 both hit it although they lie on
    // different white strips, and x 1 misses it. 29 is on E, which has no black key to its right,
    // and 260 is past the 250-pixel view.
    for (const Case c : {Case{CPoint(5, 80), 36, false}, Case{CPoint(9, 30), 37, true}, Case{CPoint(11, 30), 37, true},
                         Case{CPoint(1, 30), 36, false}, Case{CPoint(29, 30), 40, false},
                         Case{CPoint(31, 30), 41, false}, Case{CPoint(75, 80), 48, false},
                         Case{CPoint(260, 50), -1, false}}) {
        CPoint p = c.at;
        bool black = false;
        EXPECT_EQ(r.keyboard->mouseToKey(p, &black), c.key) << p.x << ", " << p.y;
        EXPECT_EQ(black, c.black) << p.x << ", " << p.y;
    }
}

TEST(KxKeyboardView3, OctaveButtonsAndTheUnknownTag) {
    PlainRig r;
    // A step down is refused at 12 and allowed at 13, so the lowest base it can reach is 1.
    r.keyboard->baseNote = 12;
    r.button(kKxKeyboardDown, 1);
    EXPECT_EQ(r.keyboard->baseNote, 12);
    r.keyboard->baseNote = 13;
    r.button(kKxKeyboardDown, 1);
    EXPECT_EQ(r.keyboard->baseNote, 1);
    r.keyboard->baseNote = 72; // 72 + 1 + 43 = 116
    r.button(kKxKeyboardUp, 1);
    EXPECT_EQ(r.keyboard->baseNote, 84);
    r.button(kKxKeyboardUp, 1); // 84 + 1 + 43 = 128
    EXPECT_EQ(r.keyboard->baseNote, 84);
    kxtest::NoticeRecorder notices;
    r.button(3, 1);
    EXPECT_EQ(notices.texts(), (std::vector<std::string>{"unknown value in KxKeyboardView::valueChanged : val:"}));
}

TEST(KxKeyboardView3, LatchModeLatchesEveryPressAndLeavingItEmptiesTheRequests) {
    PlainRig r;
    r.button(kKxKeyboardLatch, 1);
    EXPECT_TRUE(r.keyboard->latchMode);
    r.rig.click(CPoint(5, 80));
    r.rig.click(CPoint(25, 80));
    EXPECT_EQ(noteOnKeys(r.block), (std::vector<int>{36, 40}));
    EXPECT_TRUE(r.block.noteOffs.empty()) << "latched notes survive their release";
    r.block.setSounding(43, true);
    r.block.setSounding(50, true);
    // Leaving latch mode drops the waiting 36 and 40, and asks note-offs only for what the mask
    // says is sounding.
    r.button(kKxKeyboardLatch, 0);
    EXPECT_FALSE(r.keyboard->latchMode);
    EXPECT_TRUE(r.block.noteOns.empty());
    EXPECT_EQ(noteOffKeys(r.block), (std::vector<int>{43, 50}));
    r.rig.press(CPoint(5, 80));
    r.rig.move(CPoint(15, 80));
    r.rig.release(CPoint(15, 80));
    EXPECT_EQ(noteOnKeys(r.block), (std::vector<int>{36, 38}));
    // 43 and 50 are still waiting from the mode change, since nothing takes them; 36 is released
    // by the drag and 38 by the button.
    EXPECT_EQ(noteOffKeys(r.block), (std::vector<int>{43, 50, 36, 38}));
}

TEST(KxKeyboardView3, TheHighlightIsWrittenAndDrawnAtItsOwnNote) {
    PlainRig r;
    float highlight = 50.0f; // D above middle C: white key 8
    r.keyboard->highlightSource = &highlight;
    r.rig.idle();
    EXPECT_EQ(r.block.frameOffsets[50].load(), 1);
    // The context is exactly the view's size, so the pixel positions below are view positions. The
    // cast picks the overload that takes a frame.
    COffscreenContext context(static_cast<CFrame*>(nullptr), 250, 100, kWhiteCColor);
    r.keyboard->draw(&context);
    EXPECT_EQ(context.getPoint(CPoint(85, 80)), kRedCColor);
    EXPECT_EQ(context.getPoint(CPoint(75, 80)), kYellowCColor);
    EXPECT_EQ(context.getPoint(CPoint(80, 30)), kGreenCColor) << "C sharp, right of white key 7";
    highlight = 49.0f;
    // The idle tick moves the mark in frameOffsets with the highlight; the old entry has to be
    // cleared or two notes would stay marked.
    r.rig.idle();
    EXPECT_EQ(r.block.frameOffsets[50].load(), 0);
    EXPECT_EQ(r.block.frameOffsets[49].load(), 1);
    r.keyboard->draw(&context);
    EXPECT_EQ(context.getPoint(CPoint(80, 30)), kRedCColor);
    EXPECT_EQ(context.getPoint(CPoint(85, 80)), kYellowCColor);
    EXPECT_EQ(context.getPoint(CPoint(68, 30)), kYellowCColor) << "no black key right of B";
}

// Four octaves of 10-pixel bitmap keys from base 48, showing the selected key.
struct PickerRig {
    kxtest::WidgetRig rig{300, 120};
    kxtest::KeyStrips strips{100};
    KxKeyboardNoteBlock block;
    float base = 48.0f, selected = 50.0f;
    KxKeyboardView2* keyboard;
    PickerRig() {
        keyboard = new KxKeyboardView2(CRect(0, 0, 280, 100), &rig.listener, 6, rig.frame.get());
        kxtest::dress(*keyboard, strips, block, base);
        keyboard->selectedKeySource = &selected;
        rig.frame->addView(keyboard);
    }
};

TEST(KxKeyboardView2, ACancelForgetsTheKeyWithoutReleasingIt) {
    PickerRig r;
    EXPECT_EQ(r.keyboard->controlType, kKxKeyboard);
    EXPECT_FALSE(r.keyboard->supportsMultiTouchMousing());
    r.rig.press(CPoint(5, 80));
    EXPECT_EQ(noteOnKeys(r.block), (std::vector<int>{48}));
    // Only the pointer's key is reset: the note-on stays waiting and no note-off follows, unlike a
    // release.
    r.keyboard->onMouseCancelled(0);
    EXPECT_EQ(r.keyboard->pointerKey, -1);
    EXPECT_EQ(noteOnKeys(r.block), (std::vector<int>{48}));
    EXPECT_TRUE(r.block.noteOffs.empty());
    EXPECT_TRUE(r.rig.listener.values.empty());
}

TEST(KxKeyboardView2, APressOnASoundingKeyHoldsItWithoutANewNote) {
    PickerRig r;
    r.block.setSounding(52, true);
    r.rig.press(CPoint(25, 80));
    EXPECT_TRUE(r.block.noteOns.empty());
    // The key is held although it asked for no note, which is why dragging off it still leads to a
    // note-off for 52.
    EXPECT_EQ(r.keyboard->pointerKey, 52);
    r.rig.move(CPoint(35, 80));
    EXPECT_EQ(noteOnKeys(r.block), (std::vector<int>{53}));
    r.rig.release(CPoint(35, 80));
    EXPECT_EQ(noteOffKeys(r.block), (std::vector<int>{52, 53}));
    EXPECT_FALSE(r.keyboard->pressed);
    EXPECT_EQ(r.rig.press(CPoint(25, 80), kRButton), kMouseEventNotHandled) << "right button without latch";
    r.keyboard->rightButtonLatch = true;
    r.rig.click(CPoint(45, 80), kRButton);
    EXPECT_EQ(noteOnKeys(r.block), (std::vector<int>{53, 55}));
}

TEST(KxKeyboardView2, TheSelectedKeyIsDrawnPressedAndTheOctaveButtonsNameTheClass) {
    PickerRig r;
    COffscreenContext context(static_cast<CFrame*>(nullptr), 280, 100, kWhiteCColor);
    r.keyboard->draw(&context);
    EXPECT_EQ(context.getPoint(CPoint(15, 80)), kxtest::keyColour(1, 1)) << "D, selected";
    EXPECT_EQ(context.getPoint(CPoint(25, 80)), kxtest::keyColour(2, 0));
    EXPECT_EQ(context.getPoint(CPoint(10, 30)), kxtest::keyColour(3, 0));
    r.keyboard->setDirty(false);
    r.rig.idle();
    EXPECT_FALSE(r.keyboard->isDirty());
    r.selected = 49.0f;
    r.keyboard->update(nullptr);
    EXPECT_TRUE(r.keyboard->isDirty());
    r.keyboard->draw(&context);
    EXPECT_EQ(context.getPoint(CPoint(10, 30)), kxtest::keyColour(3, 1)) << "C sharp, selected";
    kxtest::NoticeRecorder notices;
    std::unique_ptr<KxControl> stranger(buttonOf(3, 1));
    r.keyboard->valueChanged(stranger.get());
    EXPECT_EQ(notices.texts(), (std::vector<std::string>{"unknown value in KxKeyboardView2::valueChanged : val:"}));
    std::unique_ptr<KxControl> up(buttonOf(kKxKeyboardUp, 1));
    r.keyboard->valueChanged(up.get());
    // The octave step is written through baseNoteSource into the rig's own float: 48 + 12.
    EXPECT_EQ(r.base, 60.0f);
}

} // namespace
