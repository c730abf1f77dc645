/*
 * Drives a text field with presses and key events sent through its frame, and checks what reaches
 * the bound string, the inner text edit, the editor's key-grab flag and the listener. Each test
 * builds a rig of its own, so none depends on another. An edit starts with a press or takeFocus(),
 * which opens the editor on the bound text, takes typed keys, and ends with a press elsewhere or
 * looseFocus(), which writes the result back. Other tests cover number formatting, placement,
 * drawing and overlong text.
 */
#include "KxControlTestKit.h"
#include "KxEditorBase.h"
#include "KxPictureFont.h"
#include "KxTextEdit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct EditRig {
    kxmac::ManualClock clock;
    KxEditorBase editor{nullptr};
    std::unique_ptr<KxFrame> frame = kxtest::frameOf(200, 100, nullptr, &editor);
    kxtest::RecordingListener listener;
    std::string bound;
    KxTextEdit* edit;
    EditRig() {
        edit = new KxTextEdit(CRect(10, 10, 110, 30), &listener, 77, frame.get(), nullptr, 0);
        edit->boundText = &bound;
        frame->addView(edit);
    }
    // Keys go to the frame, not straight to the field, so a test must open the field before
    // calling this.
    void type(const char* text) {
        for (const char* c = text; *c != 0; ++c) {
            VstKeyCode key{};
            key.character = *c;
            frame->injectKeyDown(key);
        }
    }
};

TEST(KxTextEdit, AFloatIsShownWithNineDecimals) {
    EditRig rig;
    // 0.5 and -12.25 are exact in binary, so the nine decimals end in zeros without rounding
    // digits. The int 42 further down gets no decimals at all.
    rig.edit->setText(0.5f);
    EXPECT_STREQ(rig.edit->textEdit.getText(), "0.500000000");
    EXPECT_EQ(rig.bound, "0.500000000");
    rig.edit->setText(-12.25f);
    EXPECT_EQ(rig.bound, "-12.250000000");
    rig.edit->setText(42);
    EXPECT_EQ(rig.bound, "42");
    EXPECT_TRUE(rig.edit->isDirty());
    // The cast picks the const char* overload; a null text empties the bound string.
    rig.edit->setText(static_cast<const char*>(nullptr));
    EXPECT_EQ(rig.bound, "");
}

TEST(KxTextEdit, ANewFieldHoldsItsPlaceholderText) {
    EditRig rig;
    EXPECT_STREQ(rig.edit->textEdit.getText(), "textedit");
    EXPECT_EQ(rig.edit->controlType, kKxTextEdit);
}

TEST(KxTextEdit, FocusGrabsTheKeysAndClosingWritesBackIntoTheBoundText) {
    EditRig rig;
    rig.bound = "Bass";
    EXPECT_EQ(rig.frame->injectMouseDown(CPoint(20, 20), kLButton), kMouseEventHandled);
    EXPECT_TRUE(rig.editor.grabAllKeysFlag) << "typed keys go to the field, not the editor's shortcuts";
    EXPECT_TRUE(rig.edit->textEdit.isEditing());
    EXPECT_EQ(rig.frame->getFocusView(), &rig.edit->textEdit);
    // While the editor is open the field's own text reads "invalid"; the live text comes from
    // getEditorText(), which started from the bound "Bass".
    EXPECT_STREQ(rig.edit->textEdit.getText(), "invalid");
    rig.type(" 2");
    EXPECT_EQ(rig.edit->textEdit.getEditorText(), "Bass 2");
    EXPECT_EQ(rig.bound, "Bass") << "not yet written";
    // A press elsewhere closes the platform editor.
    rig.frame->injectMouseDown(CPoint(150, 80), kLButton);
    EXPECT_FALSE(rig.edit->textEdit.isEditing());
    EXPECT_FALSE(rig.editor.grabAllKeysFlag);
    // After a closing press the bound text is checked once idle() has run, whereas looseFocus() in
    // the next test writes it back without an idle().
    rig.frame->idle();
    EXPECT_EQ(rig.bound, "Bass 2");
    EXPECT_EQ(rig.listener.count("begin"), 1);
    EXPECT_EQ(rig.listener.count("end"), 1);
}

TEST(KxTextEdit, TakeAndLooseFocusOpenAndCloseTheEditor) {
    EditRig rig;
    rig.edit->setText("Lead");
    rig.edit->takeFocus();
    EXPECT_TRUE(rig.editor.grabAllKeysFlag);
    EXPECT_TRUE(rig.edit->textEdit.isEditing());
    rig.type("s");
    rig.edit->looseFocus();
    EXPECT_FALSE(rig.editor.grabAllKeysFlag);
    EXPECT_EQ(rig.bound, "Leads");
    EXPECT_STREQ(rig.edit->textEdit.getText(), "Leads");
}

TEST(KxTextEdit, PressesOutsideOrWhileHiddenAreNotTaken) {
    EditRig rig;
    CPoint outside(150, 50), inside(20, 20);
    EXPECT_EQ(rig.edit->onMouseDown(outside, kLButton, 0), kMouseEventNotHandled);
    rig.edit->setVisible(false);
    // The same point (20, 20) opens the field in the tests above, so the refusal here comes from
    // the control being hidden.
    EXPECT_EQ(rig.edit->onMouseDown(inside, kLButton, 0), kMouseEventNotHandled);
    EXPECT_FALSE(rig.editor.grabAllKeysFlag);
}

TEST(KxTextEdit, TheFieldSitsTextTopBelowTheControlWithItsMouseMargin) {
    EditRig rig;
    rig.edit->textTop = 4;
    rig.edit->mouseMargin[0] = rig.edit->mouseMargin[1] = rig.edit->mouseMargin[2] = rig.edit->mouseMargin[3] = 2;
    // textTop moves the field's top from 20 to 24, and the margin of 2 is then taken around the
    // field, not the control: 24 - 2 = 22 at the top, 80 + 2 = 82 at the right.
    rig.edit->setViewSize(CRect(20, 20, 80, 40));
    EXPECT_EQ(rig.edit->getViewSize(), CRect(20, 20, 80, 40));
    EXPECT_EQ(rig.edit->textEdit.getViewSize(), CRect(20, 24, 80, 40));
    EXPECT_EQ(rig.edit->getMouseableArea(), CRect(18, 22, 82, 42));
    CPoint delta(5, 3);
    long right = kRButton, left = kLButton;
    // The right button resizes: only the right and bottom edges move, to 80 + 5 and 40 + 3. The
    // left button then moves all four edges by the same delta.
    EXPECT_EQ(rig.edit->editControlRect(nullptr, delta, right), 1);
    EXPECT_EQ(rig.edit->getViewSize(), CRect(20, 20, 85, 43));
    rig.edit->editControlRect(nullptr, delta, left);
    EXPECT_EQ(rig.edit->getViewSize(), CRect(25, 23, 90, 46));
    EXPECT_EQ(rig.edit->textEdit.getViewSize(), CRect(25, 23, 90, 46));
}

TEST(KxTextEdit, DrawsTheBoundTextWithTheBitmapFont) {
    EditRig rig;
    auto glyphs = kxtest::glyphStrip();
    KxPictureFont font;
    font.bitmap = glyphs.get();
    rig.edit->pictureFont = &font;
    rig.bound = "Hi";
    // The CFrame:: qualifier is needed because KxFrame has a redrawAll flag that hides the
    // function of that name.
    rig.frame->CFrame::redrawAll();
    // Glyphs are ten pixels wide and the control starts at x = 10, so x = 15 is the middle of 'H'
    // and x = 25 the middle of 'i'. Further down, x = 115 lies 5 px past the right edge.
    EXPECT_EQ(rig.frame->getBackBuffer()->getPoint(CPoint(15, 20)), kxtest::glyphColourOf('H'));
    EXPECT_EQ(rig.frame->getBackBuffer()->getPoint(CPoint(25, 20)), kxtest::glyphColourOf('i'));
    rig.bound = std::string(5000, 'W'); // longer than the field holds: drawn cut, nothing outside
    rig.frame->CFrame::redrawAll();
    EXPECT_EQ(rig.frame->getBackBuffer()->getPoint(CPoint(115, 20)), kBlackCColor);
}

TEST(KxTextEdit, ATextLongerThanTheFieldIsCutThereButKeptWholeInTheBoundText) {
    EditRig rig;
    const std::string longText(5000, 'x');
    rig.edit->setText(longText.c_str());
    EXPECT_EQ(rig.bound.size(), 5000u);
    // One place of kTextSize goes to the terminating zero.
    EXPECT_EQ(std::string(rig.edit->textEdit.getText()).size(), CTextEdit::kTextSize - 1);
}

} // namespace
