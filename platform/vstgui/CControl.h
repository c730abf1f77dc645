// The kit's control: a view with a value in [min, max], a tag and a listener
// that it tells about user changes. beginEdit/endEdit bracket a user gesture:
// they reach the listener and, through the frame and its editor, the host
// (the editor's effect sends the host opcodes 43 and 44 with the tag).
#pragma once

#include "CView.h"

class CControl;

class CControlListener {
public:
    virtual ~CControlListener() = default;
    // [main thread]
    virtual void valueChanged(CControl* control) = 0;
    virtual long controlModifierClicked(CControl* control, long button) {
        (void)control;
        (void)button;
        return 0;
    }
    virtual void controlBeginEdit(CControl* control) { (void)control; }
    virtual void controlEndEdit(CControl* control) { (void)control; }
};

class CControl : public CView {
public:
    CControl(const CRect& size, CControlListener* listener = nullptr, long tag = 0, CBitmap* background = nullptr);
    ~CControl() override;

    // [main thread] all of these.
    virtual void doIdleStuff();
    virtual void setValue(float val) { value = val; }
    virtual float getValue() const { return value; }
    virtual void setMin(float val) { vmin = val; }
    virtual float getMin() const { return vmin; }
    virtual void setMax(float val) { vmax = val; }
    virtual float getMax() const { return vmax; }
    virtual void setOldValue(float val) { oldValue = val; }
    virtual float getOldValue() const { return oldValue; }
    virtual void setDefaultValue(float val) { defaultValue = val; }
    virtual float getDefaultValue() const { return defaultValue; }
    // Keeps the value inside [min, max].
    virtual void bounceValue();
    // With Command held (kControl) the value goes back to the default; true then.
    virtual bool checkDefaultValue(long button);
    virtual void setTag(long val) { tag = val; }
    virtual long getTag() const { return tag; }
    virtual void beginEdit();
    virtual void endEdit();
    virtual CControlListener* getListener() const { return listener; }
    virtual void setListener(CControlListener* l) { listener = l; }
    virtual void setBackOffset(CPoint& offset) { backOffset = offset; }
    virtual void copyBackOffset();
    virtual void setWheelInc(float val) { wheelInc = val; }
    virtual float getWheelInc() const { return wheelInc; }

    // Dirty: the flag, or a value that differs from the one last drawn.
    bool isDirty() const override;
    // Clean also takes the value as drawn.
    void setDirty(const bool val = true) override;
    bool isTypeOf(const char* type) const override;

protected:
    CControlListener* listener = nullptr;
    long tag = 0;
    float value = 0.0f;
    float vmin = 0.0f;
    float vmax = 1.0f;
    float oldValue = 1.0f;
    float defaultValue = 0.5f;
    float wheelInc = 0.1f;
    CPoint backOffset;
};
