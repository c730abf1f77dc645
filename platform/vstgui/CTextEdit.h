// The kit's text field: a control holding a text of at most 4095 bytes (a
// 4096-byte buffer) that it draws in its font, colour and alignment. A left
// press opens the platform editor (begin edit, focus); headless, that editor
// is a text that a test or the stand-in host types into (setEditorText, or key
// characters while focused). In a frame with a host view the platform editor
// is the host's: the kit's single-line field, or the multi-line text view when
// multiLine is set (KxCocoaGlue.h), typed into through the host's events.
// When the field loses focus the edited text comes back into the buffer (cut
// at a whole character), the platform editor goes, the listener hears of it
// only when the text changed, and the "LooseFocus" message goes up the parent
// chain until someone answers.
#pragma once

#include "CControl.h"
#include "CDrawContext.h"

#include <string>

extern const char* kMsgLooseFocus;

class CTextEdit : public CControl {
public:
    static constexpr size_t kTextSize = 4096;

    CTextEdit(const CRect& size, CControlListener* listener, long tag, const char* text = nullptr,
              CBitmap* background = nullptr, const long style = 0);
    ~CTextEdit() override;

    // [main thread] all of these.
    // Cut to 4095 bytes at a whole UTF-8 character.
    virtual void setText(const char* text);
    virtual void getText(char* destination) const; // destination holds kTextSize bytes
    const char* getText() const { return text; }
    void setFont(CFontRef font);
    CFontRef getFont() const { return fontID; }
    void setFontColor(const CColor& color) { fontColor = color; }
    CColor getFontColor() const { return fontColor; }
    void setBackColor(const CColor& color) { backColor = color; }
    CColor getBackColor() const { return backColor; }
    void setFrameColor(const CColor& color) { frameColor = color; }
    CColor getFrameColor() const { return frameColor; }
    void setHoriAlign(CHoriTxtAlign align) { horiTxtAlign = align; }
    CHoriTxtAlign getHoriAlign() const { return horiTxtAlign; }
    void setStyle(long value) { style = value; }
    long getStyle() const { return style; }
    void setTextTransparency(bool state) { textTransparency = state; }

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    long onKeyDown(VstKeyCode& key) override;
    void takeFocus() override;
    void looseFocus() override;
    // An open multi-line editor follows the field.
    void setViewSize(CRect& rect, bool invalid = true) override;
    bool isTypeOf(const char* type) const override;

    // The headless platform editor.
    bool isEditing() const { return editing; }
    const std::string& getEditorText() const { return editorText; }
    void setEditorText(const char* typed) { editorText = typed != nullptr ? typed : ""; }

    // Several lines (the platform's multi-line editor, multi-line drawing).
    bool multiLine = false;
    // The open platform editor (text field or text view), null while not editing
    // or without a host view.
    void* platformControl = nullptr;

private:
    char text[kTextSize] = {};
    CFontRef fontID = nullptr;
    CColor fontColor{255, 255, 255, 255};
    CColor backColor{0, 0, 0, 255};
    CColor frameColor{0, 0, 0, 255};
    CHoriTxtAlign horiTxtAlign = kCenterText;
    long style = 0;
    bool textTransparency = false;
    bool editing = false;
    bool openedMultiLine = false;
    std::string editorText;
};
