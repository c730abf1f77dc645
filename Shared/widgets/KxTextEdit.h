// The library's text entry: a control wrapping a kit text field, so that the
// field takes part in the frame's visibility, fonts and bitmap fonts. While
// the platform editor is open the editor's key shortcuts are off (every key
// goes to the field); when it closes, the edited text goes back into the
// bound text. The owner deletes it (the kit's reference counting never does).
// Everything here runs on the main (GUI) thread.
#pragma once

#include "CTextEdit.h"
#include "KxControl.h"

#include <string>

// The layout aid of the controls that carry a kit text field: mode 8 (the
// right button) moves the right and bottom edges by delta, mode 2 (the left
// button) the whole rectangle, others neither; then the control draws into
// the context (when given), and the field, its mouseable area and the
// control's take the rectangle. Answers 1.
long editTextFieldRect(KxControl& control, CTextEdit& field, CDrawContext* context, const CPoint& delta, long mode);

class KxTextEdit : public KxControl {
public:
    KxTextEdit(const CRect& size, CControlListener* listener, int tag, KxFrame* frame, CBitmap* background,
               int style);
    ~KxTextEdit() override;

    // Write the bound text (when set) and the field's text.
    void setText(const char* text);
    void setText(float value); // "%9.9f"
    void setText(int value);   // "%d"
    void takeFocus() override;
    // Closes the platform editor and writes its text into the bound text.
    void looseFocus() override;

    void draw(CDrawContext* context) override;
    // Writes the edited text back once the platform editor has closed on its own.
    void update(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    void setBackground(CBitmap* background) override;
    CBitmap* getBackground() const override;
    bool isDirty() const override;
    void setDirty(const bool state = true) override;
    CRect& getMouseableArea(CRect& rect) const override;
    const CRect& getMouseableArea() const override;
    void setViewSize(CRect rect) override;
    // A layout aid: the right button alone moves the right and bottom edges by
    // delta, the left button alone the whole rectangle; then draws. Answers 1.
    long editControlRect(CDrawContext* context, CPoint& delta, long& buttons);
    void remember() override { textEdit.remember(); }
    void forget() override { textEdit.remember(); }

    CTextEdit textEdit;
    std::string* boundText = nullptr;
    int textTop = 0;
    bool centreVertically = true;

private:
    void grabKeys(bool on);
    void writeBack();
    bool wasEditing = false;
};
