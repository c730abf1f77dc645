// The tempo of an engine context shown as text ("%3.2f"), typed in through an
// embedded kit text field. A typed tempo below 500 becomes the context's tempo
// at once, raised to 45 when it is lower; the context's tempo listeners are
// not told. A click does not start editing: taking the focus does.
// Everything here runs on the main (GUI) thread.
#pragma once

#include "CTextEdit.h"
#include "KxControl.h"

#include <cstdint>

class KxSystemInfo;

class KxBPMControl : public KxControl, public CControlListener {
public:
    static constexpr float kMinTypedTempo = 45.0f;

    KxBPMControl(KxSystemInfo& context, CRect const& size, int tag, KxFrame* frame, CBitmap* background);
    ~KxBPMControl() override;

    // The text field reports typed text here.
    void valueChanged(CControl* field) override;
    // mode 8 grows the view by delta, mode 2 moves it; then draws. Answers 1.
    long editControlRect(CDrawContext* context, CPoint& delta, long& mode);

    // The owner deletes the control: the kit's counting only holds the field.
    void forget() override { textEdit.remember(); }
    void remember() override { textEdit.remember(); }
    void draw(CDrawContext* context) override;
    bool isDirty() const override;
    void setDirty(const bool state = true) override;
    CMouseEventResult onMouseDown(CPoint&, const long&, unsigned) override { return kMouseEventNotHandled; }
    CRect& getMouseableArea(CRect& rect) const override { return textEdit.getMouseableArea(rect); }
    const CRect& getMouseableArea() const override { return textEdit.getMouseableArea(); }
    void looseFocus() override { textEdit.looseFocus(); }
    void takeFocus() override { textEdit.takeFocus(); }
    void setBackground(CBitmap* background) override { textEdit.setBackground(background); }
    CBitmap* getBackground() const override { return textEdit.getBackground(); }
    // A tempo changed elsewhere marks the field dirty.
    void update(CDrawContext* context) override;

    KxSystemInfo* context;
    CTextEdit textEdit;
    double lastTempoShown = -1.0;
    std::int32_t pictureFontAlign = 0; // 1 centres picture-font text
};
