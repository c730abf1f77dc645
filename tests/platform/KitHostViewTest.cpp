/*
 * Exercises an editor opened on a recorded host window and reads the outcome back from that
 * record, the view tree and the fake host's call log. Posted events wait until kxmac::mainLoopTurn
 * delivers them, so checks on a probe or a field follow a turn. Text tests share a fixture in
 * which takeFocus creates the native control and looseFocus copies its text back and removes it.
 * The last test runs the main queue apart from the main loop and counts references to show who
 * still holds the view.
 */
#include "CTextEdit.h"
#include "Dispatch.h"
#include "KitScalingFixtures.h"
#include "KxCocoaGlue.h"
#include "KxCocoaViewZelvatrem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

// The frame's host view on a host parent record: window growth, the width
// check, the screen, the kit's event translation, file drags, the multi-line
// text editor and the redraws a program load defers to the main queue.

namespace {

using kxtest::DesignEditor;
using kxtest::keyEvent;
using kxtest::mouseEvent;
using kxtest::ParentRecord;
using kxtest::ScalingTest;

// With the host answering 0 to audioMasterCanDo, the view changes the window record itself. The
// 770 x 525 design at 1.5 gives 1155 x 787.5, cut to 787, so the window grows by 385 and 262.
TEST_F(ScalingTest, AViewThatSizesItsOwnWindowGrowsItByTheDifference) {
    host.setAnswer(audioMasterCanDo, 0); // the host cannot size the window
    DesignEditor* ed = makeEditor(true);
    ParentRecord parent(770, 525);
    ed->open(&parent.record, nullptr);
    ed->setScaleFactor(1.5f, false);
    EXPECT_EQ(host.count(audioMasterSizeWindow), 0u);
    EXPECT_EQ(ed->rect.right, 1155);
    EXPECT_EQ(ed->rect.bottom, 787);
    EXPECT_EQ(parent.record.windowWidth, 770 + 385);
    EXPECT_EQ(parent.record.windowHeight, 525 + 262);
    EXPECT_EQ(parent.record.windowChanges, 1u);
    auto* view = static_cast<NSView*>(ed->getFrame()->getPlatformView());
    // The platform view sits in a clip view inside the scroll view, hence two steps up. The scroll
    // view carries the magnification, while its frame has the scaled size.
    auto* scroll = dynamic_cast<NSScrollView*>(view->superview()->superview());
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(NSEqualRects(scroll->frame(), NSMakeRect(0, 0, 1155, 787)));
    EXPECT_FLOAT_EQ(scroll->magnification(), 1.5f);
    EXPECT_TRUE(NSEqualRects(kxmac::hostParentView(&parent.record)->frame(), NSMakeRect(0, 0, 1155, 787)));
    // Back to 1.0: the window shrinks by as much.
    ed->setScaleFactor(1.0f, false);
    EXPECT_EQ(parent.record.windowWidth, 770);
    EXPECT_EQ(parent.record.windowHeight, 525);
    // A host that sizes the window itself: only the magnification changes.
    host.setAnswer(audioMasterCanDo, 1);
    ed->setScaleFactor(1.2f, false);
    // Still 2, one change for the growth and one for the shrink: the step to 1.2 left the window
    // record alone and became a request to the host.
    EXPECT_EQ(parent.record.windowChanges, 2u);
    EXPECT_EQ(host.count(audioMasterSizeWindow), 1u);
}

// The first draw compares the window's width with the 770 wide editor and picks the factor that
// fits, such as 1540 / 770 = 2.0. The check runs once: the draw clears checkWindowWidth.
TEST_F(ScalingTest, TheFirstDrawMatchesTheEditorToTheWindowWidth) {
    struct Case {
        int windowWidth;
        float factor;
    };
    // 847 is 1.1's width; 780 lies within 20 of the editor; 1100 matches no
    // factor and re-applies the current one; 1000 lies 1 from 1.3's 1001.
    for (const Case c : {Case{847, 1.1f}, Case{780, 1.0f}, Case{1100, 1.0f}, Case{1000, 1.3f}, Case{1540, 2.0f}}) {
        SCOPED_TRACE(c.windowWidth);
        kxtest::TempHome home;
        effect = std::make_unique<kxtest::PlainEffect>(host.callback(), 1, 1);
        DesignEditor* ed = makeEditor(true);
        ed->resizeHelper.checkWindowWidth = true;
        ParentRecord parent(770, 525);
        parent.record.windowWidth = c.windowWidth;
        ed->open(&parent.record, nullptr);
        // Drops the calls made while opening, so the count below covers the first draw alone.
        host.clear();
        kxmac::mainLoopTurn();
        EXPECT_FALSE(ed->resizeHelper.checkWindowWidth);
        EXPECT_FLOAT_EQ(ed->resizeHelper.scaleFactor, c.factor);
        // A request goes out for 1100 too, although the factor stays 1.0, because the current
        // factor is applied again. 780 is close enough to 770 to leave the host unasked.
        EXPECT_EQ(host.count(audioMasterSizeWindow), c.windowWidth == 780 ? 0u : 1u);
        kxmac::mainLoopTurn();
        EXPECT_GT(parent.record.drawCount, 0u);
    }
}

// Without a main screen the size stays 1920 x 1024, and the height decides which factors fit: 525
// at 1.9 is 997, below 1024, while at 2.0 it is 1050.
TEST_F(ScalingTest, WithoutAMainScreenTheFallbackSizeStays) {
    kxmac::setNoMainScreen();
    int w = 1920, h = 1024;
    getSizeOfScreen(&w, &h);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1024);
    DesignEditor* ed = makeEditor(true);
    EXPECT_TRUE(ed->resizeHelper.isValidFactor(1.0f));
    EXPECT_TRUE(ed->resizeHelper.isValidFactor(1.9f)); // 1463 x 997
    EXPECT_FALSE(ed->resizeHelper.isValidFactor(2.0f)); // 1050 high
    // The same helper now accepts 2.0, since 1540 x 1050 fits 2560 x 1440: the screen size is not
    // fixed at the editor's creation.
    kxmac::setMainScreenSize(2560, 1440);
    getSizeOfScreen(&w, &h);
    EXPECT_EQ(w, 2560);
    EXPECT_EQ(h, 1440);
    EXPECT_TRUE(ed->resizeHelper.isValidFactor(2.0f));
}

TEST(KitHostView, MouseAndKeyEventsAreTranslatedAsTheKitDoes) {
    struct MouseCase {
        int button;
        unsigned modifiers;
        int clicks;
        long buttons;
    };
    // Control with the left button counts as a right press and the control key itself is then left
    // out, but with a real right button it is reported as kApple. Command maps to kControl. A
    // third click still carries kDoubleClick.
    const MouseCase mice[] = {
        {0, 0, 1, kLButton},
        {1, 0, 1, kRButton},
        {2, 0, 1, kMButton},
        {3, 0, 1, kButton4},
        {4, 0, 1, kButton5},
        {0, NSEventModifierFlagControl, 1, kRButton},
        {0, NSEventModifierFlagControl | NSEventModifierFlagShift, 1, kRButton | kShift},
        {1, NSEventModifierFlagControl, 1, kRButton | kApple},
        {0, 0, 2, kLButton | kDoubleClick},
        {0, 0, 3, kLButton | kDoubleClick},
        {0, NSEventModifierFlagShift, 1, kLButton | kShift},
        {0, NSEventModifierFlagCommand, 1, kLButton | kControl},
        {0, NSEventModifierFlagOption, 1, kLButton | kAlt},
    };
    for (const MouseCase& m : mice) {
        NSEvent e;
        // The type stays left mouse down even for buttons 1 to 4, so the result has to come from
        // buttonNumber.
        e.type = NSEventTypeLeftMouseDown;
        e.buttonNumber = m.button;
        e.modifierFlags = m.modifiers;
        e.clickCount = m.clicks;
        EXPECT_EQ(KxCocoaViewZelvatrem::buttonsOf(&e), m.buttons) << m.button << " " << m.modifiers;
    }
    struct KeyCase {
        unsigned short keyCode;
        const char* characters;
        unsigned modifiers;
        VstInt32 character;
        unsigned char virt;
        unsigned char modifier;
    };
    // A key ends up either in character or in virt, with the other left 0. The key code tells the
    // keypad from the main row: "0" with code 82 gives VKEY_NUMPAD0, with code 29 it gives '0'.
    // The two UTF-8 bytes C3 A9 decode to the single character 0xE9.
    const KeyCase keys[] = {
        {30, "+", NSEventModifierFlagControl, 0, VKEY_ADD, MODIFIER_CONTROL},
        {44, "-", NSEventModifierFlagControl, 0, VKEY_SUBTRACT, MODIFIER_CONTROL},
        {82, "0", NSEventModifierFlagControl, 0, VKEY_NUMPAD0, MODIFIER_CONTROL},
        {83, "1", 0, 0, 25, 0},
        {92, "9", 0, 0, 33, 0},
        {29, "0", NSEventModifierFlagControl, '0', 0, MODIFIER_CONTROL},
        {0, "a", NSEventModifierFlagShift, 'a', 0, MODIFIER_SHIFT},
        {0, "a", NSEventModifierFlagOption, 'a', 0, MODIFIER_ALTERNATE},
        {0, "a", NSEventModifierFlagCommand, 'a', 0, MODIFIER_COMMAND},
        {14, "\xC3\xA9", 0, 0xE9, 0, 0},
        {48, "\t", NSEventModifierFlagShift, 0, VKEY_TAB, MODIFIER_SHIFT},
        {53, "", 0, 0, VKEY_ESCAPE, 0},
        {123, "", 0, 0, VKEY_LEFT, 0},
    };
    for (const KeyCase& k : keys) {
        NSEvent e;
        e.type = NSEventTypeKeyDown;
        e.keyCode = k.keyCode;
        e.characters = k.characters;
        e.modifierFlags = k.modifiers;
        const VstKeyCode got = KxCocoaViewZelvatrem::keyCodeOf(&e);
        EXPECT_EQ(got.character, k.character) << k.keyCode;
        EXPECT_EQ(got.virt, k.virt) << k.keyCode;
        EXPECT_EQ(got.modifier, k.modifier) << k.keyCode;
    }
}

// Records what reaches it and may ask for a file drag.
class Probe : public CView {
public:
    using CView::CView;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned) override {
        presses.push_back({where, buttons});
        // The path is left on the frame during the press; the host view picks it up afterwards,
        // starts the drag and empties it.
        if (!dragPath.empty()) getFrame()->dragFilePath = dragPath;
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseUp(CPoint&, const long&, unsigned) override {
        ++releases;
        return kMouseEventHandled;
    }
    long onKeyDown(VstKeyCode& key) override {
        keys.push_back(key);
        return 1;
    }
    struct Press {
        CPoint where;
        long buttons;
    };
    std::vector<Press> presses;
    std::vector<VstKeyCode> keys;
    int releases = 0;
    std::string dragPath;
};

// A probe that takes keys, added to the frame (which owns it).
Probe* addKeyProbe(CFrame* frame, const CRect& size) {
    auto* probe = new Probe(size);
    probe->setWantsFocus(true);
    frame->addView(probe);
    return probe;
}

// Whether a key the host's window gets reaches the probe, given the frame's focus.
bool keyReaches(ParentRecord& parent, CFrame* frame, Probe* probe) {
    frame->setFocusView(probe);
    // Exactly one more key is required, so a key delivered twice fails as a lost one does. The
    // frame's focus was set just above, so a failure points to the window's first responder and
    // not to the frame.
    const std::size_t before = probe->keys.size();
    parent.post(keyEvent(0, 'q'));
    kxmac::mainLoopTurn();
    return probe->keys.size() == before + 1;
}

TEST_F(ScalingTest, HostEventsReachTheFrameAndAPressStartsTheFileDragAWidgetAsked) {
    DesignEditor* ed = makeEditor(true);
    ParentRecord parent(770, 525);
    ed->open(&parent.record, nullptr);
    Probe* probe = addKeyProbe(ed->getFrame(), CRect(100, 100, 200, 200));
    ed->getFrame()->setFocusView(probe);
    kxmac::clearAppKitRecords();
    parent.post(mouseEvent(kKxHostMouseDown, 150, 120, 0, kKxHostControl));
    parent.post(mouseEvent(kKxHostMouseUp, 150, 120));
    kxmac::mainLoopTurn();
    ASSERT_EQ(probe->presses.size(), 1u);
    EXPECT_EQ(probe->presses[0].buttons, kRButton);
    EXPECT_EQ(probe->releases, 1);
    EXPECT_TRUE(kxmac::draggedFiles().empty());

    probe->dragPath = "/tmp/loop.wav";
    // The last argument is the click count, which turns into kDoubleClick. The key is posted in
    // the same turn to show that a drag started by the press does not swallow the event behind it.
    parent.post(mouseEvent(kKxHostMouseDown, 160, 130, 0, 0, 2));
    parent.post(keyEvent(0, 'q', kKxHostShift));
    kxmac::mainLoopTurn();
    ASSERT_EQ(probe->presses.size(), 2u);
    EXPECT_EQ(probe->presses[1].buttons, kLButton | kDoubleClick);
    EXPECT_EQ(probe->presses[1].where.x, 160);
    const auto drags = kxmac::draggedFiles();
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_EQ(drags[0].path, "/tmp/loop.wav");
    EXPECT_TRUE(NSEqualRects(drags[0].fromRect, NSMakeRect(160, 130, 0, 0)));
    EXPECT_TRUE(drags[0].slideBack);
    EXPECT_TRUE(ed->getFrame()->dragFilePath.empty());
    ASSERT_EQ(probe->keys.size(), 1u);
    EXPECT_EQ(probe->keys[0].character, 'q');
    EXPECT_EQ(probe->keys[0].modifier, MODIFIER_SHIFT);

    // Scaled, a point of the window lands on the editor's unscaled point.
    ed->setScaleFactor(2.0f, false);
    // At 2.0 the window point (300, 260) is halved to (150, 130), inside the probe's 100 to 200
    // square. Taken unscaled it would miss the probe.
    parent.post(mouseEvent(kKxHostMouseDown, 300, 260));
    kxmac::mainLoopTurn();
    ASSERT_EQ(probe->presses.size(), 3u);
    EXPECT_EQ(probe->presses[2].where.x, 150);
    EXPECT_EQ(probe->presses[2].where.y, 130);
}

class ChangeLog : public CControlListener {
public:
    void valueChanged(CControl* c) override { texts.push_back(static_cast<CTextEdit*>(c)->getText()); }
    std::vector<std::string> texts;
};

// Opens an editor with a text field holding "hello" at (10, 20), 200 wide and 60 high. The field
// is added after open, when the editor has a frame. Records and pasteboard are emptied last, so
// what the opening did does not show up in a test.
class TextEditOnHost : public ScalingTest {
protected:
    void SetUp() override {
        ScalingTest::SetUp();
        ed = makeEditor(false);
        ed->open(&parent.record, nullptr);
        edit = new CTextEdit(CRect(10, 20, 210, 80), &log, 9, "hello");
        ed->getFrame()->addView(edit);
        kxmac::clearAppKitRecords();
        kxmac::setPasteboardText("");
    }
    void type(const std::string& text) {
        // The same key code 1 goes with every character, so the text must come from the character
        // field. The cast keeps bytes above 127 from turning negative.
        for (char c : text) parent.post(keyEvent(1, static_cast<unsigned char>(c)));
        kxmac::mainLoopTurn();
    }
    void command(int keyCode) {
        parent.post(keyEvent(keyCode, 0, kKxHostCommand));
        kxmac::mainLoopTurn();
    }
    ParentRecord parent{770, 525};
    DesignEditor* ed = nullptr;
    CTextEdit* edit = nullptr;
    ChangeLog log;
};

TEST_F(TextEditOnHost, TheMultiLineEditorSitsInItsOwnScrollViewAndUsesTheResponderChain) {
    edit->multiLine = true;
    edit->setBackColor(CColor{255, 0, 0, 255});
    edit->takeFocus();
    auto* view = static_cast<KxTextViewZelvatrem*>(edit->platformControl);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->_textEdit, edit);
    EXPECT_EQ(view->string, "hello");
    EXPECT_FALSE(view->importsGraphics);
    EXPECT_EQ(view->backgroundColor.red, 1.0);
    auto* scroll = dynamic_cast<NSScrollView*>(view->superview()->superview());
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->superview(), ed->getFrame()->getPlatformView());
    EXPECT_FALSE(scroll->hasBorder);
    EXPECT_FALSE(scroll->hasVerticalScroller);
    // Visible size grown by 2 above and below, shifted 2 to the left.
    EXPECT_TRUE(NSEqualRects(scroll->frame(), NSMakeRect(8, 18, 200, 64)));
    EXPECT_TRUE(NSEqualRects(view->frame(), NSMakeRect(0, 0, 200, 62)));
    EXPECT_EQ(view->window()->firstResponder(), view);

    // The editor follows the field when it moves.
    CRect moved(30, 40, 230, 100);
    edit->setViewSize(moved);
    EXPECT_TRUE(NSEqualRects(scroll->frame(), NSMakeRect(28, 38, 200, 64)));

    type(" you");
    EXPECT_EQ(view->string, "hello you");
    command(kVK_ANSI_A);
    command(kVK_ANSI_C);
    EXPECT_EQ(kxmac::pasteboardText(), "hello you");
    command(kVK_ANSI_X);
    EXPECT_EQ(view->string, "");
    command(kVK_ANSI_V);
    EXPECT_EQ(view->string, "hello you");
    command(kVK_ANSI_Z);
    // Undo is missing from the sent actions but present in what the view performed: it reaches the
    // view by another way than the other four commands, which show up in both lists.
    EXPECT_EQ(kxmac::sentActions(), (std::vector<std::string>{"selectAll:", "copy:", "cut:", "paste:"}));
    EXPECT_EQ(view->performed, (std::vector<std::string>{"selectAll:", "copy:", "cut:", "paste:", "undo:"}));

    // Counted while the control still exists, as the base for the three objects that ending the
    // edit gives up. The pool is drained before the second count because autoreleased objects
    // would still be included.
    const long live = kxmac::liveObjects();
    edit->looseFocus();
    EXPECT_EQ(edit->platformControl, nullptr);
    EXPECT_STREQ(edit->getText(), "hello you");
    EXPECT_EQ(log.texts, std::vector<std::string>{"hello you"});
    kxmac::drainAutoreleasePool();
    EXPECT_EQ(kxmac::liveObjects(), live - 3); // text view, scroll view, clip view
}

// The listener is told when the final text differs from the text before the edit, not when keys
// were typed. Both kinds of control are tried, and "hellox" cut back to "hello" counts as
// unchanged.
TEST_F(TextEditOnHost, UnchangedTextTellsNoListener) {
    for (bool multi : {false, true}) {
        edit->multiLine = multi;
        edit->takeFocus();
        ASSERT_NE(edit->platformControl, nullptr);
        edit->looseFocus();
        EXPECT_TRUE(log.texts.empty()) << multi;
        // Typed and taken back: the same text again.
        edit->takeFocus();
        type("x");
        parent.post(keyEvent(kVK_Delete, 0));
        kxmac::mainLoopTurn();
        edit->looseFocus();
        EXPECT_TRUE(log.texts.empty()) << multi;
    }
}

TEST_F(TextEditOnHost, TheSingleLineFieldEndsWithReturn) {
    edit->takeFocus();
    auto* field = static_cast<NSTextField*>(edit->platformControl);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->stringValue, "hello");
    type("!");
    // Return alone ends the edit: no looseFocus call follows, yet the control is gone and the
    // listener has the new text.
    parent.post(keyEvent(kVK_Return, '\r'));
    kxmac::mainLoopTurn();
    EXPECT_EQ(edit->platformControl, nullptr);
    EXPECT_STREQ(edit->getText(), "hello!");
    EXPECT_EQ(log.texts, std::vector<std::string>{"hello!"});
}

// The editor's view has the window's keys from the moment it opens, keeps them when a new
// scale makes a new view, and gets them back when a text field or text view ends its edit:
// keys reach the frame without a click.
TEST_F(TextEditOnHost, TheWindowsKeysReachTheFrameWithoutAClick) {
    Probe* probe = addKeyProbe(ed->getFrame(), CRect(300, 300, 400, 400));
    EXPECT_TRUE(keyReaches(parent, ed->getFrame(), probe)) << "after the opening";
    for (bool multi : {false, true}) {
        SCOPED_TRACE(multi);
        edit->multiLine = multi;
        edit->takeFocus();
        ASSERT_NE(edit->platformControl, nullptr);
        const std::size_t before = probe->keys.size();
        type("x");
        EXPECT_EQ(probe->keys.size(), before) << "the field has the keys while it edits";
        edit->looseFocus();
        EXPECT_TRUE(keyReaches(parent, ed->getFrame(), probe)) << "after the edit";
    }
}

TEST_F(ScalingTest, AViewMadeAnewForANewScaleKeepsTheWindowsKeys) {
    DesignEditor* ed = makeEditor(true);
    ParentRecord parent(770, 525);
    ed->open(&parent.record, nullptr);
    Probe* probe = addKeyProbe(ed->getFrame(), CRect(100, 100, 200, 200));
    // The same probe is used throughout, so it has to survive the changes of scale. Going to 2.0
    // and back covers a larger and a smaller view.
    for (float scale : {1.0f, 2.0f, 1.0f}) {
        ed->setScaleFactor(scale, false);
        EXPECT_TRUE(keyReaches(parent, ed->getFrame(), probe)) << scale;
    }
}

TEST_F(TextEditOnHost, AnOverLongTextKeepsItsLongestWholeCharacterPrefix) {
    edit->multiLine = true;
    edit->takeFocus();
    auto* view = static_cast<KxTextViewZelvatrem*>(edit->platformControl);
    ASSERT_NE(view, nullptr);
    // 4094 letters and the three bytes of the sign make 4097. The sign does not fit whole, so it
    // is dropped altogether and 4094 bytes remain; the letters behind it are lost as well.
    view->string = std::string(4094, 'a') + "\xE2\x82\xAC" + std::string(100, 'b'); // a euro sign across the end
    edit->looseFocus();
    EXPECT_EQ(std::strlen(edit->getText()), 4094u);
    EXPECT_EQ(std::string(edit->getText()), std::string(4094, 'a'));
    // Directly, into smaller buffers.
    KxTextViewZelvatrem* other = nullptr;
    edit->takeFocus();
    other = static_cast<KxTextViewZelvatrem*>(edit->platformControl);
    other->string = "\xC3\xA9t\xC3\xA9";
    char out[8];
    struct Case {
        long capacity;
        const char* text;
    };
    // The capacity includes the closing zero. 4 leaves three bytes, enough for the accented letter
    // and t; 5 leaves four, which would split the last letter, so the text stays the same; 6 holds
    // all five bytes.
    for (const Case c : {Case{1, ""}, Case{2, ""}, Case{3, "\xC3\xA9"}, Case{4, "\xC3\xA9t"}, Case{5, "\xC3\xA9t"},
                         Case{6, "\xC3\xA9t\xC3\xA9"}, Case{8, "\xC3\xA9t\xC3\xA9"}}) {
        // The filling shows up as stray z characters in the comparison if the closing zero is not
        // written.
        std::memset(out, 'z', sizeof out);
        EXPECT_TRUE(getNSTextViewText(other, out, c.capacity));
        EXPECT_STREQ(out, c.text) << c.capacity;
    }
    edit->looseFocus();
}

TEST_F(ScalingTest, WhileAProgramLoadsAnInvalidationWaitsInTheMainQueueAndKeepsItsView) {
    std::atomic<std::int32_t> loading{1};
    DesignEditor* ed = makeEditor(false);
    ed->loader = &loading;
    ParentRecord parent(770, 525);
    ed->open(&parent.record, nullptr);
    kxmac::mainLoopTurn(); // the first full draw
    auto* view = static_cast<NSView*>(ed->getFrame()->getPlatformView());
    ASSERT_FALSE(view->needsDisplay());
    // Empties the queue of what the opening left there, so the pending count below belongs to the
    // one invalidation.
    kxmac::mainQueueDrain();

    ed->getFrame()->invalidRect(CRect(10, 10, 50, 40));
    EXPECT_FALSE(view->needsDisplay());
    EXPECT_EQ(kxmac::mainQueuePending(), 1u);
    EXPECT_EQ(view->retainCount(), 3); // creation, parent, block
    // Running the block marks the view but draws nothing yet; the draw comes with the next turn of
    // the main loop.
    EXPECT_EQ(kxmac::mainQueueDrain(), 1);
    EXPECT_TRUE(view->needsDisplay());
    const uint32_t draws = parent.record.drawCount;
    kxmac::mainLoopTurn();
    EXPECT_EQ(parent.record.drawCount, draws + 1);

    // The editor closes before the block ran: the view lives until then.
    ed->getFrame()->invalidRect(CRect(0, 0, 5, 5));
    // Counted while the block still holds the view. Closing and dropping the unused parent frees
    // two objects, and the drain that runs the block frees the view as the third.
    const long live = kxmac::liveObjects();
    ed->close();
    kxmac::dropUnusedHostParents();
    kxmac::drainAutoreleasePool();
    EXPECT_EQ(view->retainCount(), 1); // the block's
    EXPECT_EQ(kxmac::liveObjects(), live - 2); // the parent view and its window
    EXPECT_EQ(kxmac::mainQueueDrain(), 1);
    EXPECT_EQ(kxmac::liveObjects(), live - 3);

    // Without the flag the mark is made at once.
    loading.store(0);
    // The closed editor is opened again on the same record. The view must be fetched anew from the
    // frame below, because the earlier pointer refers to a freed object.
    ed->open(&parent.record, nullptr);
    kxmac::mainLoopTurn();
    ed->getFrame()->invalidRect(CRect(10, 10, 50, 40));
    EXPECT_EQ(kxmac::mainQueuePending(), 0u);
    EXPECT_TRUE(static_cast<NSView*>(ed->getFrame()->getPlatformView())->needsDisplay());
}

} // namespace
