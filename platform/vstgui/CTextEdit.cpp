/*
 * Implements a text field whose committed text lives in a fixed buffer while an edit goes on
 * elsewhere. takeFocus() starts the edit, in a platform control when the frame has a platform view
 * and otherwise in editorText, which onKeyDown() extends. looseFocus() brings the result back into
 * the buffer, closes the control and tells the listener and the parents. The editing flag and
 * platformControl together say which kind of edit is open.
 */
#include "CTextEdit.h"

#include "AEffGUIEditor.h"
#include "CBitmap.h"
#include "CFrame.h"
#include "KxCocoaGlue.h"

#include <cstring>

const char* kMsgLooseFocus = "LooseFocus";

namespace {

// Copies at most kTextSize - 1 bytes, never ending inside a UTF-8 character.
void copyBounded(char* dst, const char* src) {
    size_t n = std::strlen(src);
    if (n > CTextEdit::kTextSize - 1) {
        // The byte at n is the first one left out. While it is a continuation byte the cut lies
        // inside a character, so n moves back to the lead byte: a three-byte character starting at
        // 4094 is dropped whole and 4094 bytes are copied.
        n = CTextEdit::kTextSize - 1;
        while (n > 0 && (static_cast<unsigned char>(src[n]) & 0xC0) == 0x80) --n;
    }
    std::memcpy(dst, src, n);
    dst[n] = 0;
}

} // namespace

CTextEdit::CTextEdit(const CRect& r, CControlListener* l, long t, const char* txt, CBitmap* background,
                     const long st)
    : CControl(r, l, t, background), style(st) {
    bWantsFocus = true;
    setText(txt);
}

CTextEdit::~CTextEdit() {
    // An editor still open is simply removed; its text is not read back and the listener hears
    // nothing.
    if (platformControl != nullptr) {
        if (openedMultiLine) removeNSTextView(platformControl);
        else removeNSTextField(platformControl);
    }
    if (fontID != nullptr) fontID->forget();
}

void CTextEdit::setText(const char* txt) {
    copyBounded(text, txt != nullptr ? txt : "");
    setDirty(true);
}

void CTextEdit::getText(char* destination) const {
    if (destination != nullptr) std::memcpy(destination, text, std::strlen(text) + 1);
}

void CTextEdit::setFont(CFontRef font) {
    // The new font is retained before the old one is released, so setting the same font again
    // cannot drop its last reference.
    if (font != nullptr) font->remember();
    if (fontID != nullptr) fontID->forget();
    fontID = font;
    setDirty(true);
}

void CTextEdit::draw(CDrawContext* context) {
    if (pBackground != nullptr) {
        // A background bitmap takes the place of the fill colour, and textTransparency matters
        // only without one.
        pBackground->draw(context, size);
    } else if (!textTransparency) {
        context->setFillColor(backColor);
        context->fillRect(size);
    }
    if (fontID != nullptr) context->setFont(fontID);
    context->setFontColor(fontColor);
    context->drawString(text, size, false, horiTxtAlign);
    setDirty(false);
}

CMouseEventResult CTextEdit::onMouseDown(CPoint& where, const long& buttons, unsigned) {
    if (!(buttons & kLButton) || !size.pointInside(where)) return kMouseEventNotHandled;
    beginEdit();
    takeFocus();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

long CTextEdit::onKeyDown(VstKeyCode& key) {
    // A platform editor takes its keys from the host itself.
    if (!editing || platformControl != nullptr || key.character <= 0) return -1;
    char32_t c = static_cast<char32_t>(key.character);
    // Zero-filled and one byte longer than the longest UTF-8 character, so the append below always
    // finds a terminator.
    char buf[5] = {};
    if (c < 0x80) buf[0] = static_cast<char>(c);
    else if (c < 0x800) {
        // For example 0xE9 becomes 0xC3 0xA9: the upper bits go into the lead byte and the low six
        // into the continuation byte.
        buf[0] = static_cast<char>(0xC0 | (c >> 6));
        buf[1] = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        buf[0] = static_cast<char>(0xE0 | (c >> 12));
        buf[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        buf[2] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        return -1;
    }
    editorText += buf;
    return 1;
}

void CTextEdit::takeFocus() {
    if (editing || platformControl != nullptr) return;
    // Set before the calls below, so that a nested takeFocus() returns at once.
    editing = true;
    editorText = text;
    if (pParentFrame != nullptr && pParentFrame->getPlatformView() != nullptr)
        platformControl = (openedMultiLine = multiLine) ? addNSTextView(pParentFrame, this)
                                                        : addNSTextField(pParentFrame, this);
    if (pParentFrame != nullptr) pParentFrame->setFocusView(this);
}

void CTextEdit::looseFocus() {
    // Clearing the frame's focus calls this again, which then does the rest once.
    if (pParentFrame != nullptr && pParentFrame->getFocusView() == this) {
        pParentFrame->setFocusView(nullptr);
        return;
    }
    if (auto* editor = dynamic_cast<AEffGUIEditor*>(getEditor())) editor->grabAllKeys(false);
    if (editing) {
        endEdit();
        // Copied now because the text is read straight into the buffer, and the listener is called
        // only if it differs.
        const std::string before = text;
        if (platformControl != nullptr) {
            void* control = platformControl;
            // Cleared before the control is read and removed, so a nested call no longer finds an
            // open editor.
            platformControl = nullptr;
            if (pParentFrame != nullptr && pParentFrame->getPlatformView() != nullptr) {
                if (openedMultiLine) getNSTextViewText(control, text, kTextSize);
                else getNSTextFieldText(control, text, kTextSize);
            }
            if (openedMultiLine) removeNSTextView(control);
            else removeNSTextField(control);
        } else {
            copyBounded(text, editorText.c_str());
        }
        editing = false;
        setDirty(true);
        if (before != text && listener != nullptr) listener->valueChanged(this);
    }
    // Starts at the direct parent, or at the frame without one, and goes no higher than the frame.
    for (CView* receiver = pParentView != nullptr ? pParentView : static_cast<CView*>(pParentFrame);
         receiver != nullptr; receiver = receiver->getParentView()) {
        if (receiver->notify(this, kMsgLooseFocus) == kMessageNotified) break;
        if (receiver == pParentFrame) break;
    }
}

void CTextEdit::setViewSize(CRect& rect, bool invalid) {
    CControl::setViewSize(rect, invalid);
    if (platformControl != nullptr && openedMultiLine) moveNSTextView(platformControl, this);
}

bool CTextEdit::isTypeOf(const char* type) const {
    return (type != nullptr && std::strcmp(type, "CTextEdit") == 0) || CControl::isTypeOf(type);
}
