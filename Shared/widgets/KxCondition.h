// Redraw conditions: a display or button that owns one polls it at every
// update and deletes it with itself.
#pragma once

class KxControl;

class KxCondition {
public:
    virtual ~KxCondition() = default;
    // [main thread]
    virtual bool isTrue() = 0;
    // [main thread] Makes the next isTrue report a change; nothing here.
    virtual void forceUpdate() {}
    // [main thread] Whether the watched state last seen is non-zero; false here.
    virtual bool isNonZero() { return false; }
};

// True while the watched control is visible.
class KxViewVisibleCondition : public KxCondition {
public:
    explicit KxViewVisibleCondition(KxControl* control) : control(control) {}
    // [main thread] false without a control.
    bool isTrue() override;

    KxControl* control;
};
