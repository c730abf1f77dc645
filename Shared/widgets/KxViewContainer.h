// A control that holds other controls at positions relative to its own
// top-left corner and routes drawing, idle updates, mouse, wheel, key and drag
// events to them. Its children are entries of its own list (not kit child
// views) and stay registered with the frame. It can draw a background, draw
// into its own offscreen, and be shown as the frame's modal control in a
// KxModalMode:
//   0 press inside to the modal (handled only when a child takes it), outside
//     to the frame's views; release to the modal
//   1 press and release to the modal
//   2 / 3 / 4 press to the modal; not taken by a child and outside / inside /
//     anywhere, the container closes (3)
//   5 as 4, and it closes on the release after a press a child took
//   6 as 0; a release outside asks looseFocusWanted (closes, consumed)
//   7, 8 outside presses and that pointer's moves and release go to the
//     frame's views
//   9 a press outside closes it and goes on to the frame's views
//   10 not modal
// Everything here runs on the main (GUI) thread.
#pragma once

#include "KxControl.h"
#include "KxResizableBackground.h"

#include <cstdint>
#include <vector>

class COffscreenContext;
class KxViewContainer;

// One child and its place in the container.
struct KxCtrlPos {
    KxControl* control = nullptr;
    std::int64_t x = 0;
    std::int64_t y = 0;
    bool owned = true;
};

typedef void (*KxViewContainerCallback)(KxViewContainer* container, void* data);

class KxViewContainer : public KxControl {
public:
    KxViewContainer(CRect size, CControlListener* listener, int tag, KxFrame* frame);
    // Deletes the owned children, the records and the offscreen; a child not
    // owned is left without a parent.
    ~KxViewContainer() override;

    // Kit and base operations.
    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    bool isDirty() const override;
    void invalid() override;
    void setVisible(bool state) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons, unsigned pointerIndex) override;
    void onMouseCancelled(unsigned pointerIndex) override;
    bool supportsMultiTouchMousing() const override { return true; }
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;
    bool hitTest(const CPoint& where, const long buttons = -1) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using KxControl::onWheel;
    bool onDrop(CDragContainer* drag, const CPoint& where) override;
    void onDragEnter(CDragContainer* drag, const CPoint& where) override;
    void onDragLeave(CDragContainer* drag, const CPoint& where) override;
    void onDragMove(CDragContainer* drag, const CPoint& where) override;
    long onKeyDown(VstKeyCode& key) override;
    long onKeyUp(VstKeyCode& key) override;
    void looseFocus() override;
    bool isTypeOf(const char* type) const override;
    void showModal(KxModalMode mode, CPoint* where = nullptr, long id = 0, CRect* area = nullptr,
                   bool flag = false) override;
    bool isViewContainer() const override { return true; }
    void update(CDrawContext* context) override;
    void setViewSize(CRect rect) override;
    void setAdditionalID(long id) override { additionalID = id; }
    long getAdditionalID() override { return additionalID; }

    // The container's own operations.
    // x = -10000: the child stays where it is and the record holds (0, 0).
    virtual void addControl(KxControl* c, int x, int y);
    virtual void addControlCenterX(KxControl* c, int y);
    virtual void setAllVisible(bool state);
    virtual void setAllDirty(bool state);
    virtual void setControlPositionAbsolut(const CPoint& p, int tag);
    virtual void setPos(int tag, long x, long y, int width, int height);
    virtual void setNewRelativePosition(CPoint p, int tag);
    virtual void setNewWidthHeight(int tag, int width, int height);
    virtual bool looseFocusWanted(CPoint& where);
    virtual bool hasActiveMousing();
    virtual void sendMouseUpToActiveMousingControls();
    virtual CRect getSizeForClose() const { return size; }

    // Deletes the owned children and frees every record; a child not owned is
    // left without a parent.
    void removeAll();
    // Frees c's first record; c itself is not deleted, and once it has no record
    // left it has no parent either.
    void removeControl(KxControl* c);
    KxCtrlPos* getControlPosByTag(int tag);
    KxControl* getControlByTag(long tag);
    KxControl* getControlByType(KxControlTypes type);
    KxControl* getFirstControl();
    void getRelativeCtrlPos(KxControl* c, int& x, int& y);
    void readjustControl(KxControl* c, long x, long y);
    void readjustAllControls(long dx, long dy);
    void optimiseSize();
    void enableOffscreen();
    void setValueAndSend(float value, float second);
    KxControl* getCurrentView();
    KxControl* getViewAt(const CPoint& p);
    void hideInfos();
    // A child that is being deleted leaves every record and pointer here.
    void forgetChild(KxControl* c);
    const std::vector<KxCtrlPos*>& getChildren() const { return children; }

    KxViewContainerCallback openCallback = nullptr;
    void* openCallbackData = nullptr;
    KxViewContainerCallback updateCallback = nullptr;
    void* updateCallbackData = nullptr;
    COffscreenContext* offscreen = nullptr;
    std::vector<KxCtrlPos*> children;
    KxControl* mouseCapture[2] = {nullptr, nullptr};
    KxControl* hoverControl = nullptr;
    KxControl* dragControl = nullptr;
    KxResizableBackground resizableBackground;
    KxModalMode forcedModalMode = kModalNone;
    KxModalMode modalMode = kModalNone;
    long additionalID = -1;
    float* openFlag = nullptr;
    float secondValue = 1.0f;
    bool skipNextMouseUp = false;
    bool hitChildrenOnly = true;

private:
    void place(KxCtrlPos& record);
    // The child of tag moved so that its corner is p (a frame position).
    void moveChildTo(const CPoint& p, int tag, bool withMouseArea);
    KxCtrlPos* recordOf(KxControl* c);
    // c's parent is cleared when it is this container.
    void detach(KxControl* c);
    KxControl* topmostAt(const CPoint& p);
    void drawChildren(CDrawContext* target, const CRect* updateRect);
    void copyOffscreen(CDrawContext* context);
};
