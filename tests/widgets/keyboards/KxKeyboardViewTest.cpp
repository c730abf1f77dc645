/*
 * Exercises the bitmap keyboard through a windowed rig, with no consumer behind the note block. A
 * press maps the point to a key and a velocity, informs the key listener and appends a note-on; a
 * drag or release appends the note-off, and pointerKey remembers what a pointer holds. The base
 * note is read from and written back to a float outside the widget, and the sounding mask steers
 * right clicks, redraws and all-notes-off.
 */
#include "KxKeyboardListener.h"
#include "KxKeyboardTestKit.h"
#include "KxKeyboardView.h"
#include "KxWidgetRig.h"

#include <gtest/gtest.h>

namespace {

using kxtest::noteOffKeys;
using kxtest::noteOnKeys;
using kxtest::noteOnVelocities;

class KeyRecorder : public KxKeyboardListener {
public:
    void keyPressed(int key, int velocity, bool latch) override { presses.push_back({key, velocity, latch}); }
    struct Press {
        int key, velocity;
        bool latch;
    };
    std::vector<Press> presses;
};

// Four octaves and the extra key from base 36: 29 white keys of 10 pixels at (5, 50),
// 100 pixels high.
struct KeyboardRig {
    kxtest::WidgetRig rig{320, 200};
    kxtest::KeyStrips strips{100};
    KxKeyboardNoteBlock block;
    KeyRecorder keys;
    float base = 36.0f;
    KxKeyboardView* keyboard;
    explicit KeyboardRig(bool extraTopKey = true) {
        // Without the extra top key the same view holds 28 white keys and ends on B, 83 from base
        // 36.
        keyboard = new KxKeyboardView(CRect(5, 50, 295, 150), &rig.listener, 77, rig.frame.get(), extraTopKey);
        kxtest::dress(*keyboard, strips, block, base);
        keyboard->keyListener = &keys;
        rig.frame->addView(keyboard);
    }
    // The middle of white strip i, y pixels below the top.
    static CPoint white(int i, int y = 80) { return CPoint(5 + i * 10 + 5, 50 + y); }
};

TEST(KxKeyboardView, FourOctavesAndTheExtraKeySpanTwentyNineWhiteKeys) {
    KeyboardRig r;
    EXPECT_EQ(r.keyboard->whiteKeyCount(), 29);
    EXPECT_EQ(r.keyboard->controlType, kKxKeyboard);
    struct Case {
        CPoint at;
        int key;
        bool black;
    };
    // Points are window positions, so 5 and 50 come off first. 5 + 70 + 60 is 60 pixels into the
    // second octave, inside the black key at 57 to 63: 48 + 10 = 58. In the last case the extra C
    // has no black key at its right edge, so 84 is hit even near the top.
    for (const Case c : {Case{KeyboardRig::white(0), 36, false}, Case{KeyboardRig::white(28), 84, false},
                         Case{KeyboardRig::white(2), 40, false}, Case{KeyboardRig::white(7), 48, false},
                         Case{CPoint(15, 60), 37, true}, Case{CPoint(5 + 70 + 60, 55), 58, true},
                         Case{CPoint(5 + 280 + 9, 55), 84, false}}) {
        CPoint p = c.at;
        bool black = false;
        EXPECT_EQ(r.keyboard->mouseToKey(p, &black), c.key) << p.x << ", " << p.y;
        EXPECT_EQ(black, c.black) << p.x << ", " << p.y;
    }
    r.rig.click(KeyboardRig::white(0));
    r.rig.click(KeyboardRig::white(28));
    EXPECT_EQ(noteOnKeys(r.block), (std::vector<int>{36, 84}));
    EXPECT_EQ(noteOffKeys(r.block), (std::vector<int>{36, 84}));
}

// The white E gives 27 + y, so y 50 gives 77. On the black key the share is y / 40: 10 pixels down
// gives 27 + 25 = 52, and at 60 the same sum would be 177, where 127 comes out. A fresh rig for
// each case keeps a single request in the list.
TEST(KxKeyboardView, VelocityRisesFromTheTopOfAKeyToItsBottom) {
    struct Case {
        CPoint at;
        int velocity;
    };
    // E (no black key over it) from 27 to 127; the black C sharp measures its own
    // 40 pixels below the black keys.
    for (const Case c : {Case{KeyboardRig::white(2, 0), 27}, Case{KeyboardRig::white(2, 1), 28},
                         Case{KeyboardRig::white(2, 50), 77}, Case{KeyboardRig::white(2, 100), 127},
                         Case{CPoint(15, 60), 52}, Case{CPoint(15, 110), 127}}) {
        KeyboardRig r;
        r.rig.press(c.at);
        ASSERT_EQ(r.block.noteOns.size(), 1u);
        EXPECT_EQ(r.block.noteOns[0].subIndex, c.velocity) << c.at.y;
        ASSERT_EQ(r.keys.presses.size(), 1u);
        EXPECT_EQ(r.keys.presses[0].velocity, c.velocity);
        EXPECT_FALSE(r.keys.presses[0].latch);
    }
}

TEST(KxKeyboardView, DraggingOntoAnotherKeyReleasesTheOldOneAndStartsTheNewAtHundred) {
    KeyboardRig r;
    r.rig.press(KeyboardRig::white(2, 10));
    r.rig.move(KeyboardRig::white(2, 60));
    EXPECT_EQ(r.block.noteOns.size(), 1u) << "moving within a key appends nothing";
    r.rig.move(KeyboardRig::white(4, 30));
    EXPECT_EQ(noteOnKeys(r.block), (std::vector<int>{40, 43}));
    EXPECT_EQ(noteOnVelocities(r.block), (std::vector<int>{37, 100}));
    EXPECT_EQ(noteOffKeys(r.block), (std::vector<int>{40}));
    r.rig.release(KeyboardRig::white(4, 30));
    EXPECT_EQ(noteOffKeys(r.block), (std::vector<int>{40, 43}));
    EXPECT_EQ(r.keyboard->pointerKey[0], -1);
    // Each writer section has to be closed again, because an open one makes take fail.
    EXPECT_EQ(r.block.writerActive.load(), 0);
}

TEST(KxKeyboardView, CuttingSemitonesFromTheTopFollowsTheTable) {
    // The columns are the white and black keys lost when cutting down from the top B. Eight
    // semitones remove B, A, G, F, E and three black keys, hence 5 and 3. A cut of 12 has no row
    // and removes nothing.
    const int cut[12][2] = {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {3, 2}, {3, 3}, {4, 3}, {5, 3}, {5, 4}, {6, 4}, {6, 5}};
    for (unsigned s = 0; s <= 12; ++s) {
        KeyboardRig r(false);
        r.keyboard->setSubFromRight(s);
        const unsigned row = s <= 11 ? s : 0;
        EXPECT_EQ(r.keyboard->whiteKeysCut, cut[row][0]) << s;
        EXPECT_EQ(r.keyboard->blackKeysCut, cut[row][1]) << s;
    }
    KeyboardRig r(false);
    r.keyboard->setSubFromRight(8);
    EXPECT_EQ(r.keyboard->whiteKeyCount(), 23);
    CPoint fSharp(5 + 210 + 40, 30 + 50);
    bool black = false;
    EXPECT_EQ(r.keyboard->mouseToKey(fSharp, &black), 36 + 36 + 5) << "a cut black key is not hit";
    // Cutting 8 from the top key 83 leaves 75, this D sharp, as the highest key.
    CPoint dSharp(5 + 210 + 20, 30 + 50);
    EXPECT_EQ(r.keyboard->mouseToKey(dSharp, &black), 36 + 36 + 3);
    EXPECT_TRUE(black);
}

TEST(KxKeyboardView, OctaveButtonsKeepTheKeysInsideTheMidiRange) {
    struct Case {
        float base;
        long tag;
        float buttonValue;
        float expected;
    };
    // The range check covers the whole keyboard: from 72 an octave up would put the top key at 84
    // + 48 = 132, while from 60 it ends at 120. A button value of 0 leaves the base alone.
    for (const Case c : {Case{12, kKxKeyboardDown, 1, 12}, Case{24, kKxKeyboardDown, 1, 12},
                         Case{72, kKxKeyboardUp, 1, 72}, Case{60, kKxKeyboardUp, 1, 72},
                         Case{60, kKxKeyboardUp, 0, 60}, Case{36, kKxKeyboardDown, 0, 36}}) {
        KeyboardRig r;
        r.base = c.base;
        KxControl button(CRect(0, 0, 10, 10), nullptr, c.tag, nullptr);
        button.setValue(c.buttonValue);
        r.keyboard->valueChanged(&button);
        EXPECT_EQ(r.base, c.expected) << c.base << " tag " << c.tag;
    }
    KeyboardRig r;
    kxtest::NoticeRecorder notices;
    KxControl stranger(CRect(0, 0, 10, 10), nullptr, 4, nullptr);
    r.keyboard->valueChanged(&stranger);
    EXPECT_EQ(notices.texts(), (std::vector<std::string>{"unknown value in KxKeyboardView::valueChanged : val:"}));
}

TEST(KxKeyboardView, ARightClickLatchesASilentKeyAndReleasesASoundingOne) {
    KeyboardRig r;
    r.rig.click(KeyboardRig::white(2), kRButton);
    EXPECT_EQ(noteOnKeys(r.block), (std::vector<int>{40}));
    EXPECT_TRUE(r.block.noteOffs.empty()) << "the note survives the release";
    ASSERT_EQ(r.keys.presses.size(), 1u);
    EXPECT_TRUE(r.keys.presses[0].latch);
    // Plays the consumer's part: the request is gone and the key enters the mask, which is what
    // makes the next right click a release.
    r.block.noteOns.clear();
    r.block.setSounding(40, true); // the consumer started it
    r.rig.press(KeyboardRig::white(2), kRButton);
    EXPECT_TRUE(r.block.noteOns.empty());
    EXPECT_TRUE(r.block.noteOffs.empty());
    // The press on a sounding key sends nothing by itself; the note-off waits for the button to
    // come up.
    r.rig.release(KeyboardRig::white(2), kRButton);
    EXPECT_EQ(noteOffKeys(r.block), (std::vector<int>{40}));

    KeyboardRig ignored;
    ignored.keyboard->rightButtonIgnored = true;
    CPoint p = KeyboardRig::white(2);
    EXPECT_EQ(ignored.keyboard->onMouseDown(p, kRButton, 0), kMouseEventNotHandled);
}

TEST(KxKeyboardView, TwoPointersHoldAndReleaseTheirOwnKeys) {
    KeyboardRig r;
    r.rig.frame->injectMouseDown(KeyboardRig::white(0), kLButton, 0);
    r.rig.frame->injectMouseDown(KeyboardRig::white(4), kLButton, 1);
    EXPECT_EQ(noteOnKeys(r.block), (std::vector<int>{36, 43}));
    EXPECT_EQ(r.keyboard->pointerKey[0], 36);
    EXPECT_EQ(r.keyboard->pointerKey[1], 43);
    r.rig.frame->injectMouseUp(KeyboardRig::white(4), kLButton, 1);
    EXPECT_EQ(noteOffKeys(r.block), (std::vector<int>{43}));
    EXPECT_EQ(r.keyboard->pointerKey[0], 36);
    r.rig.frame->injectMouseUp(KeyboardRig::white(0), kLButton, 0);
    EXPECT_EQ(noteOffKeys(r.block), (std::vector<int>{43, 36}));
}

TEST(KxKeyboardView, ValueModeReportsTheKeysAndMinusOneAtTheRelease) {
    KeyboardRig r;
    r.keyboard->valueMode = true;
    r.rig.press(KeyboardRig::white(2));
    r.rig.move(KeyboardRig::white(3));
    r.rig.release(KeyboardRig::white(3));
    // In value mode the keys go to the control listener as values and the block gets nothing. The
    // -1 says that the pointer holds no key any more.
    EXPECT_EQ(r.rig.listener.values, (std::vector<float>{40, 41, -1}));
    EXPECT_TRUE(r.block.noteOns.empty());
    EXPECT_TRUE(r.block.noteOffs.empty());
}

TEST(KxKeyboardView, AllNotesOffReleasesEverySoundingKey) {
    KeyboardRig r;
    // 0, 100 and 127 lie outside this keyboard's 36 to 84: the whole mask is released, not just
    // the keys on view.
    for (int key : {0, 40, 63, 100, 127}) r.block.setSounding(key, true);
    r.keyboard->sendPseudoAllNoteOff();
    EXPECT_EQ(noteOffKeys(r.block), (std::vector<int>{0, 40, 63, 100, 127}));
    KxKeyboardView loose(CRect(0, 0, 10, 10), nullptr, 1, nullptr, false);
    loose.sendPseudoAllNoteOff(); // without a block: nothing, and no crash
}

TEST(KxKeyboardView, ItIsAKeyboardByNoOtherName) {
    KeyboardRig r;
    EXPECT_TRUE(r.keyboard->isTypeOf("KxKV"));
    // The match is exact and case-sensitive; base class names are refused, and a null name is
    // answered with false.
    for (const char* name : {"KxControl", "CControl", "CView", "KxKeyboardView", "", "kxkv"})
        EXPECT_FALSE(r.keyboard->isTypeOf(name)) << name;
    EXPECT_FALSE(r.keyboard->isTypeOf(nullptr));
}

TEST(KxKeyboardView, KeysOutsideTheMidiRangeAreNeverSent) {
    KeyboardRig r;
    r.base = 120.0f;
    // White strip 14 is two octaves up, 120 + 24 = 144, so no note goes out and the return value
    // tells the frame that no moves or release are wanted.
    EXPECT_EQ(r.rig.press(KeyboardRig::white(14)), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    r.rig.release(KeyboardRig::white(14));
    r.rig.press(KeyboardRig::white(4)); // 127
    r.rig.move(KeyboardRig::white(6));  // 131
    r.rig.release(KeyboardRig::white(6));
    EXPECT_EQ(noteOnKeys(r.block), (std::vector<int>{127}));
    EXPECT_EQ(noteOffKeys(r.block), (std::vector<int>{127}));
    KxKeyboardView bare(CRect(0, 0, 290, 100), nullptr, 1, nullptr, false);
    CPoint p(15, 90);
    EXPECT_EQ(bare.mouseToKey(p, nullptr), -1) << "no pictures, no geometry";
    EXPECT_EQ(bare.onMouseDown(p, kLButton, 0), kMouseEventNotHandled);
}

TEST(KxKeyboardView, TheUpdateRedrawsWhenTheSoundingKeysOrTheBaseChange) {
    KeyboardRig r;
    CDrawContext context(320, 200);
    // The drawing records the state shown, so that the next update has something to compare with
    // and finds no difference.
    r.keyboard->draw(&context);
    r.rig.idle();
    r.keyboard->setDirty(false);
    r.keyboard->update(nullptr);
    EXPECT_FALSE(r.keyboard->isDirty());
    r.block.setSounding(50, true);
    r.keyboard->update(nullptr);
    EXPECT_TRUE(r.keyboard->isDirty());
    r.keyboard->draw(&context);
    EXPECT_EQ(r.keyboard->shownMask[1], 1u << (50 - 32));
    r.base = 48.0f;
    r.keyboard->update(nullptr);
    EXPECT_TRUE(r.keyboard->isDirty());
    r.keyboard->draw(&context);
    // Freezing comes after the drawing, so the changed mask is the only reason left for a redraw.
    r.keyboard->frozen = true;
    r.block.setSounding(51, true);
    r.keyboard->update(nullptr);
    EXPECT_FALSE(r.keyboard->isDirty()) << "a frozen keyboard follows nothing";
}

} // namespace
