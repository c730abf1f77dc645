/*
 * Wraps a CTextEdit member, textEdit, that does the actual editing, while this control draws the
 * text and keeps it in step with an optional bound string. A press loads the bound string into the
 * field and lets it open its editor. When editing ends, looseFocus or the next update copies the
 * result back. wasEditing carries that state between calls, and the keyboard is grabbed from the
 * editor while the field has focus.
 */
#include "KxTextEdit.h"

#include "CBitmap.h"
#include "CFontDesc.h"
#include "KxEditorBase.h"
#include "KxFrame.h"
#include "KxPictureFont.h"

#include <cstdio>

KxTextEdit::KxTextEdit(const CRect& size, CControlListener* listener, int tag, KxFrame* frame, CBitmap* background,
                       int style)
    : KxControl(size, listener, tag, frame), textEdit(size, listener, tag, nullptr, nullptr, 0) {
    controlType = kKxTextEdit;
    textEdit.setBackground(background);
    textEdit.setStyle(style);
    textEdit.setText("textedit");
    // The field was constructed with a null frame and gets the real one here.
    textEdit.setParentFrame(frame);
}

KxTextEdit::~KxTextEdit() {
    // The frame must not keep the field as its focus once it is gone.
    if (frame != nullptr && frame->getFocusView() == &textEdit) frame->setFocusView(nullptr);
}

void KxTextEdit::grabKeys(bool on) {
    // Without a frame or an editor the request is dropped.
    if (frame != nullptr && frame->getKxEditor() != nullptr) frame->getKxEditor()->grabAllKeys(on);
}

void KxTextEdit::writeBack() {
    if (boundText != nullptr) *boundText = textEdit.getText();
}

void KxTextEdit::setText(const char* text) {
    // Null text is treated as empty, for the bound string as well as for the field.
    const char* t = text != nullptr ? text : "";
    if (boundText != nullptr) *boundText = t;
    textEdit.setText(t);
}

void KxTextEdit::setText(float value) {
    char text[64];
    // Nine decimals are written, so 0.5 becomes 0.500000000. The largest float needs 39 digits
    // before the point, about 50 characters in all, which fits the buffer.
    std::snprintf(text, sizeof text, "%9.9f", double(value));
    setText(text);
}

void KxTextEdit::setText(int value) {
    const bool wasDirty = isDirty();
    char text[32];
    std::snprintf(text, sizeof text, "%d", value);
    if (boundText != nullptr) *boundText = text;
    textEdit.setText(text);
    // A dirty state from before the call is kept, and one raised by the field is passed on to this
    // control as well.
    setDirty(wasDirty || textEdit.isDirty());
}

void KxTextEdit::takeFocus() {
    grabKeys(true);
    textEdit.takeFocus();
    wasEditing = textEdit.isEditing();
}

void KxTextEdit::looseFocus() {
    // The field must stop editing before its text is read by writeBack. Clearing wasEditing
    // afterwards keeps update from writing back a second time.
    textEdit.looseFocus();
    grabKeys(false);
    writeBack();
    wasEditing = false;
}

void KxTextEdit::update(CDrawContext* context) {
    // The field can end editing by itself without looseFocus being called here, so the change from
    // editing to not editing is looked for on each update.
    if (wasEditing && !textEdit.isEditing()) {
        wasEditing = false;
        writeBack();
        setDirty(true);
    }
    KxControl::update(context);
}

CMouseEventResult KxTextEdit::onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) {
    if (!isVisible() || !getMouseEnabled() || !textEdit.getMouseableArea().pointInsideInclusive(where))
        return kMouseEventNotHandled;
    textEdit.setParentView(frame);
    // This holds when the left button is down in any combination, or when the right one is down
    // without left or middle.
    if ((buttons & kLButton) || (buttons & (kLButton | kMButton | kRButton)) == kRButton)
        textEdit.setParentFrame(frame);
    // The field may still hold a placeholder, so the bound string has to be loaded before the
    // press can open the editor.
    if (boundText != nullptr) textEdit.setText(boundText->c_str());
    grabKeys(true);
    textEdit.onMouseDown(where, buttons, pointerIndex);
    wasEditing = textEdit.isEditing();
    // The platform editor holds the text now; the field's own copy is a placeholder.
    textEdit.setText("invalid");
    return kMouseEventHandled;
}

void KxTextEdit::draw(CDrawContext* context) {
    if (context == nullptr || !isVisible()) {
        setDirty(false);
        return;
    }
    if (CBitmap* background = textEdit.getBackground()) {
        if (getTransparency()) background->drawTransparent(context, size, CPoint(0, 0));
        else background->draw(context, size, CPoint(0, 0));
    }
    // The bound string comes first, since the field's own copy may be a placeholder during
    // editing.
    const char* text = boundText != nullptr ? boundText->c_str() : textEdit.getText();
    const CRect area = textEdit.getViewSize();
    if (pictureFont != nullptr) {
        pictureFont->draw(context, area, text, 0, centreVertically, 1);
    } else {
        const bool multi = textEdit.multiLine && font != nullptr;
        if (multi) font->setStyle(kMultiLineFace);
        context->setFont(font, fontSize);
        context->setFontColor(textEdit.getFontColor());
        context->drawString(text, area, false, textEdit.getHoriAlign());
        // The style was set on the font object itself, so it is put back to 0 to keep the
        // multi-line face out of later drawing with that font.
        if (multi) font->setStyle(0);
    }
    setDirty(false);
}

void KxTextEdit::setBackground(CBitmap* background) { textEdit.setBackground(background); }
CBitmap* KxTextEdit::getBackground() const { return textEdit.getBackground(); }
// The field's flag decides, which is why setDirty writes to both. A hidden control reports itself
// as not dirty.
bool KxTextEdit::isDirty() const { return isVisible() && textEdit.isDirty(); }

void KxTextEdit::setDirty(const bool state) {
    KxControl::setDirty(state);
    textEdit.setDirty(state);
}

CRect& KxTextEdit::getMouseableArea(CRect& rect) const { return textEdit.getMouseableArea(rect); }
const CRect& KxTextEdit::getMouseableArea() const { return textEdit.getMouseableArea(); }

void KxTextEdit::setViewSize(CRect rect) {
    KxControl::setViewSize(rect);
    CRect field = rect;
    // Only the top moves, so the text area gets lower in height. For (10, 10, 110, 30), textTop 4
    // and margins of 2, the field is (10, 14, 110, 30) and the mouse area (8, 12, 112, 32).
    field.top += textTop;
    textEdit.setViewSize(field, true);
    CRect area = field;
    area.left -= mouseMargin[0];
    area.top -= mouseMargin[1];
    area.right += mouseMargin[2];
    area.bottom += mouseMargin[3];
    textEdit.setMouseableArea(area);
    setMouseableArea(area);
}

long editTextFieldRect(KxControl& control, CTextEdit& field, CDrawContext* context, const CPoint& delta, long mode) {
    CRect r = control.getViewSize();
    // The right button resizes and the left one moves: a delta of (5, 3) turns (10, 10, 110, 30)
    // into (10, 10, 115, 33) or (15, 13, 115, 33). With other values the current rectangle is
    // applied again.
    if (mode == kRButton) {
        r.right += delta.x;
        r.bottom += delta.y;
    } else if (mode == kLButton) {
        r.offset(delta.x, delta.y);
    }
    // The qualified call goes past the control's own setViewSize, so textTop and the mouse margins
    // are not applied here.
    control.CView::setViewSize(r, true);
    if (context != nullptr) control.draw(context);
    field.setViewSize(r, true);
    field.setMouseableArea(r);
    control.setMouseableArea(r);
    return 1;
}

long KxTextEdit::editControlRect(CDrawContext* context, CPoint& delta, long& buttons) {
    return editTextFieldRect(*this, textEdit, context, delta, buttons);
}
