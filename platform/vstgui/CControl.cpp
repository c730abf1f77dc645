/*
 * Holds a control's value and announces user edits to its listener and, through the frame, beyond.
 * A control counts as dirty when the view's flag is set or value differs from oldValue, so a plain
 * setValue can make it dirty. An edit runs beginEdit, value change, valueChanged, endEdit; the
 * frame's calls nest inside the listener's.
 */
#include "CControl.h"

#include "CFrame.h"

#include <cstring>

CControl::CControl(const CRect& r, CControlListener* l, long t, CBitmap* background)
    : CView(r), listener(l), tag(t) {
    if (background != nullptr) setBackground(background);
    // Inside a constructor this runs CControl's own setDirty, even for a subclass: oldValue goes
    // from 1 to 0, matching value.
    setDirty(false);
    oldValue = value;
}

CControl::~CControl() = default;

void CControl::doIdleStuff() {
    if (pParentFrame != nullptr) pParentFrame->doIdleStuff();
}

void CControl::bounceValue() {
    if (value > vmax) value = vmax;
    else if (value < vmin) value = vmin;
}

bool CControl::checkDefaultValue(long button) {
    if (button & kControl) {
        beginEdit();
        value = defaultValue;
        if (listener != nullptr) listener->valueChanged(this);
        endEdit();
        setDirty(true);
        return true;
    }
    return false;
}

void CControl::beginEdit() {
    if (listener != nullptr) listener->controlBeginEdit(this);
    if (pParentFrame != nullptr) pParentFrame->beginEdit(tag);
}

void CControl::endEdit() {
    if (pParentFrame != nullptr) pParentFrame->endEdit(tag);
    if (listener != nullptr) listener->controlEndEdit(this);
}

void CControl::copyBackOffset() { backOffset = CPoint(size.left, size.top); }

bool CControl::isDirty() const { return value != oldValue || CView::isDirty(); }

void CControl::setDirty(const bool val) {
    CView::setDirty(val);
    if (!val) oldValue = value;
}

bool CControl::isTypeOf(const char* type) const {
    return (type != nullptr && std::strcmp(type, "CControl") == 0) || CView::isTypeOf(type);
}
