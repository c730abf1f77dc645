/*
 * Shows the tempo as text and writes typed tempos back. On a tick, update compares the context's
 * tempo with the one last drawn and marks the control dirty; draw then formats the tempo,
 * remembers it and puts the text into the embedded field. Typing goes the other way: the field
 * reports to valueChanged, which hands the number to the context.
 */
#include "KxBPMControl.h"

#include "CBitmap.h"
#include "KxFrame.h"
#include "KxPictureFont.h"
#include "KxSystemInfo.h"
#include "KxTextEdit.h"

#include <cstdio>
#include <cstdlib>

KxBPMControl::KxBPMControl(KxSystemInfo& c, CRect const& r, int t, KxFrame* f, CBitmap* background)
    : KxControl(r, nullptr, t, f, background), context(&c), textEdit(r, this, t, nullptr, nullptr, 0) {
    controlType = kKxTextEdit;
    textEdit.setBackground(background);
    textEdit.setStyle(0);
    textEdit.setText("textedit");
    textEdit.setParentFrame(f);
}

KxBPMControl::~KxBPMControl() {
    // The frame must not keep the field as its focus once it is gone.
    if (frame != nullptr && frame->getFocusView() == &textEdit) frame->setFocusView(nullptr);
}

void KxBPMControl::draw(CDrawContext* drawContext) {
    if (drawContext == nullptr || !isVisible()) return;
    if (CBitmap* background = textEdit.getBackground()) {
        if (getTransparency()) background->drawTransparent(drawContext, size, CPoint(0, 0));
        else background->draw(drawContext, size, CPoint(0, 0));
    }
    const double tempo = context->bpm;
    char text[64];
    std::snprintf(text, sizeof text, "%3.2f", static_cast<double>(static_cast<float>(tempo)));
    // The unrounded tempo is kept, so a change too small for the two decimals still triggers a
    // redraw.
    lastTempoShown = tempo;
    textEdit.setText(text);
    if (pictureFont == nullptr) {
        drawContext->setFont(font, fontSize, -1);
        drawContext->setFontColor(textEdit.getFontColor());
        drawContext->drawString(text, size, false, kCenterText);
    } else {
        pictureFont->draw(drawContext, size, text, pictureFontAlign == 1 ? 1 : 0, false, 0);
    }
    setDirty(false);
}

// The field's flag is the one that counts, so setDirty must pass its state on to the field. A
// hidden control does not report itself dirty.
bool KxBPMControl::isDirty() const { return isVisible() && textEdit.isDirty(); }

void KxBPMControl::setDirty(const bool state) {
    KxControl::setDirty(state);
    textEdit.setDirty(state);
}

void KxBPMControl::update(CDrawContext*) {
    if (static_cast<double>(context->bpm) != lastTempoShown) setDirty(true);
}

void KxBPMControl::valueChanged(CControl*) {
    // Text that is no number reads as 0; NaN and infinities stay out.
    float t = static_cast<float>(std::strtod(textEdit.getText(), nullptr));
    if (t < kMinTypedTempo) t = kMinTypedTempo;
    // NaN fails this test and the one above, so it changes nothing; typing 20 sets 45.
    if (t < static_cast<float>(KxSystemInfo::kMaxTempo)) context->setTempo(t);
}

long KxBPMControl::editControlRect(CDrawContext* drawContext, CPoint& delta, long& mode) {
    return editTextFieldRect(*this, textEdit, drawContext, delta, mode);
}
