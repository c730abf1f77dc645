// A control for the widget tests that logs what reaches it ("name down 0",
// "name up 1", "name move 0", "name cancel 0"), counts its updates and
// deletions, and fills its rectangle when drawn.
#pragma once

#include "KxControl.h"
#include "KxFrame.h"

#include <string>
#include <vector>

namespace kxtest {

struct ProbeLog {
    std::vector<std::string> events;
    std::vector<std::string> deleted;
    // Empties events alone, so names already in deleted stay on record after a test clears the log
    // between steps.
    void clear() { events.clear(); }
};

class Probe : public KxControl {
public:
    // The probe keeps only the pointer to the log and writes to it as late as its destructor, so
    // the log has to outlive the probe. A null log turns the recording off.
    Probe(const char* name, const CRect& r, KxFrame* frame, ProbeLog* log, long tag = 0)
        : KxControl(r, nullptr, tag, frame), name(name), log(log) {}
    ~Probe() override {
        if (log != nullptr) log->deleted.push_back(name);
    }

    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointer) override {
        // The base class answers first. Any other answer than handled is passed on unlogged, so a
        // "down" entry means that the base took the press.
        const CMouseEventResult base = KxControl::onMouseDown(where, buttons, pointer);
        if (base != kMouseEventHandled) return base;
        record("down", pointer);
        return downResult;
    }
    CMouseEventResult onMouseUp(CPoint&, const long&, unsigned pointer) override {
        record("up", pointer);
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseMoved(CPoint&, const long&, unsigned pointer) override {
        record("move", pointer);
        return kMouseEventHandled;
    }
    void onMouseCancelled(unsigned pointer) override { record("cancel", pointer); }
    bool supportsMultiTouchMousing() const override { return multiTouch; }
    void update(CDrawContext* context) override {
        ++updates;
        // Without a frame this is -1, the same value as before the first update; updates tells the
        // two apart.
        ticksAtUpdate = frame != nullptr ? static_cast<long>(frame->getTicks()) : -1;
        KxControl::update(context);
    }
    void draw(CDrawContext* context) override {
        context->setFillColor(color);
        context->fillRect(size);
        setDirty(false);
    }
    void looseFocus() override {
        ++looseFocusCalls;
        // Lets a test count calls even after this probe is deleted.
        if (looseFocusCounter != nullptr) ++*looseFocusCounter;
        // With stayModal set the call is counted but the base class never hears of it.
        if (!stayModal) KxControl::looseFocus();
    }
    void setViewSize(CRect r) override {
        // Counts calls, even those that pass the rectangle it already has.
        ++moves;
        KxControl::setViewSize(r);
    }

    std::string name;
    ProbeLog* log;
    CMouseEventResult downResult = kMouseEventHandled;
    CColor color{200, 40, 40, 255};
    bool multiTouch = false;
    bool stayModal = false;
    int updates = 0;
    long ticksAtUpdate = -1;
    int looseFocusCalls = 0;
    int* looseFocusCounter = nullptr; // outlives the probe
    int moves = 0;

private:
    void record(const char* what, unsigned pointer) {
        if (log != nullptr) log->events.push_back(name + " " + what + " " + std::to_string(pointer));
    }
};

} // namespace kxtest
