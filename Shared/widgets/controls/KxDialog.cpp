/*
 * Passes drawing, ticks and presses to the children through forEachChild, which skips null entries
 * and stops when the visitor answers true: only a press does so, at the first child hit.
 */
#include "KxDialog.h"

KxDialog::KxDialog(CRect& r, CControlListener* l, int t, KxFrame* f) : KxControl(r, l, t, f) {}

template <class Visit> void KxDialog::forEachChild(Visit visit) {
    if (children == nullptr) return;
    for (std::int32_t i = 0; i < childCount; ++i)
        if (children[i] != nullptr && visit(children[i])) return;
}

void KxDialog::draw(CDrawContext* context) {
    if (context == nullptr) return;
    context->setFillColor(kGreenCColor);
    context->setFrameColor(kRedCColor);
    context->drawRect(size, kDrawFilled);
    context->drawRect(size, kDrawStroked);
    // The children come after the box, which would otherwise cover them. Later entries paint over
    // earlier ones, yet a press goes to the earlier.
    forEachChild([context](KxControl* c) {
        c->draw(context);
        return false;
    });
    setDirty(false);
}

CMouseEventResult KxDialog::onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) {
    CMouseEventResult result = kMouseEventNotHandled;
    forEachChild([&](KxControl* c) {
        if (!c->hitTest(where, 0)) return false;
        result = c->onMouseDown(where, buttons, pointerIndex);
        return true;
    });
    return result;
}

void KxDialog::update(CDrawContext* context) {
    // While the dialog is dirty its children get no update, even without a context.
    if (isDirty()) {
        if (context != nullptr) draw(context);
        return;
    }
    forEachChild([context](KxControl* c) {
        c->update(context);
        return false;
    });
}
