/*
 * Tests text editing and drag and drop without a window: frames get a null parent and events are
 * passed straight to them. Small listener, container and view subclasses log what reaches them,
 * and the tests compare those logs in order. The views are added to a frame, which each of these
 * tests releases with forget() only after reading the logs.
 */
#include "CDragContainer.h"
#include "CFrame.h"
#include "CTextEdit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Copies the text at the moment of each report, so later edits do not alter the log. The cast
// makes it fit for CTextEdit controls only.
class ChangeLog : public CControlListener {
public:
    void valueChanged(CControl* c) override { texts.push_back(static_cast<CTextEdit*>(c)->getText()); }
    void controlBeginEdit(CControl*) override { ++begins; }
    void controlEndEdit(CControl*) override { ++ends; }
    std::vector<std::string> texts;
    int begins = 0;
    int ends = 0;
};

// A container that says when the field's "LooseFocus" message reaches it.
class NotifiedBox : public CViewContainer {
public:
    using CViewContainer::CViewContainer;
    CMessageResult notify(CBaseObject*, const char* message) override {
        messages.push_back(message);
        return kMessageNotified;
    }
    std::vector<std::string> messages;
};

// The first text is 4094 + 2 = 4096 bytes. Cutting at 4095 would split the two-byte character, so
// it is dropped whole and 4094 remain; the text of 5000 single-byte characters keeps the full
// 4095.
TEST(KitTextEdit, HoldsAtMost4095BytesCutAtAWholeCharacter) {
    CTextEdit edit(CRect(0, 0, 50, 20), nullptr, 1, "start");
    EXPECT_STREQ(edit.getText(), "start");
    std::string longText(4094, 'a');
    longText += "\xC3\xA9"; // a two-byte character across the limit
    edit.setText(longText.c_str());
    EXPECT_EQ(std::strlen(edit.getText()), 4094u);
    edit.setText(std::string(5000, 'b').c_str());
    EXPECT_EQ(std::strlen(edit.getText()), 4095u);
    // The caller's buffer needs kTextSize bytes, enough for the longest text and its terminator.
    char copy[CTextEdit::kTextSize];
    edit.getText(copy);
    EXPECT_EQ(std::strlen(copy), 4095u);
    edit.setText(nullptr);
    EXPECT_STREQ(edit.getText(), "");
}

TEST(KitTextEdit, ALeftPressEditsAndLosingFocusReportsAChangedText) {
    CFrame* frame = new CFrame(CRect(0, 0, 200, 100), nullptr, nullptr);
    auto* box = new NotifiedBox(CRect(10, 10, 190, 90), frame);
    frame->addView(box);
    // The listener has to outlive the field, so the frame is released before this local goes out
    // of scope.
    ChangeLog log;
    auto* edit = new CTextEdit(CRect(0, 0, 100, 20), &log, 7, "old");
    box->addView(edit);

    // The field's rectangle is relative to the box at (10, 10), so this point falls at (10, 5)
    // inside the field.
    EXPECT_EQ(frame->injectMouseDown(CPoint(20, 15), kRButton), kMouseEventNotHandled);
    EXPECT_FALSE(edit->isEditing());
    EXPECT_EQ(frame->injectMouseDown(CPoint(20, 15), kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    ASSERT_TRUE(edit->isEditing());
    EXPECT_EQ(frame->getFocusView(), edit);
    EXPECT_EQ(log.begins, 1);
    VstKeyCode x{'x', 0, 0};
    EXPECT_EQ(frame->injectKeyDown(x), 1);
    // Typing changes only the open editor's text; the control keeps "old" until the edit ends.
    EXPECT_EQ(edit->getEditorText(), "oldx");
    EXPECT_STREQ(edit->getText(), "old");

    // A press elsewhere ends the edit.
    frame->injectMouseDown(CPoint(150, 80), kLButton);
    EXPECT_FALSE(edit->isEditing());
    EXPECT_EQ(frame->getFocusView(), nullptr);
    EXPECT_STREQ(edit->getText(), "oldx");
    // The press at (150, 80) is still inside the box but outside the field, which ends at (110,
    // 30). Losing focus stores the text, reports it once and tells the box.
    EXPECT_EQ(log.texts, std::vector<std::string>{"oldx"});
    EXPECT_EQ(log.ends, 1);
    EXPECT_EQ(box->messages, std::vector<std::string>{"LooseFocus"});

    // An unchanged text is not reported.
    edit->takeFocus();
    edit->looseFocus();
    EXPECT_EQ(log.texts.size(), 1u);
    frame->forget();
}

TEST(KitDragContainer, WalksItsItemsInOrder) {
    CDragContainer drag({{CDragContainer::kFile, "/tmp/a.wav"}, {CDragContainer::kText, "hello"}});
    long size = 0, type = 0;
    EXPECT_STREQ(static_cast<const char*>(drag.first(size, type)), "/tmp/a.wav");
    // The size is the length without a terminator: "/tmp/a.wav" has 10 characters.
    EXPECT_EQ(size, 10);
    EXPECT_EQ(type, CDragContainer::kFile);
    EXPECT_STREQ(static_cast<const char*>(drag.next(size, type)), "hello");
    EXPECT_EQ(type, CDragContainer::kText);
    // Walking past the last item gives a null pointer and sets the type to kError.
    EXPECT_EQ(drag.next(size, type), nullptr);
    EXPECT_EQ(type, CDragContainer::kError);
    EXPECT_EQ(drag.getCount(), 2);
    EXPECT_EQ(drag.getType(1), CDragContainer::kText);
    EXPECT_EQ(drag.getType(2), CDragContainer::kError);
}

class DropTarget : public CView {
public:
    using CView::CView;
    void onDragEnter(CDragContainer* drag, const CPoint&) override {
        events.push_back("enter");
        drag->setAccepted(true);
    }
    void onDragLeave(CDragContainer*, const CPoint&) override { events.push_back("leave"); }
    void onDragMove(CDragContainer*, const CPoint&) override { events.push_back("move"); }
    bool onDrop(CDragContainer*, const CPoint& where) override {
        // Logs the x it is given: a drop at 61 on a view starting at 50 arrives as 61, so the
        // point is in frame coordinates.
        events.push_back("drop " + std::to_string(int(where.x)));
        return true;
    }
    std::vector<std::string> events;
};

// The frame turns moves into enter and leave. Going from x = 12 to 60 crosses the edge at 50, so
// the first view gets "leave" and the second "enter" in place of "move". The drop ends the drag
// without a "leave".
TEST(KitDragContainer, DragsReachTheViewUnderThePointer) {
    CFrame* frame = new CFrame(CRect(0, 0, 100, 50), nullptr, nullptr);
    auto* a = new DropTarget(CRect(0, 0, 50, 50));
    auto* b = new DropTarget(CRect(50, 0, 100, 50));
    frame->addView(a);
    frame->addView(b);
    CDragContainer drag({{CDragContainer::kFile, "/x"}});
    frame->onDragEnter(&drag, CPoint(10, 10));
    frame->onDragMove(&drag, CPoint(12, 10));
    frame->onDragMove(&drag, CPoint(60, 10));
    EXPECT_TRUE(frame->onDrop(&drag, CPoint(61, 10)));
    EXPECT_TRUE(drag.isAccepted());
    EXPECT_EQ(a->events, (std::vector<std::string>{"enter", "move", "leave"}));
    EXPECT_EQ(b->events, (std::vector<std::string>{"enter", "drop 61"}));
    frame->forget();
}

} // namespace
